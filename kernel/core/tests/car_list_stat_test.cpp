#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/core/car_list_stat.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/ini_values.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace {

class CarListStat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::TestLogFolder(); }

  void SetUp() override {
    KrnSetManualClock(EncodeDateTime(2025, 3, 7, 10, 0, 0, 0));
    std::filesystem::remove(CarListStatFileName());
    InitKrnCache(100);
    ASSERT_NE(kc.load(), nullptr);
    AddUnit(901, 169, "CAR1");
    AddUnit(902, 169, "CAR2");
    AddUnit(903, 157, "");
    RefillCarListStat();
  }
  void TearDown() override {
    std::filesystem::remove(CarListStatFileName());
    DoneKrnCache();
    RefillCarListStat();
    KrnUseSystemClock();
  }

  static void AddUnit(std::int32_t Id, std::int32_t Type, const std::string& GpsId) {
    TKrnConfigTreeNodeRec2 node{};
    node.id = Id;
    node.objType = Type;
    node.ObjInfo.GPSDATA.GPSID.SetValue(GpsId);
    ASSERT_TRUE(kc.load()->AddObject(node, "test"));
  }

  static const TSMSGPRSInfo* Unit(const std::vector<TSMSGPRSInfo>& List, std::int32_t Id) {
    for (const TSMSGPRSInfo& r : List)
      if (r.OBJID == Id) return &r;
    return nullptr;
  }

  static std::int32_t Stored(const std::string& Section, const char* Key) {
    return ReadValueFromIniFile(CarListStatFileName(), Section, Key, -1, true);
  }
};

TEST_F(CarListStat, TheDaysFileWithItsKeysAndTotals) {
  EXPECT_EQ(CarListStatFileName(), GetLogFolder("", "") + "StatCar 2025_03_07.sav");
  IncCarListStat(901, 1, 2, 3, 4, 5, 6);
  IncCarListStat(902, 10, 20, 30, 40, 50, 60);
  IncCarListStat(903, 100, 100, 100, 100, 100, 100);
  IncCarListStat(999, 100, 100, 100, 100, 100, 100);
  SaveCarListStat();
  const std::string text = test::ReadFile(CarListStatFileName());
  for (const char* line : {"[901]", "[902]", "[TOTALINFORMATION]", "CarGPSID=CAR1", "SMS  count IN=1\n",
                           "SMS  count OUT=2", "GPRS byte  IN=3", "GPRS byte  Out=4", "Connected=5",
                           "DisConnected=6", "SMS  count IN=11", "DisConnected=66"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("[903]"), std::string::npos) << "only vehicle units";
  EXPECT_EQ(Stored("902", "GPRS byte  Out"), 40);
  EXPECT_EQ(Stored("TOTALINFORMATION", "Connected"), 55);
  EXPECT_EQ(Stored("TOTALINFORMATION", "CarGPSID"), -1);
}

TEST_F(CarListStat, TheFirstCountAfterMidnightSavesTheDayBeforeIntoTheNewFile) {
  KrnSetManualClock(EncodeDateTime(2025, 3, 7, 23, 59, 59, 0));
  RefillCarListStat();
  IncCarListStat(901, 5, 0, 0, 0, 1, 0);
  IncCarListStat(902, 7, 0, 0, 0, 0, 0);
  KrnAdvanceClock(2000);
  ASSERT_EQ(CarListStatFileName(), GetLogFolder("", "") + "StatCar 2025_03_08.sav");
  std::filesystem::remove(CarListStatFileName());
  IncCarListStat(901, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(Stored("901", "SMS  count IN"), 5);
  EXPECT_EQ(Stored("901", "Connected"), 1);
  EXPECT_EQ(Stored("902", "SMS  count IN"), 7);
  const std::vector<TSMSGPRSInfo> list = CarListStatCopy();
  ASSERT_NE(Unit(list, 901), nullptr);
  EXPECT_EQ(+Unit(list, 901)->SMS_In, 1);
  EXPECT_EQ(+Unit(list, 901)->CONNECTED, 0);
  EXPECT_EQ(+Unit(list, 902)->SMS_In, 7) << "the other unit keeps the day before until its own count";
  IncCarListStat(902, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(+Unit(CarListStatCopy(), 902)->SMS_In, 1);
}

TEST_F(CarListStat, AReloadReadsTheFileAndTakesInNewUnits) {
  IncCarListStat(901, 3, 0, 0, 0, 0, 0);
  SaveCarListStat();
  AddUnit(904, 169, "CAR4");
  IncCarListStat(904, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(+Unit(CarListStatCopy(), 904), nullptr) << "not counted before the next reload";
  RefillCarListStat();
  const std::vector<TSMSGPRSInfo> list = CarListStatCopy();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(+Unit(list, 901)->SMS_In, 3);
  EXPECT_EQ(Unit(list, 901)->GetGPSID(), "CAR1");
  EXPECT_EQ(+Unit(list, 904)->SMS_In, 0);
  IncCarListStat(904, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(+Unit(CarListStatCopy(), 904)->SMS_In, 1);
}

TEST_F(CarListStat, ACountDuringAReloadWaitsAtMostSixSeconds) {
  ClearCarListStatLoaded();
  SaveCarListStat();
  EXPECT_FALSE(std::filesystem::exists(CarListStatFileName())) << "nothing is saved while not loaded";
  const auto start = std::chrono::steady_clock::now();
  IncCarListStat(901, 1, 0, 0, 0, 0, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5900));
  EXPECT_EQ(+Unit(CarListStatCopy(), 901)->SMS_In, 0) << "dropped";
  // A count that waits lands once the reload is done.
  ClearCarListStatLoaded();
  std::thread counter([] { IncCarListStat(901, 2, 0, 0, 0, 0, 0); });
  RefillCarListStat();
  counter.join();
  EXPECT_EQ(+Unit(CarListStatCopy(), 901)->SMS_In, 2);
}

TEST_F(CarListStat, ConcurrentCountsLoseNothing) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) IncCarListStat(901 + i % 2, 1, 0, 2, 0, 0, 0);
    });
  std::thread saver([] {
    for (int i = 0; i < 5; ++i) SaveCarListStat();
  });
  for (std::thread& t : threads) t.join();
  saver.join();
  const std::vector<TSMSGPRSInfo> list = CarListStatCopy();
  EXPECT_EQ(+Unit(list, 901)->SMS_In, 2000);
  EXPECT_EQ(+Unit(list, 902)->GPRS_In, 4000);
}

}  // namespace
}  // namespace qardoa::krn
