#include "kernel/globals/alarm_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/bundle_info.h"
#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::unique_ptr<TKrnAlarmRec> MakeAlarm(std::uint32_t Id, std::int32_t Cust, std::int32_t Obj,
                                        std::int32_t Pot) {
  auto alarm = std::make_unique<TKrnAlarmRec>();
  alarm->Ev_ID = Id;
  alarm->custID = Cust;
  alarm->objId = Obj;
  alarm->Id_Glass = Pot;
  return alarm;
}

class AlarmCache : public ::testing::Test {
 protected:
  void SetUp() override { FreeAlarmCaches(); }
  void TearDown() override {
    KrnLogAlarmCacheFind = false;
    FreeAlarmCaches();
  }

  static std::string TraceFile() {
    return testing::TestLogFolder() + "/" +
           FormatDateTimeWith("yyyymmdd", Now(), KrnFormatSettings) + "/" + AppName() + "-" +
           BundleInfo::Version(false) + "/AlarmCacheFind " +
           FormatDateTimeWith("yyyy_mm_dd", Now(), KrnFormatSettings) + ".log";
  }
};

TEST_F(AlarmCache, SpecialListMatchesByCardDeviceOrBoth) {
  AddAlarmIntoSpecList(100, 5, 9);
  struct TCase {
    std::int32_t Cust, Dev;
    bool Found;
  };
  const TCase cases[] = {
      {5, -1, true},  // by card
      {-1, 9, true},  // by device
      {0, 9, true},   // by device, the card unknown
      {5, 9, true},   // both
      {5, 8, false},  // the card with another device
      {6, -1, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(GetAlarmFromSpecList(c.Cust, c.Dev), c.Found) << c.Cust << "," << c.Dev;
  }

  FreeAlarmCaches();
  AddAlarmIntoSpecList(101, 5, 0);
  EXPECT_FALSE(GetAlarmFromSpecList(5, 9));  // an entry without device matches no pair
}

TEST_F(AlarmCache, DelAlarmFromSpecListRemovesEveryEntryOfTheAlarm) {
  AddAlarmIntoSpecList(7, 1, 2);
  AddAlarmIntoSpecList(8, 3, 4);
  AddAlarmIntoSpecList(7, 5, 6);
  DelAlarmFromSpecList(7);
  EXPECT_EQ(AlarmSpecListCount(), 1u);
  EXPECT_TRUE(GetAlarmFromSpecList(3, 4));
  EXPECT_FALSE(GetAlarmFromSpecList(1, 2));
}

TEST_F(AlarmCache, AddingToTheCacheTakesTheAlarmOffTheSpecialList) {
  AddAlarmIntoSpecList(42, 5, 9);
  AddAlarmIntoList(MakeAlarm(42, 5, 9, 1));
  EXPECT_EQ(AlarmSpecListCount(), 0u);
  EXPECT_EQ(AlarmCacheCount(), 1u);
  EXPECT_EQ(GetAlarmIdByIdCust(5), 42u);
  AddAlarmIntoList(nullptr);
  EXPECT_EQ(AlarmCacheCount(), 1u);
}

TEST_F(AlarmCache, CombinedSearch) {
  AddAlarmIntoList(MakeAlarm(11, 6, 7, 3));
  EXPECT_FALSE(AlarmCacheFind(5, 7, 0));  // by object only with a pot
  EXPECT_TRUE(AlarmCacheFind(6, 1, 3));   // by card
  EXPECT_TRUE(AlarmCacheFind(-1, 7, 3));  // by object and pot
  EXPECT_FALSE(AlarmCacheFind(-1, 7, 4));
  EXPECT_EQ(GetAlarmIdByIdCustIdGlass(6, 3), 11u);
  EXPECT_EQ(GetAlarmIdByIdCustIdGlass(6, 4), 0u);
  EXPECT_EQ(GetAlarmIdByIdObjIdGlass(7, 3), 11u);

  AddAlarmIntoList(MakeAlarm(0, 8, 8, 8));  // an alarm without id reads as none
  EXPECT_EQ(GetAlarmIdByIdCust(8), 0u);
  AddAlarmIntoSpecList(12, 9, 10);
  EXPECT_TRUE(AlarmCacheFind(9, -1, 0));  // not cached yet, known from the special list
}

TEST_F(AlarmCache, RemoveByAlarmId) {
  AddAlarmIntoSpecList(13, 2, 3);
  EXPECT_EQ(RemoveAlarmByAlarmID(13), -1);  // not cached
  EXPECT_EQ(AlarmSpecListCount(), 1u);      // and the special list untouched
  AddAlarmIntoList(MakeAlarm(14, 2, 3, 1));
  AddAlarmIntoSpecList(14, 2, 3);
  EXPECT_EQ(RemoveAlarmByAlarmID(14), 0);
  EXPECT_EQ(AlarmCacheCount(), 0u);
  EXPECT_EQ(AlarmSpecListCount(), 1u);  // only alarm 13 is left
}

TEST_F(AlarmCache, ConcurrentUseKeepsTheLockOrder) {
  // Adding (cache, then special list) while searching (each alone) from other threads.
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        const std::int32_t id = t * 1000 + i + 1;
        AddAlarmIntoSpecList(id, t + 1, i + 1);
        AlarmCacheFind(t + 1, i + 1, 1);
        AddAlarmIntoList(MakeAlarm(static_cast<std::uint32_t>(id), t + 1, i + 1, 1));
        if (i % 2 == 0) RemoveAlarmByAlarmID(id);
      }
    });
  }
  threads.clear();
  EXPECT_EQ(AlarmSpecListCount(), 0u);
  EXPECT_EQ(AlarmCacheCount(), 400u);
}

TEST_F(AlarmCache, PotNamesAndControllerList) {
  TAlarmPotInfoRec pot;
  pot.id = 3;
  pot.SetFullLabel("Пульт / Котёл 3");
  SetAlarmPots({pot});
  EXPECT_EQ(GetAlarmPotName(3), "Пульт / Котёл 3");
  EXPECT_EQ(GetAlarmPotName(4), "");

  TKrnContrListRec item;
  item.id = 21;
  item.STATUS = 2;
  item.SetuserName("Оператор");
  AddControllerListItem(item);
  std::int32_t status = 0;
  std::string name;
  ASSERT_TRUE(GetListItemById(21, status, name));
  EXPECT_EQ(status, 2);
  EXPECT_EQ(name, "Оператор");
  RemoveControllerListItem(21);
  EXPECT_FALSE(GetListItemById(21, status, name));
}

TEST_F(AlarmCache, TraceOnlyWhileSwitchedOn) {
  testing::TestLogFolder();
  KrnDiskFreeBytes = 1073741824;
  std::filesystem::remove(TraceFile());
  AlarmCacheFind(1, 2, 3);
  EXPECT_FALSE(std::filesystem::exists(TraceFile()));

  KrnLogAlarmCacheFind = true;
  AddAlarmIntoList(MakeAlarm(11, 6, 7, 3));
  EXPECT_TRUE(AlarmCacheFind(-1, 7, 3));
  const std::string trace = test::ReadFile(TraceFile());
  EXPECT_THAT(trace, HasSubstr(" -> ... Общий поиск тревоги (CustId=-1 ObjId=7 PotId=3)\r\n"));
  EXPECT_THAT(trace, HasSubstr(" -> ... Поиск в спец списке Result=False\r\n"));
  EXPECT_THAT(trace, HasSubstr(" -> ... Поиск в кэше по карточке Result=False\r\n"));
  EXPECT_THAT(trace, HasSubstr(" -> ... Поиск в кэше по карточке Result=True\r\n"));
  EXPECT_THAT(trace, HasSubstr(" -> ... Поиск завершен результат: True\r\n"));
  EXPECT_THAT(trace, HasSubstr(" -> --- Удаляем из спец списка(0)\r\n"));
  EXPECT_THAT(trace, HasSubstr(" ->        Поиск в спец списке(-1)\r\n"));
  EXPECT_THAT(trace, HasSubstr(" ->        Поиск в кэше по объекту Count=1 ObjId=7 PotId=3\r\n"));
  EXPECT_THAT(trace, HasSubstr(" ->        Поиск в кэше по объекту result=11\r\n"));
  EXPECT_THAT(trace, Not(HasSubstr("CustId=1 ObjId=2")));
}

}  // namespace
}  // namespace qardoa::krn
