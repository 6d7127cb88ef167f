#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>

#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/cust_side_records.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/global_params.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/time_zones_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/object_links.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::CountOf;
using testing::DataModuleTest;
using testing::MainLogText;

class CustomerLoads : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module();
  }
  void TearDown() override {
    DisposeKrnACustsXOCache();
    DisposeKrnPhonesCache();
    DisposeKrnTzCache();
    DisposeKrnTimeZonesCache();
    DoneKrnCustsCache();
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  std::string NewInfo(const std::string& Before) { return MainLogText("app").substr(Before.size()); }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(CustomerLoads, BindingsComeFromTheLinkTable) {
  InitKrnACustsXOCache(16);
  Exec("insert into ANOTHERCUST_XO (ID_CUST, ID_XO, XO_NUMBER, WHO_IS_XO_HERE) values (12, 7, 300, 2)");
  Exec("insert into ANOTHERCUST_XO (ID_CUST, ID_XO, XO_NUMBER, WHO_IS_XO_HERE) values (12, 3, 5, 1)");
  const std::string before = MainLogText("app");
  fDm->xKrnFillInMemACustsXO("SetDBConnection");
  TkrnACustsXoCache& cache = *krnACustsXoCache.load();
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.Get_XoNumByCustIdXoId(12, 7), 44);
  EXPECT_EQ(cache.Get_IdXoByIdCustAndXoNum(12, 5), 3);
  EXPECT_THAT(NewInfo(before), HasSubstr("  Кэш ХО в карточках заполнен. Количество добавленных записей в кэш: 2"));
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST_F(CustomerLoads, PhonesKeepOnlyTheOffStatus) {
  InitKrnPhonesCache(16);
  const int statuses[] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, COMMENT, CODE, STATUS_NOTIFY) "
         "values (" + std::to_string(i + 1) + ", 5, 1, 10, '+7900', 'к', 3, " + std::to_string(statuses[i]) + ")");
  }
  fDm->xKrnFillInPhones("SetDBConnection");
  TkrnPhonesCache& phones = *krnPhonesCache.load();
  const TPhns all = phones.Get_Phones(5, 1);
  ASSERT_EQ(all.size(), 4u);
  const int expected[] = {1, 1, 2, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(int{all[i].STATUS_NOTIFY}, expected[i]) << i;
  EXPECT_EQ(all[0].GetCOMMENT(), "к");
}

TEST_F(CustomerLoads, SchedulesFillAllFourTables) {
  InitKrnTzCache(8);
  Exec("insert into ACCESSZONES (ID, READERID) values (4, 40)");
  Exec("insert into ACCESSLEVELS (ID, AZID, TZID) values (1, 4, 9)");
  Exec("insert into HOLIDAYS (ID, HOLIDAY_DATE, STATUS) values (1, '2024-03-04', 1)");
  Exec("insert into TIMEZONES (TZ, NUM, STHOUR, STMINUTE, ENDHOUR, ENDMINUTE, WEEKDAYS, HOLIDAY1, HOLIDAY2) "
       "values (9, 1, 8, 0, 17, 0, 32, 0, 1)");
  const std::string before = MainLogText("app");
  fDm->xKrnFillInTzs("SetDBConnection");
  TkrnTzCache& tz = *krnTzCache.load();
  EXPECT_EQ(tz.GetAccZone(40), 4);
  Tabc zones;
  EXPECT_EQ(tz.GetAccZonesByAccLevel(1, zones), 1);
  std::int16_t type = -1;
  EXPECT_TRUE(tz.GetHolidayByDT(EncodeDate(2024, 3, 4), type));
  EXPECT_EQ(type, 1);
  EXPECT_EQ(tz.Get_TzInterval(9, 1).ENDHOUR, 17);
  const std::string info = NewInfo(before);
  EXPECT_THAT(info, HasSubstr("  Таблица праздников заполнена. Количество добавленных записей: 1"));
  EXPECT_THAT(info, HasSubstr("  Кэш вр. зон заполнен. Количество добавленных записей в кэш: 1"));
}

TEST_F(CustomerLoads, AFailingSelectIsLoggedAndKeepsWhatWasAdded) {
  InitKrnTzCache(8);
  Exec("insert into ACCESSZONES (ID, READERID) values (4, 40)");
  Exec("insert into ACCESSLEVELS (ID, AZID, TZID) values (1, 4, 9)");
  Exec("drop table HOLIDAYS");
  const std::string before = MainLogText("err");
  fDm->xKrnFillInTzs("SetDBConnection");
  EXPECT_EQ(krnTzCache.load()->GetAccZone(40), 4);
  EXPECT_EQ(krnTzCache.load()->ALCount(), 1);
  EXPECT_EQ(krnTzCache.load()->TzIdxCount(), 0);
  const std::string err = MainLogText("err").substr(before.size());
  EXPECT_THAT(err, HasSubstr("Трэд(mdm) Функция(TDM_44.xKrnFillTzs)  Ошибка:"));
  EXPECT_THAT(err, HasSubstr("\r\nВызовы:SetDBConnection"));
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST_F(CustomerLoads, TheKernelZoneComesFirstEvenWithAnEmptyList) {
  InitKrnTimeZonesCache();
  fDm->xKrnFillTimeZones("SetDBConnection");
  TkrnTimeZonesCache& zones = *krnTimeZonesCache.load();
  ASSERT_EQ(zones.Count(), 1);
  TKrnTimeZoneTableRec z;
  ASSERT_TRUE(zones.GetZone(0, z));
  EXPECT_EQ(z.GetTIMEZONE_TEXT(), "использовать часовой пояс Ядра");
  EXPECT_GT(zones.NextCheck(), Now());
}

TEST_F(CustomerLoads, TimeZoneRowsGetTheirCurrentBias) {
  InitKrnTimeZonesCache();
  Exec("insert into TIME_ZONE_LIST (ID_TIMEZONE, TIMEZONE_TEXT, BIAS, STANDARD_BIAS, DAYLIGHT_BIAS, "
       "STANDARD_START_MONTH, STANDARD_START_DAY_OF_WEEK, STANDARD_START_DO_WOC_CURRENCE, STANDARD_START_TIME, "
       "DAYLIGHT_START_MONTH, DAYLIGHT_START_DAY_OF_WEEK, DAYLIGHT_START_DO_WOC_CURRENCE, DAYLIGHT_START_TIME, "
       "IS_ACTIVE) values (3, 'Москва', -180, 0, 0, 0, 0, 0, '00:00', 0, 0, 0, '00:00', 1)");
  fDm->xKrnFillTimeZones("SetDBConnection");
  TkrnTimeZonesCache& zones = *krnTimeZonesCache.load();
  ASSERT_EQ(zones.Count(), 2);
  std::int32_t bias = 0;
  ASSERT_TRUE(zones.GetCurBias_ById(3, bias));
  EXPECT_EQ(bias, -180);
}

// Cards 1 to 4 with notification phones: none, all off, one of two off, all on.
TEST_F(CustomerLoads, NotificationStatusByTheCardsNotificationPhones) {
  InitKrnCustsCache(16);
  const int cardPhones[][2] = {{2, 2}, {3, 2}, {3, 1}, {4, 1}};
  for (int id = 1; id <= 5; ++id) {
    Exec("insert into ANOTHERCUST (ID_CUST, OBJID, RANGEID) values (" + std::to_string(id) + ", 1, 1)");
    if (id <= 4) {
      TKrnCustRec card;
      card.ID_CUST = id;
      card.CustNum = id;
      ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    }
  }
  int phone = 0;
  for (const auto& p : cardPhones) {
    ++phone;
    Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, STATUS_NOTIFY) values (" +
         std::to_string(phone) + ", " + std::to_string(p[0]) + ", 1, 10, " + std::to_string(p[1]) + ")");
  }
  // Neither a phone of another type nor a key holder's phone counts.
  Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, STATUS_NOTIFY) values (20, 4, 1, 3, 2)");
  Exec("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, STATUS_NOTIFY) values (21, 4, 2, 10, 2)");
  const std::string before = MainLogText("app");
  fDm->xKrnFillInCustNotificationStatus("SetDBConnection");
  const TStatusNotifyCust expected[] = {sncNone, sncDisabled, sncPartDisabled, sncEnabled};
  for (int id = 1; id <= 4; ++id) {
    EXPECT_EQ(kcusts.load()->Get_CustById(id)->CustNotification, expected[id - 1]) << id;
  }
  EXPECT_THAT(NewInfo(before), HasSubstr("  Количество карточек - 4"));
}

struct TCardRow {
  int id, obj, range, guarded, tz, noArm, noDisArm, delta;
};

void InsertCard(TDM_44& Dm, const TCardRow& R) {
  const std::string v = std::to_string(R.id) + ", " + std::to_string(R.obj) + ", " + std::to_string(R.range) +
                        ", " + std::to_string(R.guarded) + ", " + std::to_string(R.tz) + ", " +
                        std::to_string(R.noArm) + ", " + std::to_string(R.noDisArm) + ", " + std::to_string(R.delta);
  ASSERT_TRUE(Dm.xExecSQL("insert into ANOTHERCUST (ID_CUST, OBJID, RANGEID, CUSTALWAYSGUARDED, CUSTTZID, "
                          "TIMEGENALARMNOARM, TIMEGENALARMNODISARM, DELTATIME, CUSTNUM, ID_DOG, CUSTNAME) values (" +
                              v + ", " + std::to_string(R.id) + ", 1, 'Карточка " + std::to_string(R.id) + "')",
                          "", "T"));
}

class CardLoad : public CustomerLoads {
 protected:
  void SetUp() override {
    CustomerLoads::SetUp();
    NeverTimeId = 901;
    AlwaysTimeId = 902;
    InitKrnCustsCache(16);
    InitKrnCustGenAlarmTZCache(16);
  }
  void TearDown() override {
    kc.store(nullptr);
    DisposeKrnCustGenAlarmTZCache();
    CustomerLoads::TearDown();
  }
};

TEST_F(CardLoad, LoadsBoundCardsWithTheirSideTablesAndTheGeneratedAlarmRule) {
  const TCardRow rows[] = {
      {1, 1, 1, -1, 0, 5, 5, 0x20000001},  // no schedule: not in the list; stored -1 and bit 29 not kept
      {2, 1, 1, 3, 7, 5, 0, 0},            // schedule with a no-arm time
      {3, 1, 1, 0, 901, 5, 0, 0},          // the never schedule with only a no-arm time
      {4, 1, 1, 0, 901, 0, 5, 0},          // the never schedule with a no-disarm time
      {5, 1, 1, 0, 902, 0, 5, 0},          // the always schedule with only a no-disarm time
      {6, 1, 1, 0, 7, 0, 0, 0},            // neither time
      {7, 0, 1, 0, 7, 5, 5, 0},            // no object: not loaded
      {8, 1, 0, 0, 7, 5, 5, 0},            // no range: not loaded
  };
  for (const TCardRow& r : rows) InsertCard(*fDm, r);
  Exec("insert into ANOTHERCUST_EXT (ID_CUST, OTHER1, LATITUDE) values (2, 'прочее', 55000000)");
  Exec("insert into DOGOVORA (ID_DOG, DOGNUM, STRDOGNUM, CONTRACTISACTIVE) values (1, 77, 'Д-1', 1)");
  Exec("insert into ADDRESSES (ID_ADDRESS, ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, HOUSE_NUM, GAR_ID) "
       "values (1, 2, 1, 5, '12а', 9000000000)");
  const std::string before = MainLogText("app");
  fDm->xKrnFillInMemCusts3("SetDBConnection");
  TkrnCustsCh& custs = *kcusts.load();
  for (int id = 1; id <= 6; ++id) EXPECT_NE(custs.Get_CustById(id), nullptr) << id;
  EXPECT_EQ(custs.Get_CustById(7), nullptr);
  EXPECT_EQ(custs.Get_CustById(8), nullptr);
  const PKrnCustRec first = custs.Get_CustById(1);
  EXPECT_EQ(first->CustAlwaysGuarded, 0);
  EXPECT_EQ(first->DeltaTime, 1);
  EXPECT_EQ(custs.Get_CustById(2)->CustAlwaysGuarded, 3);
  EXPECT_EQ(custs.Get_CustById(2)->AnotherCust_Ext.fother1.Get(), "прочее");
  EXPECT_EQ(custs.Get_CustById(2)->GetCustName(), "Карточка 2");
  TKrnDogRec dog;
  ASSERT_TRUE(custs.Get_Dog(1, dog));
  EXPECT_EQ(std::int32_t{dog.DOGNUM}, -1);
  EXPECT_EQ(dog.fSTRDOGNUM.Get(), "Д-1");
  std::array<std::int32_t, 8> ids{};
  const std::int32_t n = krnCustGenAlarmTZCache.load()->Get_AllCust(ids);
  EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.begin() + n), (std::vector<std::int32_t>{2, 4}));
  const std::string info = NewInfo(before);
  EXPECT_THAT(info, HasSubstr("  Кэш карточек заполнен. Количество добавленных карточек в кэш: 6"));
  EXPECT_EQ(CountOf(info, "  Добавлено записей - 1"), 2);
  EXPECT_EQ(info.find("Общее время заполнения"), std::string::npos);
  EXPECT_FALSE(fDm->xROQuery.Active());
}

// Cards of devices linked to cameras get the mark, whatever the database holds.
TEST_F(CardLoad, CameraLinkedCardsGetTheMarkFromTheObjectCache) {
  TkrnObjCh objects(64, TObjCacheParts{});
  kc.store(&objects);
  for (const auto& [dev, cust] : {std::pair{400, 1}, {401, 2}, {402, 3}, {403, 0}}) {
    ASSERT_NE(objects.iAddObject(*testing::MakeRec(testing::Node(dev).Type(157).Cust(cust)), "t"), nullptr);
  }
  const TLinksTableRec links[] = {
      {1, 400, -1, kLinkCatVideo, 1},  // card 1, stored without the mark
      {2, 401, -1, kLinkCatVideo, 1},  // card 2, stored with the mark
      {3, 401, -1, kLinkCatVideo, 1},  // card 2 again
      {4, 402, 1, kLinkCatVideo, 1},   // a camera below a root: card 3 not linked
      {5, 403, -1, kLinkCatVideo, 1},  // a device without a card
  };
  for (const TLinksTableRec& l : links) ASSERT_TRUE(objects.Links_AddLinkInfo(l, "test", "T"));
  InsertCard(*fDm, {1, 1, 1, 0, 0, 0, 0, 0x21});
  InsertCard(*fDm, {2, 1, 1, 0, 0, 0, 0, 0x20000000});
  InsertCard(*fDm, {3, 1, 1, 0, 0, 0, 0, 0x20000004});
  InsertCard(*fDm, {4, 1, 1, 0, 0, 0, 0, 0});
  fDm->xKrnFillInMemCusts3("SetDBConnection");
  kc.store(nullptr);
  TkrnCustsCh& custs = *kcusts.load();
  EXPECT_EQ(custs.Get_CustById(1)->DeltaTime, 0x20000021);
  EXPECT_EQ(custs.Get_CustById(2)->DeltaTime, 0x20000000);
  EXPECT_EQ(custs.Get_CustById(3)->DeltaTime, 4);
  EXPECT_EQ(custs.Get_CustById(4)->DeltaTime, 0);
}

TEST_F(CardLoad, TheStopwatchLogsThePhaseTimes) {
  InsertCard(*fDm, {1, 1, 1, 0, 0, 0, 0, 0});
  fDm->FEnableStopWatch = true;
  const std::string before = MainLogText("app");
  fDm->xKrnFillInMemCusts3("SetDBConnection");
  const std::string info = NewInfo(before);
  EXPECT_THAT(info, HasSubstr("Общее время заполнения \"околокарточных\" таблиц - "));
  EXPECT_THAT(info, HasSubstr("[0-1]-"));
}

}  // namespace
}  // namespace qardoa::krn
