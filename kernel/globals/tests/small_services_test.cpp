#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/checksums.h"
#include "kernel/globals/db_attachments.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_connectivity.h"
#include "kernel/globals/firmware_file.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/globals/vurera_location.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;

TEST(SmallServices, AttachmentRegistryAndReport) {
  std::string text;
  EXPECT_FALSE(GetAttachmentsReport(text, {}));
  EXPECT_EQ(text, "**Kernel thread attachments 0\n");
  EXPECT_FALSE(RegisterDBAttachment(0, "TNull"));
  EXPECT_TRUE(RegisterDBAttachment(120, "TAlarmThread"));
  EXPECT_TRUE(RegisterDBAttachment(7, "TGsmThread"));
  EXPECT_TRUE(RegisterDBAttachment(35, "TOld"));
  EXPECT_TRUE(RegisterDBAttachment(35, "TReportThread"));
  std::string name;
  ASSERT_TRUE(GetDBAttachmentName(35, name));
  EXPECT_EQ(name, "TReportThread");
  EXPECT_FALSE(GetDBAttachmentName(36, name));
  const std::array<std::int32_t, 2> active = {35, 999};
  ASSERT_TRUE(GetAttachmentsReport(text, active));
  EXPECT_EQ(text,
            "**Kernel thread attachments 3, Active server attachments 2\n"
            "00007   \"TGsmThread\"\n"
            "00120   \"TAlarmThread\"\n");
}

TEST(SmallServices, PhoneNumberChecks) {
  struct TCase {
    const char* Text;
    bool Russian, AllowService, Valid;
  };
  const TCase cases[] = {
      {"89165550177", true, false, true},   {"89165550177", false, false, true},
      {"79165550177", true, false, false},  {"79165550177", false, false, true},
      {"+79165550177", true, false, true},  {"+89165550177", true, false, false},
      {"*100#", true, true, true},          {"*100#", true, false, false},
      {"*100#", false, false, true},       {"#1", true, true, false},
      {"1 2", false, true, false},          {"12", false, false, true},
      {"1", false, false, false},           {"++79165550177", false, false, false},
      {"+1234567890", false, false, false}, {"+12345678901", false, false, true},
      {"1234567890123456789", false, false, false}, {"", false, true, false},
      {"8916555017x", true, false, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(IsValidPhoneNumber(c.Text, c.Russian, c.AllowService), c.Valid)
        << c.Text << " " << c.Russian << c.AllowService;
}

TEST(SmallServices, SecretComesFromConfiguration) {
  (void)testing::TestLogFolder();
  const std::string own(32, 'f');
  EXPECT_EQ(SecretOrDefault(own), own);
  SetDefaultSecret("");
  EXPECT_EQ(SecretOrDefault("0"), "");
  EXPECT_EQ(SecretOrDefault("short"), "");
  SetDefaultSecret("not hexadecimal at all, 32 chars");
  EXPECT_EQ(SecretOrDefault("0"), "");
  const std::string configured = "00112233445566778899AABBCCDDEEFF";
  SetDefaultSecret(configured);
  EXPECT_EQ(SecretOrDefault("0"), configured);
  EXPECT_EQ(SecretOrDefault(std::string(33, 'a')), configured);
  SetDefaultSecret("");
}

TEST(SmallServices, StateCountersAndEventCodes) {
  std::int32_t pot = 0;
  std::uint32_t mask = 0;
  CalcStateCounters(0x10, 0, pot, mask, false);
  EXPECT_EQ(pot, 2);
  EXPECT_EQ(mask, 0x2u | 0x8u);
  CalcStateCounters(0x10, 0x04, pot, mask, false);
  EXPECT_EQ(pot, 3);
  EXPECT_EQ(mask, 0x4u);
  CalcStateCounters(0x10, 0x04, pot, mask, true);
  EXPECT_EQ(pot, 2);
  EXPECT_EQ(mask, 0x2u | 0x8u | 0x4u);
  CalcStateCounters(0, 0x08, pot, mask, false);
  EXPECT_EQ(pot, 3);
  EXPECT_EQ(mask, 0x200u);

  std::int32_t counter = 0;
  EXPECT_FALSE(IsCountedEventCode(7, 49, counter));
  EXPECT_TRUE(IsCountedEventCode(1, 5, counter));
  EXPECT_TRUE(IsCountedEventCode(7, 720, counter));
  EXPECT_EQ(counter, 2);
  EXPECT_TRUE(IsCountedEventCode(7, 49, counter));
  EXPECT_FALSE(IsCountedEventCode(7, 50, counter));
  EXPECT_EQ(counter, 2);
  counter = 0;
  EXPECT_FALSE(IsCountedEventCode2(3, 30, counter));
  EXPECT_TRUE(IsCountedEventCode2(3, 146, counter));
  EXPECT_TRUE(IsCountedEventCode2(5, 30, counter));
  EXPECT_TRUE(IsCountedEventCode2(7, 49, counter));
  EXPECT_EQ(counter, 2);
  for (const std::int32_t code : {301, 591, 610, 614, 837})
    EXPECT_TRUE(IsSpecialEventCode(code));
  EXPECT_FALSE(IsSpecialEventCode(300));
  EXPECT_EQ(DevFilesFolder(0), "DevFiles");
  EXPECT_EQ(DevFilesFolder(42), "DevFiles/000042");
}

TEST(SmallServices, ConnectivityLimits) {
  SetDeviceConnectivityList({});
  EXPECT_EQ(FindOpByRelNum(157, 5), -1);
  // The run of (157, 5) starts the array; the search may meet any of its entries.
  SetDeviceConnectivityList({{157, 5, 162, 1, 2}, {157, 5, 162, 2, 7}, {157, 5, 162, 3, 3}});
  EXPECT_EQ(FindOpByRelNum(157, 5), 7);
  SetDeviceConnectivityList({{200, 1, 0, 0, 9},   {157, 5, 162, 3, 3}, {100, 1, 0, 0, 4},
                             {157, 5, 162, 1, 2}, {157, 6, 0, 0, 11},  {157, 5, 162, 2, 7},
                             {157, 4, 0, 0, 1}});
  EXPECT_EQ(DeviceConnectivityCount(), 7u);
  EXPECT_EQ(FindOpByRelNum(157, 5), 7);
  EXPECT_EQ(FindOpByRelNum(157, 6), 11);
  EXPECT_EQ(FindOpByRelNum(100, 1), 4);
  EXPECT_EQ(FindOpByRelNum(157, 7), -1);
  SetDeviceConnectivityList({});
}

TEST(SmallServices, BigBuffer) {
  (void)testing::TestLogFolder();
  CreateBigBufLock();
  ASSERT_NE(BigBufLock(), nullptr);
  EXPECT_EQ(BigBufLock()->Name(), "BigBufTMREWS");
  EXPECT_FALSE(InitBigBuf(0));
  BigBufLock()->BeginWrite();
  EXPECT_TRUE(InitBigBuf(2000));
  EXPECT_EQ(BigBufSize(), 2023);
  EXPECT_FALSE(InitBigBuf(2000));
  EXPECT_FALSE(InitBigBuf(2023));
  BigBuf()[2022] = 0x5A;
  EXPECT_TRUE(InitBigBuf(3000));
  EXPECT_EQ(BigBufSize(), 3019);  // 3008 + 11
  EXPECT_EQ(BigBuf()[2022], 0);
  // Too much for the size field: logged, the kernel goes on without a buffer.
  EXPECT_FALSE(InitBigBuf(2147483600));
  EXPECT_EQ(BigBufSize(), 0);
  EXPECT_EQ(BigBuf(), nullptr);
  EXPECT_TRUE(InitBigBuf(1000));
  EXPECT_EQ(BigBufSize(), 1011);
  BigBufLock()->EndWrite();
  FreeBigBuf();
  EXPECT_EQ(BigBufLock(), nullptr);
  EXPECT_EQ(BigBufSize(), 0);
  FreeBigBuf();
}

std::vector<std::uint8_t> FirmwareImage(std::string_view Payload, int CrcDelta = 0) {
  std::vector<std::uint8_t> image(5);
  const auto length = static_cast<std::uint32_t>(Payload.size());
  std::memcpy(image.data(), &length, 4);
  image.insert(image.end(), Payload.begin(), Payload.end());
  image[4] = static_cast<std::uint8_t>(
      Crc8Maxim(std::span<const std::uint8_t>(image).subspan(5)) + CrcDelta);
  return image;
}

std::string SaveFirmware(const test::TempFolder& Folder,
                         const std::vector<std::uint8_t>& Image) {
  const std::string path = Folder.Path() + "/fw.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Image.data()),
             static_cast<std::streamsize>(Image.size()));
  return path;
}

TEST(SmallServices, FirmwareFiles) {
  (void)testing::TestLogFolder();
  test::TempFolder folder("qrd-fw");
  std::string text;
  std::int64_t size = -1;
  std::uint8_t crc = 0xFF;

  const std::string_view payload("\x01\x02QRD11M4.125 build\0tail", 24);
  std::string path = SaveFirmware(folder, FirmwareImage(payload));
  ASSERT_TRUE(CheckFWFile(path, text, size, crc));
  EXPECT_EQ(text, "QRD11M4.125");
  EXPECT_EQ(size, 29);
  EXPECT_EQ(crc, FirmwareImage(payload)[4]);

  struct TCase {
    std::vector<std::uint8_t> Image;
    const char* Failure;
  };
  std::vector<std::uint8_t> longer = FirmwareImage("QRD11.1 and more");
  longer.push_back(0);
  const TCase cases[] = {
      {FirmwareImage(""), "Сигнатура прошивки не найдена в файле"},
      // Too near the end.
      {FirmwareImage("xxxxQRD11.1"), "Сигнатура прошивки не найдена в файле"},
      {FirmwareImage("QRD11.1 and more", 1), "Неверный КС(CRC8) файла"},
      {longer, "Неверный размер файла"},
      {{1, 2, 3}, "Неверный размер файла"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0}, "Неверный размер файла"},
  };
  for (const TCase& c : cases) {
    path = SaveFirmware(folder, c.Image);
    EXPECT_FALSE(CheckFWFile(path, text, size, crc)) << c.Failure;
    EXPECT_EQ(text, std::string(c.Failure) + " \"" + path + "\"!");
  }
  EXPECT_FALSE(CheckFWFile(folder.Path() + "/none.bin", text, size, crc));
  EXPECT_EQ(text, "Неверное имя файла \"" + folder.Path() + "/none.bin\"!");
  EXPECT_EQ(size, 0);
  SaveFirmware(folder, {});
  EXPECT_FALSE(CheckFWFile(folder.Path() + "/fw.bin", text, size, crc));
  EXPECT_THAT(text, ::testing::StartsWith("Неверное имя файла"));
}

TEST(SmallServices, SmsTextNormalisation) {
  struct TCase {
    const char* In;
    const char* Out;
  };
  const TCase cases[] = {
      {" A\r\nB--C, D ", "A-B-C,D"},
      {"+xm=sc01STATUS: ok\r\r\nGPS:-55.1, 37.2\r", "STATUS: ok-*55.1,37.2"},
      {"x ---+y-,-", "x-y-"},
      {"a* b -c", "a*b-c"},
      {"\t\r\n", ""},
  };
  for (const TCase& c : cases) {
    std::string text = c.In;
    PrepareMSG(text);
    EXPECT_EQ(text, c.Out) << c.In;
  }
}

TEST(SmallServices, VideoCameraLinks) {
  std::string link;
  EXPECT_EQ(BuildVideoCamUrl(link, "cam/[IP]:[port]/live", "user", "secret", "10.0.0.5", "554"),
            "rtsp://user:secret@cam/10.0.0.5:554/live");
  EXPECT_EQ(link, "rtsp://user:secret@cam/10.0.0.5:554/live");
  EXPECT_EQ(BuildVideoCamUrl(link, "rtsp://admin@[ip]/s", "user", "secret", "1.2.3.4", ""),
            "rtsp://admin@1.2.3.4/s");
  EXPECT_EQ(BuildVideoCamUrl(link, "https://[ip]/x?u=[USER]&p=[pass]", "u", "p", "h", ""),
            "https://h/x?u=u&p=p");
  EXPECT_EQ(BuildVideoCamUrl(link, "http://[ip]:[port]/", "", "", "h", "80"), "http://h:80/");
  EXPECT_EQ(BuildVideoCamUrl(link, "HTTP://[ip]/", "u", "", "h", ""), "HTTP://u:@h/");
}

TEST(SmallServices, TransferTraceLogs) {
  (void)testing::TestLogFolder();
  KrnDiskFreeBytes = 1073741824;
  const std::string server = GetDatedLogFileName("i_TransferServer", "log", -1);
  const std::string client = GetDatedLogFileName("i_TransferClient", "log", -1);
  KrnLogTransfer = false;
  i_TransferServer(1, "off", 0);
  EXPECT_EQ(test::ReadFile(server), "");
  KrnLogTransfer = true;
  i_TransferServer(7, "zero", 0);
  i_TransferServer(7, "two", 2);
  i_TransferClient(9, "zero", 0);
  i_TransferClient(9, "two", 2);
  KrnLogTransfer = false;
  EXPECT_THAT(test::ReadFile(server), HasSubstr(":: [7] zero\r\n"));
  EXPECT_THAT(test::ReadFile(server), HasSubstr(":: [7] |    two\r\n"));
  EXPECT_THAT(test::ReadFile(client), HasSubstr(":: [9] zero\r\n"));
  EXPECT_THAT(test::ReadFile(client), HasSubstr(":: [9] |  |  two\r\n"));
}

TEST(SmallServices, MobileAlarmLocation) {
  std::vector<std::uint8_t> bytes;
  const auto put = [&bytes](const auto& Value) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&Value);
    bytes.insert(bytes.end(), raw, raw + sizeof Value);
  };
  put(55.5f);
  put(37.25f);
  put(std::int64_t{1700000000123});
  put(5.0f);
  put(12.5f);
  put(270.0f);
  put(std::uint16_t{3});
  bytes.insert(bytes.end(), {0xC4, 0xEE, 0xEC});  // "Дом" in the kernel's code page
  TVurERA_Location location(1, 1, 1, 1, 1, 1, "old");
  DecodeVurERALocation(location, bytes, bytes.size());
  EXPECT_DOUBLE_EQ(location.fLatitude, 55.5);
  EXPECT_DOUBLE_EQ(location.fLongitude, 37.25);
  EXPECT_EQ(location.fTimestamp, 1700000000123);
  EXPECT_DOUBLE_EQ(location.fBearing, 270.0);
  EXPECT_EQ(location.fAddress, "Дом");
  // The address is taken only whole; fields that do not fit stay 0.
  const TVurERA_Location cut = DecodeVurERALocation(location, bytes, bytes.size() - 1);
  EXPECT_EQ(cut.fAddress, "");
  EXPECT_DOUBLE_EQ(cut.fBearing, 270.0);
  DecodeVurERALocation(location, bytes, 10);
  EXPECT_DOUBLE_EQ(location.fLongitude, 37.25);
  EXPECT_EQ(location.fTimestamp, 0);
  DecodeVurERALocation(location, bytes, 1000);
  EXPECT_EQ(location.fAddress, "Дом");
}

}  // namespace
}  // namespace qardoa::krn
