#include "kernel/custcache/time_zones_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "kernel/custcache/tests/cust_fixture.h"

namespace qardoa::krn {
namespace {

class TimeZonesCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::TestLogFolder(); }
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved = tz;
    SetServerZone("Asia/Yekaterinburg");  // UTC+5 all year
    cache = std::make_unique<TkrnTimeZonesCache>(kTimeZonesStartVol);
    ASSERT_TRUE(Zone(0, 0));
  }
  void TearDown() override {
    cache.reset();
    if (saved) setenv("TZ", saved->c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  static void SetServerZone(const char* Name) {
    setenv("TZ", Name, 1);
    tzset();
  }
  bool Zone(std::int32_t Id, std::int16_t Bias, std::int16_t DaylightBias = 0, std::int16_t StdMonth = 0,
            std::int16_t StdDay = 0, std::int16_t StdOcc = 0, TDateTime StdTime = 0, std::int16_t DlMonth = 0,
            std::int16_t DlDay = 0, std::int16_t DlOcc = 0, TDateTime DlTime = 0) {
    return cache->AddTimeZone(Id, "Пояс " + std::to_string(Id), Bias, 0, DaylightBias, StdMonth, StdDay, StdOcc,
                              StdTime, DlMonth, DlDay, DlOcc, DlTime, 1);
  }
  std::int32_t CurBias(std::int32_t Id) {
    std::int32_t bias = 0;
    EXPECT_TRUE(cache->GetCurBias_ById(Id, bias));
    return bias;
  }
  Tabc CalcAt(TDateTime When) {
    Tabc changed;
    EXPECT_TRUE(cache->CalcCurBias_At(changed, false, When));
    return changed;
  }

  std::optional<std::string> saved;
  std::unique_ptr<TkrnTimeZonesCache> cache;
};

TEST_F(TimeZonesCacheTest, TheServerBiasFollowsTheCLibraryWithTheWindowsSign) {
  EXPECT_EQ(KrnServerLocalBias(EncodeDate(2024, 7, 1)), -300);
  SetServerZone("Europe/Berlin");
  EXPECT_EQ(KrnServerLocalBias(EncodeDate(2024, 1, 10)), -60);
  EXPECT_EQ(KrnServerLocalBias(EncodeDate(2024, 7, 10)), -120);
  // 27.10.2024 02:30 happens twice in Berlin: it counts as standard time.
  EXPECT_EQ(KrnServerLocalBias(EncodeDate(2024, 10, 27) + EncodeTime(2, 30, 0, 0)), -60);
  SetServerZone("Asia/Kathmandu");
  EXPECT_EQ(CurBias(0), -345);
}

TEST_F(TimeZonesCacheTest, ChangedListHoldsTheServerZoneOnlyWhenItsOffsetChanged) {
  EXPECT_EQ(CalcAt(EncodeDate(2024, 1, 10)), (Tabc{0}));
  EXPECT_TRUE(CalcAt(EncodeDate(2024, 1, 10)).empty());
  SetServerZone("Europe/Berlin");
  EXPECT_EQ(CalcAt(EncodeDate(2024, 1, 10)), (Tabc{0}));
  EXPECT_EQ(CalcAt(EncodeDate(2024, 7, 10)), (Tabc{0}));
  EXPECT_TRUE(CalcAt(EncodeDate(2024, 7, 11)).empty());
}

TEST_F(TimeZonesCacheTest, NorthernRulesGiveDaylightBetweenTheirTransitions) {
  ASSERT_TRUE(Zone(7, 480, -60, 11, 0, 1, EncodeTime(2, 0, 0, 0), 3, 0, 2, EncodeTime(2, 0, 0, 0)));
  EXPECT_EQ(CalcAt(EncodeDate(2024, 7, 1)), (Tabc{0, 7}));
  EXPECT_EQ(CurBias(7), 420);
  TKrnTimeZoneTableRec z;
  ASSERT_TRUE(cache->GetZone(7, z));
  EXPECT_EQ(TDateTime{z.NEXT_START_MOVE}, EncodeDate(2024, 11, 3) + EncodeTime(2, 0, 0, 0));
  EXPECT_EQ(TDateTime{z.NEXT_DAYLIGHT_MOVE}, EncodeDate(2024, 3, 10) + EncodeTime(2, 0, 0, 0));
  EXPECT_EQ(CalcAt(EncodeDate(2024, 12, 1)), (Tabc{7}));
  EXPECT_EQ(CurBias(7), 480);
}

TEST_F(TimeZonesCacheTest, SouthernRulesGiveDaylightAcrossTheNewYear) {
  ASSERT_TRUE(Zone(8, -600, -60, 4, 0, 1, EncodeTime(3, 0, 0, 0), 10, 0, 1, EncodeTime(2, 0, 0, 0)));
  CalcAt(EncodeDate(2024, 1, 15));
  EXPECT_EQ(CurBias(8), -660);
  CalcAt(EncodeDate(2024, 7, 15));
  EXPECT_EQ(CurBias(8), -600);
  CalcAt(EncodeDate(2024, 12, 15));
  EXPECT_EQ(CurBias(8), -660);
}

TEST_F(TimeZonesCacheTest, OccurrenceFiveIsTheLastWeekdayOfTheMonth) {
  // February 2024 has four Sundays, March five.
  ASSERT_TRUE(Zone(9, 0, -60, 2, 0, 5, 0, 3, 0, 5, 0));
  CalcAt(EncodeDate(2024, 6, 1));
  TKrnTimeZoneTableRec z;
  ASSERT_TRUE(cache->GetZone(9, z));
  EXPECT_EQ(TDateTime{z.NEXT_START_MOVE}, EncodeDate(2024, 2, 25));
  EXPECT_EQ(TDateTime{z.NEXT_DAYLIGHT_MOVE}, EncodeDate(2024, 3, 31));
}

TEST_F(TimeZonesCacheTest, ZonesWithoutRulesOrWithBadRulesKeepTheirBias) {
  ASSERT_TRUE(Zone(3, -180, -60, 0, 0, 1, 0, 3, 0, 1, 0));
  ASSERT_TRUE(Zone(4, -240, -60, 13, 0, 1, 0, 3, 0, 1, 0));
  ASSERT_TRUE(Zone(5, -120, -60, 10, 7, 1, 0, 3, 0, 1, 0));
  ASSERT_TRUE(Zone(6, 60, -60, 10, 0, 1, 0, 3, 0, 1, 0));
  CalcAt(EncodeDate(2024, 7, 1));
  EXPECT_EQ(CurBias(3), -180);
  EXPECT_EQ(CurBias(4), -240);
  EXPECT_EQ(CurBias(5), -120);
  EXPECT_EQ(CurBias(6), 0);
  EXPECT_NE(testing::ErrorLog().find("Часовой пояс 4 пропущен"), std::string::npos);
}

TEST_F(TimeZonesCacheTest, ReplacingKeepsTheCountAndGrowthFollowsTheStep) {
  ASSERT_TRUE(Zone(3, -180));
  ASSERT_TRUE(Zone(3, -240));
  EXPECT_EQ(cache->Count(), 2);
  EXPECT_EQ(CurBias(3), -240);
  for (std::int32_t id = 4; id < 129; ++id) ASSERT_TRUE(Zone(id, 0));
  EXPECT_EQ(cache->Count(), 127);
  EXPECT_EQ(cache->Capacity(), 128);
  ASSERT_TRUE(Zone(200, 0));
  EXPECT_EQ(cache->Capacity(), 384);
  EXPECT_TRUE(cache->DelTimeZone(200));
  EXPECT_FALSE(cache->DelTimeZone(200));
  std::int32_t bias = 5;
  EXPECT_FALSE(cache->GetCurBias_ById(200, bias));
  EXPECT_EQ(bias, 0);
}

TEST_F(TimeZonesCacheTest, FormattingConvertsToTheZoneWithItsSuffix) {
  ASSERT_TRUE(Zone(1, -180));
  ASSERT_TRUE(Zone(2, -300));
  ASSERT_TRUE(Zone(3, 0));
  ASSERT_TRUE(Zone(4, -345));
  ASSERT_TRUE(Zone(5, 90));
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0);
  const struct {
    std::int32_t id;
    const char* text;
  } cases[] = {
      {1, "05.03.24 12:07 (UTC+03:00)"}, {2, "05.03.24 14:07"},  {3, "05.03.24 09:07 (UTC)"},
      {4, "05.03.24 14:52 (UTC+05:45)"}, {5, "05.03.24 07:37 (UTC-01:30)"},
      {0, "05.03.24 14:07"},             {77, "05.03.24 14:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(cache->Get_FormatDT_By_IdTimeZone(c.id, dt), c.text) << c.id;
}

}  // namespace
}  // namespace qardoa::krn
