#include "kernel/alarms/alarm_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernel/alarms/tests/tables_fixture.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

using testing::Alarm;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::TaggedFact;

class AlarmTable : public testing::TablesTest {
 protected:
  // Every index lists the same alarms, each in its own order.
  void ExpectIndexesAgree() {
    const auto ids = table.IndexIds();
    const auto count = static_cast<std::size_t>(table.AllAlarmCount());
    std::vector<std::uint32_t> byId = ids[0];
    EXPECT_TRUE(std::is_sorted(byId.begin(), byId.end()));
    for (const auto& index : ids) {
      ASSERT_EQ(index.size(), count);
      std::vector<std::uint32_t> sorted = index;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, byId);
    }
  }

  TkrnLocalAlarmTable table;
};

TEST_F(AlarmTable, DuplicateIdIsRefused) {
  ASSERT_TRUE(table.AddAlarm(Alarm(7, 2, 10, 20)));
  const std::int32_t version = table.TableVersion();
  const testing::LogSince errors(testing::ErrorLogPath());
  EXPECT_FALSE(table.AddAlarm(Alarm(7, 3, 11, 21)));
  EXPECT_EQ(table.AllAlarmCount(), 1);
  EXPECT_EQ(table.TableVersion(), version);
  EXPECT_THAT(errors.Text(), HasSubstr("iAddAlarm - Ид уже есть! Добавляем тревогу: id=7,PotId=3,"
                                       "ObjId=11,CustId=21,AlarmFact=0,PrevId=7,PrevAlaFact=0,\""));
  EXPECT_EQ(table.GetAlarmIdById(7)->id_Glass + 0, 2);
  ExpectIndexesAgree();
}

TEST_F(AlarmTable, DeletedRecordIsReusedAndIndexesAgree) {
  for (std::uint32_t id = 1; id <= 6; ++id) {
    ASSERT_TRUE(table.AddAlarm(Alarm(id * 10, 1 + id % 3, 100 + id % 2, 200 - id)));
  }
  const std::uintptr_t slot = table.RecordAddress(30);
  ASSERT_NE(slot, 0U);
  EXPECT_TRUE(table.DeleteAlarmById(30));
  EXPECT_FALSE(table.DeleteAlarmById(30));
  EXPECT_EQ(table.FreeListSize(), 1);
  ExpectIndexesAgree();
  ASSERT_TRUE(table.AddAlarm(Alarm(25, 2, 100, 150)));
  EXPECT_EQ(table.RecordAddress(25), slot);
  EXPECT_EQ(table.FreeListSize(), 0);
  EXPECT_EQ(table.AllAlarmCount(), 6);
  ExpectIndexesAgree();
  TAlarmRec copy{};
  ASSERT_TRUE(table.GetAlarmDataById(25, copy));
  EXPECT_EQ(copy.CustId + 0, 150);
}

TEST_F(AlarmTable, PotLookupsFindTheOldest) {
  table.AddAlarm(Alarm(12, 3, 5, 9));
  table.AddAlarm(Alarm(8, 3, 5, 9));
  table.AddAlarm(Alarm(4, 2, 5, 9));
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassId(9, 3), 8U);
  EXPECT_EQ(table.GetAlarmIdByObjIdGlassId(5, 2), 4U);
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassId(9, 4), 0U);
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassId(0, 3), 0U);
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassId(9, 32), 0U);
  EXPECT_EQ(table.GetAlarmIdByObjIdGlassId(-1, 3), 0U);
}

TEST_F(AlarmTable, TagLookups) {
  table.AddAlarm(Alarm(10, 2, 50, 60));
  table.AddAlarm(Alarm(12, 2, 50, 60, TaggedFact(3)));
  table.AddAlarm(Alarm(14, 2, 51, 61, TaggedFact(0)));
  table.AddAlarm(Alarm(16, 2, 51, 61, TaggedFact(4)));
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassIdTag(60, 2, 3, false), 12U);
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassIdTag(60, 2, 5, true), 10U);
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassIdTag(60, 2, 5, false), 0U);
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassIdTag(60, -1, 3, false), 12U);
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassIdTag(60, 4, 3, false), 0U);
  // By card, Tag 0 finds a tagged alarm only when its tag is 0.
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassIdTag(61, 2, 0, false), 14U);
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassIdTag(60, 2, 0, false), 0U);
  // By device, a tag outside 1..255 makes tagged alarms count as untagged.
  EXPECT_EQ(table.GetAlarmIdByObjIdGlassIdTag(50, 2, 0, true), 12U);
  EXPECT_EQ(table.GetAlarmIdByObjIdGlassIdTag(51, 2, 0, true), 16U);
  EXPECT_EQ(table.GetAlarmIdByObjIdGlassIdTag(51, 2, 4, false), 16U);
  EXPECT_EQ(table.GetAlarmIdByObjIdGlassIdTag(50, 2, 7, true), 10U);
}

TEST_F(AlarmTable, IdsLists) {
  table.AddAlarm(Alarm(1, 2, 50, 60));                 // untagged
  table.AddAlarm(Alarm(2, 2, 50, 60, TaggedFact(3)));  // tagged in a tagged pot
  table.AddAlarm(Alarm(3, 3, 50, 60, TaggedFact(3)));  // tag does not count in pot 3
  table.AddAlarm(Alarm(4, 2, 51, 60, TaggedFact(5)));
  table.AddAlarm(Alarm(5, 2, 50, 61));
  struct Case {
    std::int32_t cust, obj, pot, tag;
    bool addUntagged;
    std::vector<std::uint32_t> ids;
  };
  const std::vector<Case> cases = {
      {60, 0, 0, 3, false, {2}},
      {60, 0, 0, 3, true, {1, 2, 3}},
      {60, 0, 0, 0, false, {1}},
      {60, 0, 0, 0, true, {1, 2, 3, 4}},
      {60, 50, 0, 0, true, {1, 2, 3}},
      {60, 0, 2, 5, false, {4}},
      {0, 50, 0, 0, false, {1, 2, 3, 5}},  // by device, Tag < 1 lists tagged ones too
      {0, 50, 2, 3, false, {2}},
      {0, 50, 0, 3, true, {1, 2, 3, 5}},
      {0, 0, 2, 9, false, {1, 2, 4, 5}},  // a pot: every alarm of it
      {0, 0, 0, 3, true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.GetAlarmIdsList(c.cust, c.obj, c.pot, c.tag, c.addUntagged), c.ids)
        << c.cust << "/" << c.obj << "/" << c.pot << "/" << c.tag << "/" << c.addUntagged;
  }
}

TEST_F(AlarmTable, PotMasks) {
  table.AddAlarm(Alarm(1, 2, 50, 60, TaggedFact(3)));
  table.AddAlarm(Alarm(2, 4, 50, 60, kAlarmFactLongAlarm));
  table.AddAlarm(Alarm(3, 2, 50, 60));
  table.AddAlarm(Alarm(4, 5, 50, 60));
  table.AddAlarm(Alarm(5, 2, 50, 61));
  const std::uint32_t pot2 = 1U << 1;
  const std::uint32_t pot5 = 1U << 4;
  EXPECT_EQ(table.GetExistedAlarmByCustIdPotMask(60, pot2, false, 0), 1U);
  EXPECT_EQ(table.GetExistedAlarmByCustIdPotMask(60, pot2, false, 1), 3U);
  EXPECT_EQ(table.GetExistedAlarmByCustIdPotMask(60, pot5, true, 1), 2U);
  EXPECT_EQ(table.GetExistedAlarmByCustIdPotMask(60, pot5, false, 1), 4U);
  EXPECT_EQ(table.GetExistedAlarmByCustIdPotMask(60, 0, true, 0), 0U);
  EXPECT_EQ(table.GetExistedAlarmByCustIdPotMask(0, pot2, false, 0), 0U);
  EXPECT_TRUE(table.IsExistedAlarmByCustIdPotMask(61, pot2, 1));
  EXPECT_FALSE(table.IsExistedAlarmByCustIdPotMask(61, pot5, 0));

  Tabu removed = {99};
  EXPECT_EQ(table.RmAlarmByCustIdPotMask(60, pot2 | pot5, removed, true, 1), 3);
  EXPECT_THAT(removed, ElementsAre(99, 2, 3, 4));
  EXPECT_EQ(table.AllAlarmCount(), 2);
  EXPECT_TRUE(table.GetAlarmIdById(1).has_value());
  EXPECT_TRUE(table.GetAlarmIdById(5).has_value());
  ExpectIndexesAgree();
}

TEST_F(AlarmTable, SpecialAlarmPair) {
  table.AddAlarm(Alarm(1, 2, 50, 60));
  table.AddAlarm(Alarm(2, 2, 50, 60, TaggedFact(3)));
  table.AddAlarm(Alarm(3, 2, 51, 60));
  table.AddAlarm(Alarm(4, 3, 52, 62));
  table.AddAlarm(Alarm(5, 3, 52, 62));
  table.AddAlarm(Alarm(6, 3, 52, 62));
  std::uint32_t prc = 77;
  EXPECT_TRUE(table.xCheckSpecAlarm(2, prc, 0));
  EXPECT_EQ(prc, 1U);
  EXPECT_TRUE(table.xCheckSpecAlarm(1, prc, 0));
  EXPECT_EQ(prc, 0U);                              // the other one is tagged
  EXPECT_FALSE(table.xCheckSpecAlarm(4, prc, 0));  // two others
  EXPECT_FALSE(table.xCheckSpecAlarm(9, prc, 0));
  EXPECT_FALSE(table.xCheckSpecAlarm(0, prc, 0));
}

TEST_F(AlarmTable, SnapshotIsTiedToTheVersion) {
  table.AddAlarm(Alarm(1, 2, 50, 60));
  const std::vector<std::uint8_t> packed = {1, 2, 3, 4};
  EXPECT_TRUE(table.SetZippedAlarms(packed, 711, true));
  std::vector<std::uint8_t> buf;
  std::int32_t size = 0;
  std::int32_t raw = 0;
  ASSERT_TRUE(table.GetZippedAlarms(buf, size, raw));
  EXPECT_EQ(buf, packed);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(raw, 711);
  std::int64_t total = 0;
  EXPECT_EQ(table.GetMemInfo(total),
            "Тревог: 1 из 262144,Страниц 1 из 32, Всего памяти(Страницы+4 индекса+упакованный "
            "пакет) 655364");
  EXPECT_EQ(total, 4 + 327680 + 32 * 8192 + 8 * 8192);
  EXPECT_TRUE(table.UpdateAlarmAttrs(1, TaggedFact(2), 15));
  EXPECT_FALSE(table.GetZippedAlarms(buf, size, raw));
  EXPECT_TRUE(buf.empty());
  EXPECT_EQ(table.GetAlarmIdById(1)->AlarmStatus + 0, 15);
  EXPECT_FALSE(table.UpdateAlarmAttrs(2, 0, 15));

  // The builder holds the write side while it reads and stores.
  table.ToggleAlarmsWrCS(true);
  std::vector<TAlarmRec> all;
  EXPECT_EQ(table.GeAllAlarms(all), 1);
  EXPECT_TRUE(table.SetZippedAlarms(packed, 711, false));
  table.ToggleAlarmsWrCS(false);
  EXPECT_TRUE(table.GetZippedAlarms(buf, size, raw));
  EXPECT_FALSE(table.SetZippedAlarms({}, 0, true));
  EXPECT_FALSE(table.GetZippedAlarms(buf, size, raw));
}

TEST_F(AlarmTable, AlarmLogLines) {
  KrnLogAlarm = true;
  const std::string file = GetDatedLogFileName("Alarms", "log", -1);
  ASSERT_FALSE(file.empty());
  const testing::LogSince log(file);
  TAlarmRec a = Alarm(4000000000U, 2, 50, 60);
  a.AlarmStatus = 14;
  table.AddAlarm(a);
  table.DeleteAlarmById(4000000000U);
  table.DeleteAlarmById(5);
  const std::string name = "\"" + KrnEventCodeToStr(14) + "\"";
  const std::string text = log.Text();
  EXPECT_THAT(text, HasSubstr("Добавляем тревогу_: id=4000000000,PotId=2,ObjId=50,CustId=60,"
                              "AlaFact=0,MsgId=0,OperActionId=0," +
                              name));
  EXPECT_THAT(text, HasSubstr("Добавили тревогу__: id=4000000000,"));
  EXPECT_THAT(text,
              HasSubstr("Удаляем тревогу(1): id=4000000000,PotId=2,ObjId=50,CustId=60," + name));
  EXPECT_THAT(text, HasSubstr("Удалили тревогу: id=4000000000,"));
  EXPECT_THAT(text, HasSubstr("Нет такой тревоги: id=5,PotId=0,ObjId=0,CustId=0,\""));
}

TEST_F(AlarmTable, OverflowChangesNothing) {
  // Keys rise with the ids, so every index appends.
  for (std::uint32_t id = 1; id <= TkrnLocalAlarmTable::kMaxAlarms; ++id) {
    const auto key = static_cast<std::int32_t>(id);
    ASSERT_TRUE(table.AddAlarm(Alarm(id, 1, key, key))) << id;
  }
  const std::int32_t version = table.TableVersion();
  ASSERT_EQ(table.PagesInUse(), TkrnLocalAlarmTable::kMaxPages);
  const testing::LogSince errors(testing::ErrorLogPath());
  EXPECT_FALSE(table.AddAlarm(Alarm(TkrnLocalAlarmTable::kMaxAlarms + 1, 2, 1, 1)));
  EXPECT_THAT(errors.Text(),
              HasSubstr("GetAlarmRecPtr Переполнение таблицы тревог!!!(Макс.значение - 262144)"));
  EXPECT_EQ(table.AllAlarmCount(), TkrnLocalAlarmTable::kMaxAlarms);
  EXPECT_EQ(table.PagesInUse(), TkrnLocalAlarmTable::kMaxPages);
  EXPECT_EQ(table.TableVersion(), version);
  ExpectIndexesAgree();
  ASSERT_TRUE(table.DeleteAlarmById(5));
  EXPECT_TRUE(table.AddAlarm(Alarm(TkrnLocalAlarmTable::kMaxAlarms + 1, 2, 1, 1)));
  EXPECT_EQ(table.AllAlarmCount(), TkrnLocalAlarmTable::kMaxAlarms);
}

TEST_F(AlarmTable, BadInputFindsNothing) {
  table.AddAlarm(Alarm(1, 2, 50, 60));
  EXPECT_FALSE(table.GetAlarmIdById(0).has_value());
  EXPECT_EQ(table.GetAlarmIdByCustIdGlassIdTag(-5, -1, 0, true), 0U);
  EXPECT_EQ(table.GetAlarmIdByObjIdGlassIdTag(50, 0, 0, true), 0U);
  EXPECT_THAT(table.GetAlarmIdsList(0, 0, 0, 0, true), IsEmpty());
  Tabu removed;
  EXPECT_EQ(table.RmAlarmByCustIdPotMask(0, 0xFFFFFFFF, removed, true, 0), 0);
  EXPECT_EQ(table.AllAlarmCount(), 1);
}

TEST(AlarmTables, InitAndFreeTheKernelTable) {
  ASSERT_TRUE(InitLocalAlarmsTable());
  ASSERT_NE(LocalAlarmTable(), nullptr);
  EXPECT_TRUE(LocalAlarmTable()->AddAlarm(testing::Alarm(1, 1, 1, 1)));
  ASSERT_TRUE(InitLocalAlarmsTable());
  EXPECT_EQ(LocalAlarmTable()->AllAlarmCount(), 0);
  FreeLocalAlarmsTable();
  EXPECT_EQ(LocalAlarmTable(), nullptr);
}

}  // namespace
}  // namespace qardoa::krn
