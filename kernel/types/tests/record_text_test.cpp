// Text properties of the packed records: kernel code page, cut without a mark, and no read
// or write outside a field whatever its length byte or count says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/types/command_records.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/device_records.h"
#include "kernel/types/tracker_records.h"

namespace qardoa::krn {
namespace {

std::string Digits(std::size_t Count) {
  std::string text;
  for (std::size_t i = 0; i < Count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

TEST(RecordText, SettersCutWithoutAMark) {
  TKrnConfigTreeNodeRec2 node;
  node.SetLABEL_(Digits(100));
  EXPECT_EQ(node.GetLABEL_(), Digits(70));
  EXPECT_EQ(node.LabelPtr()[0], 70);

  TKrnGPSSetting gps;
  gps.SetCAROUTYEAR("20245");
  EXPECT_EQ(gps.GetCAROUTYEAR(), "2024");

  TKrnEventHandlerRec event;
  event.SetCmdInfo(Digits(300));
  EXPECT_EQ(event.GetCmdInfo(), Digits(255));
  event.SetaeEventName(Digits(300));
  EXPECT_EQ(event.GetaeEventName(), Digits(255));
  event.Setpass(Digits(70));
  EXPECT_EQ(event.Getpass(), Digits(64));

  TKrnCmdQueueHandlerRec queued;
  queued.SetCmdInfo(Digits(300));
  EXPECT_EQ(queued.GetCmdInfo(), Digits(255));
  queued.SetAuxTextInfo(Digits(40));
  EXPECT_EQ(queued.GetAuxTextInfo(), Digits(31));

  gpsid_t id;
  id.SetValue(Digits(25));
  EXPECT_EQ(id.GetValue(), Digits(20));
  phonenum_t phone;
  phone.SetValue(Digits(20));
  EXPECT_EQ(phone.GetValue(), Digits(15));
  TDataPacketDirRec dir;
  dir.SetSectionName(Digits(20));
  EXPECT_EQ(dir.GetSectionName(), Digits(15));
  EXPECT_EQ(+dir.SectionOffset, 0u);  // the cut text stays inside its field
}

TEST(RecordText, CyrillicIsStoredInTheKernelCodePage) {
  TKrnObjInfo2 info;
  info.SetHWVersion("Версия 2.1");
  EXPECT_EQ(info.GetHWVersion(), "Версия 2.1");
  EXPECT_EQ(info.fHWVersion.Bytes[0], 10);
  EXPECT_EQ(info.fHWVersion.Bytes[1], 0xC2);  // "В" in Windows-1251

  TKrnGPSSetting gps;
  gps.SetFIOOwner("Петров Пётр");
  EXPECT_EQ(gps.GetFIOOwner(), "Петров Пётр");

}

TEST(RecordText, LengthBytesFromOutsideNeverReadPastTheField) {
  TKrnGPSSetting gps;
  gps.fCAROUTYEAR.Bytes = {0xFF, '1', '9', '9', '9'};
  EXPECT_EQ(gps.GetCAROUTYEAR(), "1999");
  TKrnBSSCryptoParams crypto;
  std::memset(crypto.fCryptoKey.Bytes.data(), 0xEE, crypto.fCryptoKey.Bytes.size());
  EXPECT_EQ(crypto.GetCryptoKey().size(), 23u);
}

TEST(RecordText, CryptoKeyIsRawBytes) {
  TKrnBSSCryptoParams crypto;
  crypto.fCryptoKey.Bytes[0] = 3;
  crypto.fCryptoKey.Bytes[1] = 0xC0;
  crypto.fCryptoKey.Bytes[2] = 0x00;
  crypto.fCryptoKey.Bytes[3] = 0xFF;
  EXPECT_EQ(crypto.GetCryptoKey(), std::string("\xC0\x00\xFF", 3));
  crypto.SetCryptoKey(Digits(30));
  EXPECT_EQ(crypto.GetCryptoKey(), Digits(23));
}

TEST(RecordText, LastCommandCharacterView) {
  TDATAMPOMessage msg;
  EXPECT_EQ(msg.GetLastCommandChar(), 0);
  msg.SetLastCommandChar('R');
  EXPECT_EQ(msg.GetLastCommand(), "R");
  msg.SetLastCommand("ARMED");
  msg.SetLastCommandChar('B');
  EXPECT_EQ(msg.GetLastCommand(), "BRMED");
  EXPECT_EQ(msg.GetLastCommandChar(), 'B');
}

TEST(RecordText, Accessors) {
  TKrnObjInfo2 info;
  EXPECT_EQ(info.GetIPaddressStr(), "");
  info.IPaddress = 10u | 0u << 8 | 0u << 16 | 7u << 24;
  EXPECT_EQ(info.GetIPaddressStr(), "10.0.0.7");
  info.port = 5001;
  EXPECT_EQ(info.GetPort(), 5001);

  struct TCase {
    const char* Apn;
    bool ClearIfAt;
    const char* Expected;
  };
  const TCase cases[] = {
      {"", false, ""},           {"", true, ""},
      {"@inet", false, "@inet"}, {"@inet", true, ""},
      {"^inet", false, "inet"},  {"^inet", true, "inet"},
      {"^", false, ""},          {"inet.ru", true, "inet.ru"},
  };
  TKrnGPSSetting gps;
  for (const TCase& c : cases) {
    gps.Settusapn(c.Apn);
    EXPECT_EQ(gps.GetTusApnEx(c.ClearIfAt), c.Expected) << c.Apn << " " << c.ClearIfAt;
  }
}

TEST(RecordText, CountsFromOutsideAreClamped) {
  TRavixMsgRec msg;
  msg.len = 5;
  EXPECT_EQ(msg.UsedBuffer().size(), 5u);
  for (const std::int16_t len : {std::int16_t{-1}, std::int16_t{-32768}}) {
    msg.len = len;
    EXPECT_TRUE(msg.UsedBuffer().empty());
  }
  msg.len = 32767;
  EXPECT_EQ(msg.UsedBuffer().size(), 2048u);

  TKrnCmdQueueHandlerRec queued;
  queued.CmdSize = 300;
  EXPECT_EQ(queued.UsedCmdBuf().size(), 256u);
  queued.CmdSize = -4;
  EXPECT_TRUE(queued.UsedCmdBuf().empty());
  queued.CmdSize = 3;
  EXPECT_EQ(queued.UsedCmdBuf().data(), queued.CmdBuf.data());

  addr_t address;
  address.size = 0xFFFF;
  EXPECT_EQ(address.UsedNodes().size(), 22u);
  address.size = 2;
  address.address[1] = 9;
  EXPECT_EQ(address.UsedNodes().back(), 9);
}

TEST(RecordText, PlainRecordsRoundTripTheirBytes) {
  TGPSEvDataNew3 entry;
  entry.id = 77;
  entry.SetCarid("A123BC");
  entry.Latitude = -5;
  std::array<std::uint8_t, sizeof(TGPSEvDataNew3)> bytes{};
  SaveRecord(entry, std::span(bytes));
  EXPECT_EQ(bytes[0], 77);
  EXPECT_EQ(bytes[4], 6);
  EXPECT_EQ(bytes[5], 'A');
  const TGPSEvDataNew3 back = LoadRecord<TGPSEvDataNew3>(std::span<const std::uint8_t, 563>(bytes));
  EXPECT_EQ(back.GetCarid(), "A123BC");
  EXPECT_EQ(+back.Latitude, -5);

  std::array<std::uint8_t, sizeof(TDataPacketDirRec)> raw;
  raw.fill(0xFF);
  const TDataPacketDirRec dir = LoadRecord<TDataPacketDirRec>(std::span<const std::uint8_t, 48>(raw));
  // A length byte of 255 reads the fifteen bytes the field has: "я" in Windows-1251.
  EXPECT_EQ(dir.GetSectionName(), "яяяяяяяяяяяяяяя");
}

}  // namespace
}  // namespace qardoa::krn
