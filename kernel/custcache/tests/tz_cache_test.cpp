#include "kernel/custcache/tz_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kernel/custcache/tests/cust_fixture.h"
#include "kernel/globals/global_params.h"

namespace qardoa::krn {
namespace {

constexpr std::int16_t kMondayBit = 0x20;

TKrnTzRec Interval(std::int32_t Tz, std::int32_t Num, int StH, int StM, int EndH, int EndM, std::int16_t Days,
                   std::int16_t Holiday1 = 0) {
  TKrnTzRec r;
  r.ID_TZ = Tz;
  r.NUM = Num;
  r.STHOUR = static_cast<std::int16_t>(StH);
  r.STMINUTE = static_cast<std::int16_t>(StM);
  r.ENDHOUR = static_cast<std::int16_t>(EndH);
  r.ENDMINUTE = static_cast<std::int16_t>(EndM);
  r.WEEKDAYS = Days;
  r.HOLIDAY1 = Holiday1;
  return r;
}

class TzCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::TestLogFolder(); }
  void SetUp() override {
    NeverTimeId = 901;
    AlwaysTimeId = 902;
    AccEveryWhereId = 77;
    InitKrnTzCache(4);
    tz = krnTzCache.load();
  }
  void TearDown() override { DisposeKrnTzCache(); }
  void Add(TKrnTzRec r) { ASSERT_TRUE(tz->AddTZInterval(r)); }

  const TDateTime monday = EncodeDate(2024, 3, 4);
  const TDateTime tuesday = EncodeDate(2024, 3, 5);
  TkrnTzCache* tz = nullptr;
};

TEST_F(TzCacheTest, AMomentIsInsideUpToTheLastMillisecondOfTheEndMinute) {
  Add(Interval(5, 1, 8, 0, 17, 0, kMondayBit));
  Add(Interval(6, 1, 20, 0, 23, 59, kMondayBit));
  const struct {
    TDateTime when;
    std::int32_t zone;
    bool inside;
  } cases[] = {
      {monday + EncodeTime(16, 59, 30, 0), 5, true},  {monday + EncodeTime(17, 0, 0, 0), 5, false},
      {monday + EncodeTime(8, 0, 0, 0), 5, true},     {monday + EncodeTime(7, 59, 59, 0), 5, false},
      {tuesday + EncodeTime(10, 0, 0, 0), 5, false},  {monday + EncodeTime(23, 59, 59, 0), 6, true},
      {monday + EncodeTime(10, 0, 0, 0), 901, false}, {monday + EncodeTime(10, 0, 0, 0), 902, true},
      {monday + EncodeTime(10, 0, 0, 0), 7, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tz->IsInTimeZone(c.when, c.zone), c.inside) << c.zone << " at " << FormatDT("dd.mm hh:nn:ss", c.when);
  }
}

TEST_F(TzCacheTest, AFirstKindHolidayAppliesItsIntervals) {
  Add(Interval(5, 1, 8, 0, 12, 0, 0, 1));
  Add(Interval(5, 2, 13, 0, 14, 0, kMondayBit, 0));
  EXPECT_FALSE(tz->IsInTimeZone(monday + EncodeTime(9, 0, 0, 0), 5));
  ASSERT_GE(tz->UpdateHoliday(1, monday, 0), 0);
  EXPECT_TRUE(tz->IsInTimeZone(monday + EncodeTime(9, 0, 0, 0), 5));
  EXPECT_TRUE(tz->IsInTimeZone(monday + EncodeTime(13, 30, 0, 0), 5));
  TTimeIntervalList list;
  ASSERT_EQ(tz->Get_TzInervalsListByDate(5, monday + 0.5, list), 2);
  EXPECT_EQ(list[0].i_StatusHoliday, 1);
  EXPECT_TRUE(list[0].i_IsHoliday1);
  EXPECT_TRUE(list[1].i_IsMonday);
  EXPECT_FALSE(list[1].i_IsTuesday);
}

TEST_F(TzCacheTest, IntervalsAreReplacedByTheirKeyAndDumpedInKeyOrder) {
  Add(Interval(9, 2, 1, 0, 2, 0, 1));
  Add(Interval(3, 1, 1, 0, 2, 0, 1));
  Add(Interval(9, 1, 1, 0, 2, 0, 1));
  Add(Interval(9, 2, 5, 0, 6, 0, 1));
  EXPECT_EQ(tz->TzIdxCount(), 3);
  EXPECT_EQ(tz->Get_TzInterval(9, 2).STHOUR, 5);
  EXPECT_EQ(tz->Get_TzInterval(9, 7).ID_TZ, 0);
  EXPECT_EQ(tz->Get_TzIntsNums(9), (Tabc{1, 2}));
  TKrnMemoryStream ms;
  ASSERT_TRUE(tz->Get_AllTzInMS(ms));
  ASSERT_EQ(ms.Bytes.size(), 3u * 22u);
  const std::int32_t expected[][2] = {{3, 1}, {9, 1}, {9, 2}};
  for (std::size_t i = 0; i < 3; ++i) {
    std::int32_t id = 0;
    std::int32_t num = 0;
    std::memcpy(&id, ms.Bytes.data() + i * 22, 4);
    std::memcpy(&num, ms.Bytes.data() + i * 22 + 4, 4);
    EXPECT_EQ(id, expected[i][0]);
    EXPECT_EQ(num, expected[i][1]);
  }
  EXPECT_TRUE(tz->DelTZ(9));
  EXPECT_FALSE(tz->DelTZ(9));
  EXPECT_EQ(tz->TzIdxCount(), 1);
}

TEST_F(TzCacheTest, AnEmptyDumpWritesNothing) {
  TKrnMemoryStream ms;
  EXPECT_TRUE(tz->Get_AllTzInMS(ms));
  EXPECT_TRUE(ms.Bytes.empty());
}

TEST_F(TzCacheTest, ClearEmptiesTheIntervalsOnly) {
  Add(Interval(3, 1, 1, 0, 2, 0, 1));
  ASSERT_TRUE(tz->UpdateAccZone(4, 40));
  EXPECT_EQ(tz->Clear(), 1);
  EXPECT_EQ(tz->TzIdxCount(), 0);
  EXPECT_EQ(tz->GetAccZone(40), 4);
  Add(Interval(3, 1, 1, 0, 2, 0, 1));
  EXPECT_EQ(tz->TzIdxCount(), 1);
}

TEST_F(TzCacheTest, TheZoneTableRefusesThe4096thBinding) {
  for (std::int32_t i = 0; i < 4095; ++i) ASSERT_TRUE(tz->UpdateAccZone(i / 10, i));
  EXPECT_FALSE(tz->UpdateAccZone(9999, 1));
  EXPECT_EQ(tz->AZCount(), 4095);
  EXPECT_NE(testing::ErrorLog().find("Таблица зон доступа заполнена!"), std::string::npos);
}

TEST_F(TzCacheTest, ZonesAndTheirReaders) {
  ASSERT_TRUE(tz->UpdateAccZone(4, 2));
  ASSERT_TRUE(tz->UpdateAccZone(4, 1));
  ASSERT_TRUE(tz->UpdateAccZone(3, 2));
  Tabc readers;
  EXPECT_EQ(tz->GetAZReaders(4, readers), 2);
  EXPECT_EQ(readers, (Tabc{1, 2}));
  EXPECT_EQ(tz->GetAccZones(2), (Tabc{3, 4}));
  EXPECT_EQ(tz->GetAccZone(2), 3);
  EXPECT_EQ(tz->GetAccZone(9), -1);
  EXPECT_TRUE(tz->DeleteAccZone(4, -1));
  EXPECT_EQ(tz->GetAZReaders(4, readers), 0);
  EXPECT_EQ(tz->GetAccZones(2), (Tabc{3}));
  EXPECT_EQ(tz->AZCount(), 1);
}

TEST_F(TzCacheTest, LevelsListTheirZonesAndSchedules) {
  ASSERT_GE(tz->UpdateAccLevel(1, 9, 7), 0);
  ASSERT_GE(tz->UpdateAccLevel(1, 5, 7), 0);
  ASSERT_GE(tz->UpdateAccLevel(1, 77, 8), 0);
  ASSERT_GE(tz->UpdateAccLevel(2, 5, 7), 0);
  Tabc ids;
  EXPECT_EQ(tz->GetAccZonesByAccLevel(1, ids), 3);
  EXPECT_EQ(ids, (Tabc{5, 9, 77}));
  EXPECT_EQ(tz->GetAccLevelsByAccZone(5, ids), 2);
  EXPECT_EQ(ids, (Tabc{1, 2}));
  std::vector<TAzTzPair> pairs;
  ASSERT_TRUE(tz->GetAccLevelByIdAndAzId(1, 9, pairs, false));
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].IdAz, 9);
  EXPECT_EQ(pairs[0].IdTz, 7);
  pairs.clear();
  ASSERT_TRUE(tz->GetAccLevelByIdAndAzId(1, 3, pairs, true));
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].IdAz, 77);
  EXPECT_TRUE(tz->DeleteAccLevel(1));
  EXPECT_EQ(tz->GetAccZonesByAccLevel(1, ids), 0);
  EXPECT_EQ(tz->GetAccLevelsByAccZone(5, ids), 1);
  EXPECT_EQ(tz->ALCount(), 1);
}

TEST_F(TzCacheTest, HolidaysAreKeyedByTheirExactDate) {
  ASSERT_GE(tz->UpdateHoliday(1, monday, 0), 0);
  ASSERT_GE(tz->UpdateHoliday(2, monday, 1), 0);
  ASSERT_GE(tz->UpdateHoliday(3, tuesday, 0), 0);
  EXPECT_EQ(tz->HolidaysCount(), 2);
  std::int16_t type = -1;
  ASSERT_TRUE(tz->GetHolidayByDT(monday, type));
  EXPECT_EQ(type, 1);
  EXPECT_FALSE(tz->GetHolidayByDT(monday + 0.25, type));
  EXPECT_EQ(tz->GetAllHoliday(tuesday).size(), 1u);
  EXPECT_TRUE(tz->DeleteHoliday(2));
  EXPECT_FALSE(tz->DeleteHoliday(2));
  EXPECT_FALSE(tz->GetHolidayByDT(monday, type));
}

TEST_F(TzCacheTest, AnIntervalToMidnightGoesBeforeItsNextDay) {
  Add(Interval(5, 1, 0, 0, 6, 0, 0x10));             // Tuesday
  Add(Interval(5, 2, 22, 0, 23, 59, kMondayBit));    // Monday to midnight
  TTimeIntervalList list;
  ASSERT_TRUE(tz->GetTimeIntervalList(monday, 5, list));
  EXPECT_TRUE(list[0].i_IsMonday);
  EXPECT_TRUE(list[1].i_IsTuesday);
}

}  // namespace
}  // namespace qardoa::krn
