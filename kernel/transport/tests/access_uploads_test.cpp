// The key auto-load search, key-upload events and the time-zone, holiday and pass-event
// kinds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/transport/access_uploads.h"
#include "kernel/transport/tests/change_kinds_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::CallsOf;
using testing::ChangeKindsTest;
using testing::Compressed;

constexpr std::int16_t kPanel = 609;

class AccessUploadsTest : public ChangeKindsTest {
 protected:
  void SetUp() override {
    ChangeKindsTest::SetUp();
    KrnCockedEvents.store(&Cocked);
  }
  void TearDown() override {
    KrnCockedEvents.store(nullptr);
    ChangeKindsTest::TearDown();
  }
  void Key(std::int32_t Id, std::int32_t Reader, std::int32_t Level) {
    TKrnPersonKey k{};
    k.Id_Key = Id;
    k.Id_Person = 3;
    k.PIN = 1000 + Id;
    k.Curr_Reader_id = Reader;
    k.id_level = Level;
    ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(k));
  }
  void Sanction(std::int32_t Zone, std::int32_t KeyId) {
    TKrnZoneXoKeyRec r{};
    r.Id_Zone = Zone;
    r.Id_Key = KeyId;
    r.Id_Key2 = -1;
    ASSERT_TRUE(krnZoneXoKeyCache.load()->AddZoneXoKey(r));
  }
  static void ZonePanel(std::int32_t Zone, std::int32_t Panel) {
    SetPendingAnswer("GetOPidByZoneId:" + std::to_string(Zone), Panel);
  }

  TCockedEventHandler Cocked;
};

TEST_F(AccessUploadsTest, NothingToSearchForIsLogged) {
  SearchKeysAutoloadDevices(Dm.get(), -1, -1, -1, -1, -1, -1, -1);
  const std::string log = AutoloadLog();
  EXPECT_THAT(log, HasSubstr("Поиск приборов для автозагрузки ключей (ZoneId=-1,XOid=-1,KeyId=-1,KeyId2=-1,"
                             "IdReader=-1,AIdAccZone=-1,IdAccLevel=-1)"));
  EXPECT_THAT(log, HasSubstr(" |   Не найдено приборов для автозагрузки ключей"));
  EXPECT_TRUE(CallsOf(TakePendingCalls(), "UpdateVekraKeysReq").empty());
}

// A key sanctioned in no zone is found through the reader its record names.
TEST_F(AccessUploadsTest, KeyWithoutSanctionFindsThePanelOfItsReader) {
  Node(5, 0, 157, kPanel, 2);
  Node(17, 5, 157, 719);
  Key(40, 17, -1);
  StartKeysAutoload(Dm.get(), -1, 3, 40, -1, -1, -1, 0);
  EXPECT_THAT(AutoloadLog(), HasSubstr("  Найден прибор (ID = 5), запущена проверка актуальности ключей"));
  EXPECT_THAT(CallsOf(TakePendingCalls(), "UpdateVekraKeysReq"), ElementsAre("5,0"));
}

// Panel 5 is reached through two zones and checked once; panel 6 has no auto-load bit; a
// check that cannot start is said so.
TEST_F(AccessUploadsTest, EachPanelIsListedOnceAndOnlyAutoloadPanelsAreChecked) {
  Node(5, 0, 157, kPanel, 2);
  Node(6, 0, 157, kPanel, 1);
  Key(50, -1, -1);
  for (const std::int32_t zone : {100, 101, 102}) Sanction(zone, 50);
  ZonePanel(100, 5);
  ZonePanel(101, 5);
  ZonePanel(102, 6);
  SearchKeysAutoloadDevices(Dm.get(), -1, 3, 50, -1, -1, -1, 0);
  const std::string log = AutoloadLog();
  EXPECT_EQ(testing::CountOf(log, "Найден прибор (ID = 5)"), 1) << log;
  EXPECT_THAT(log, HasSubstr("  Найден прибор (ID = 6), автозагрузка ключей не установлена"));
  EXPECT_THAT(CallsOf(TakePendingCalls(), "UpdateVekraKeysReq"), ElementsAre("5,0"));
  SetPendingAnswer("UpdateVekraKeysReq", 0);
  SearchKeysAutoloadDevices(Dm.get(), 101, -1, -1, -1, 0, 0, 0);
  EXPECT_THAT(AutoloadLog(), HasSubstr("  Найден прибор (ID = 5), не удалось запустить проверку актуальности ключей"));
}

TEST_F(AccessUploadsTest, UploadEventsOfLevelZeroAreNotCreated) {
  std::vector<TKrnKeysUploaderEvent> list;
  AddKeysUploaderEvent(list, 77, 0, -1, 3, kucAddKeyByLevelId, 1, 2);
  EXPECT_TRUE(list.empty());
  AddKeysUploaderEvent(list, 77, 4, -1, 3, kucAddKeyByLevelId, 1, 2);
  ASSERT_EQ(list.size(), 1u);
  // Packed fields are copied out before they are compared.
  const TKrnKeysUploaderEvent e = list[0];
  const std::int64_t key = e.XoKey;
  const std::int32_t level = e.id_level, dev = e.Id_Dev, pass = e.PassType;
  const TDateTime end = e.ValidityEndDT;
  EXPECT_EQ(e.Command, kucAddKeyByLevelId);
  EXPECT_EQ(key, 77);
  EXPECT_EQ(level, 4);
  EXPECT_EQ(dev, -1);
  EXPECT_EQ(pass, 3);
  EXPECT_EQ(end, 2);
}

// Every zone of a list goes to the panels once, after the whole list: three intervals of
// zone 60 give one upload, a second zone of the list is not lost.
TEST_F(AccessUploadsTest, TimeZoneListsUploadEachZoneOnceAfterTheList) {
  Node(60, 0, 180, 0);
  Node(61, 0, 180, 0);
  // The reserve timetable holds a card on zone 61 and one on another zone: only the first
  // is planned again.
  for (const auto& [card, tz] : {std::pair{90, 61}, std::pair{91, 99}}) {
    TKrnCustRec c{};
    c.ID_CUST = card;
    c.CustTZId = tz;
    ASSERT_TRUE(kcusts.load()->AddCust(c, "test"));
    std::vector<std::string> sql;
    kc.load()->krnArmedOutRezTime_UpdateRec(300 + card, card, 1, sql, 46000);
  }
  std::string items;
  for (int num = 0; num < 3; ++num)
    items += "<REC_TZ><ID_TZ>60</ID_TZ><NUM>" + std::to_string(num) + "</NUM><STHOUR>8</STHOUR></REC_TZ>";
  Change(8, 9, items + "<REC_TZ><ID_TZ>61</ID_TZ><NUM>0</NUM></REC_TZ>");
  std::vector<std::string> uploads;
  for (const TKeyZoneUploadCall& c : TakeKeyZoneUploadCalls()) uploads.push_back(c.Routine + " " + std::to_string(c.Id));
  EXPECT_THAT(uploads, ElementsAre("AddTZbyNCNToAllDevices 1060", "AddTZbyNCNToAllDevices 1061"));
  EXPECT_EQ(krnTzCache.load()->Get_TzInterval(60, 2).STHOUR, 8);
  EXPECT_THAT(CallsOf(TakePendingCalls(), "xSetFlagArmedInOutRezTimeEx"), ElementsAre("-1,90,6,0,0"));
  // The compressed form of a delete list, one zone.
  Change(8, 7, "<CMP_STR>" + Compressed("<REC_TZ><ID_TZ>60</ID_TZ></REC_TZ><REC_TZ><ID_TZ>60</ID_TZ></REC_TZ>") +
                   "</CMP_STR>");
  uploads.clear();
  for (const TKeyZoneUploadCall& c : TakeKeyZoneUploadCalls()) uploads.push_back(c.Routine + " " + std::to_string(c.Id));
  EXPECT_THAT(uploads, ElementsAre("DelTZbyNCNFromAllDevices 1060"));
  EXPECT_TRUE(krnTzCache.load()->Get_TzIntsNums(60).empty());
}

TEST_F(AccessUploadsTest, TimeZoneChangeOfActionEightChangesNothing) {
  Node(60, 0, 180, 0);
  Change(8, 8, "<ID_TZ>60</ID_TZ><NUM>0</NUM>");
  EXPECT_TRUE(TakeKeyZoneUploadCalls().empty());
  EXPECT_TRUE(CallsOf(TakePendingCalls(), "xSetFlagArmedInOutRezTimeEx").empty());
  EXPECT_TRUE(krnTzCache.load()->Get_TzIntsNums(60).empty());
}

TEST_F(AccessUploadsTest, PlainHolidayMessageAppliesOnlyItsFirstHoliday) {
  Change(23, 7, "<HOLIDAY><ID>3</ID></HOLIDAY><HOLIDAY><ID>4</ID></HOLIDAY>");
  Change(23, 9,
         "<CMP_STR>" + Compressed("<HOLIDAY><ID>5</ID></HOLIDAY><HOLIDAY><ID>6</ID></HOLIDAY>") + "</CMP_STR>");
  std::vector<std::string> uploads;
  for (const TKeyZoneUploadCall& c : TakeKeyZoneUploadCalls()) uploads.push_back(c.Routine + " " + std::to_string(c.Id));
  EXPECT_THAT(uploads, ElementsAre("DeleteHolydayByIdFromAllDevices 3", "AddHolydayByIdToAllDevices 5",
                                   "AddHolydayByIdToAllDevices 6"));
}

// A pass into an access zone is written at once on the first 144/1 object of number 1, and
// the keys' last passes into that zone are forgotten.
TEST_F(AccessUploadsTest, ZonePassEventIsWrittenAndThePassHistoryCleared) {
  testing::UseLocalEventIds();
  Node(90, 0, 144, 1, 0, 1);
  TKrnPersonKey k{};
  k.Id_Key = 45;
  k.Id_Person = 3;
  k.PIN = 4500;
  k.Curr_Zone_id = 7;
  ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(k));
  Change(47, 8, "<ID>7</ID><ID_USER>3</ID_USER><ZONE_ACCESS>Склад</ZONE_ACCESS>");
  // Object, user and code, then (past the message id the data module gives) class, card,
  // key holder and text.
  EXPECT_THAT(CallsOf(testing::TakeTapeEvents(), "xLogEvent"),
              ElementsAre(AllOf(StartsWith("90,3,61,"),
                                EndsWith("," + std::to_string(0x40101000) + ",-1,-1|Зона доступа: Склад"))));
  TKrnPersonKey now{};
  ASSERT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(45, now));
  EXPECT_NE(now.Curr_Zone_id, 7);
  testing::DropLocalEventIds();
}

TEST_F(AccessUploadsTest, LoadedIntervalFieldsAreOnlyThoseGiven) {
  TKrnTzRec r{};
  r.STHOUR = 9;
  r.WEEKDAYS = 5;
  loadTZUpdFromXML(r, "<ENDHOUR>x</ENDHOUR><HOLIDAY1>2</HOLIDAY1>");
  EXPECT_EQ(r.STHOUR, 9);
  EXPECT_EQ(r.ENDHOUR, -1);
  EXPECT_EQ(r.WEEKDAYS, 5);
  EXPECT_EQ(r.HOLIDAY1, 2);
}

}  // namespace
}  // namespace qardoa::krn
