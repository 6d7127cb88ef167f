#include "kernel/types/event_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/archive/evdata.h"
#include "framework/text/conversions.h"

namespace qardoa::krn {
namespace {

template <class T>
std::array<std::uint8_t, sizeof(T)> Wire(const T& Record) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  SaveRecord(Record, std::span<std::uint8_t, sizeof(T)>(bytes));
  return bytes;
}

TEST(EventRecords, EmptyTextsKeepTheFullSize) {
  TEvData data;
  data.id = 7;
  const auto bytes = Wire(data);
  EXPECT_EQ(bytes.size(), 950u);
  for (const std::size_t at : {44u, 245u, 346u, 447u, 548u, 749u}) EXPECT_EQ(bytes[at], 0) << at;

  data.SetOBJ_NAME(std::string(150, 'o'));
  EXPECT_EQ(Wire(data)[245], 100);
  EXPECT_EQ(data.fOBJ_NAME.Get(), std::string(100, 'o'));
}

TEST(EventRecords, ZoneNumberFollowsTheEvent) {
  TEvData2 data;
  data.ZONENUM = 0x01020304;
  data.SetADD_INFO2("x");
  const auto bytes = Wire(data);
  EXPECT_EQ(bytes.size(), 954u);
  EXPECT_EQ(bytes[950], 4);
  EXPECT_EQ(bytes[953], 1);
  EXPECT_EQ(bytes[749], 1);
}

TEST(EventRecords, FullInfoRecordMatchesTheArchiveRecord) {
  TEventFullInfoRecord record;
  record.id = 0xA1B2C3D4;
  record.ID_CUST = 12;
  record.CUSTNUM = 3456;
  record.CustZoneNum = 2;
  record.Date_Time = 45351.5;
  record.EV_CLASS = 0x1122334455667788;
  record.CODE = 601;
  record.SetCODE_NAME("Пожар");
  record.OBJ_ID = 77;
  record.SetOBJ_NAME("Объект");
  record.USER_ID = 5;
  record.SetUSER_NAME("Оператор");
  record.MSG_ID = 9;
  record.SetADD_INFO("доп");
  record.ID_XO = 11;
  record.SetXO_NAME("Иванов И.И.");
  record.SetADD_INFO2(std::string(300, 'z'));
  record.SetEv_Name("Тревога");

  TEvFIR archive;
  archive.fId = record.id;
  archive.fCust_Id = 12;
  archive.fCustNum = 3456;
  archive.fZoneNum = 2;
  archive.fDateTime = 45351.5;
  archive.fEv_Class = 0x1122334455667788;
  archive.fCode = 601;
  StrToShortStr("Пожар", archive.fCode_Name);
  archive.fObj_Id = 77;
  StrToShortStr("Объект", archive.fObj_Name);
  archive.fUser_Id = 5;
  StrToShortStr("Оператор", archive.fUser_Name);
  archive.fMsg_Id = 9;
  StrToShortStr("доп", archive.fAdd_Info);
  archive.fXo_Id = 11;
  StrToShortStr("Иванов И.И.", archive.fXo_Name);
  StrToShortStrClamped(std::string(300, 'z'), archive.fAdd_Info2.data(), 256);
  StrToShortStr("Тревога", archive.fEv_Name);
  std::array<std::uint8_t, evfir::Size> expected{};
  archive.Save(expected);
  EXPECT_EQ(Wire(record), expected);
  EXPECT_EQ(HEvFIR::GetCodeName(TEvFIR::Load(Wire(record))), "Пожар");
}

TEST(EventRecords, ArchiveHeaderTellsLayoutsBySize) {
  TEvStart start;
  start.SizeRec = 950;
  EXPECT_TRUE(start.HoldsEvData());
  start.SizeRec = 954;
  EXPECT_TRUE(start.HoldsEvData2());
  start.SizeRec = 951;
  EXPECT_FALSE(start.HoldsEvData() || start.HoldsEvData2());
}

TEST(EventRecords, SimulatedMessageLengthIsHeldToItsBuffer) {
  TSimulatedMessageRecord message;
  for (const auto& [length, used] : std::initializer_list<std::pair<std::int32_t, std::size_t>>{
           {-5, 0}, {0, 0}, {10, 10}, {256, 256}, {100000, 256}}) {
    message.MsgLen = length;
    EXPECT_EQ(message.UsedBytes().size(), used) << length;
  }
}

}  // namespace
}  // namespace qardoa::krn
