#include "kernel/dbops/time_zone_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/dbops/rez_time_engine.h"
#include "kernel/dbops/tests/dbops_time_fixture.h"
#include "kernel/dbops/time_intervals.h"

namespace qardoa::krn {
namespace {

using testing::Dec;
using testing::kAlwaysTz;
using testing::kMonday;
using testing::kNeverTz;
using testing::kSunday;
using testing::kTuesday;
using testing::Node;

constexpr std::int32_t kTz = 50;

class TimeZoneChecks : public testing::TimeFixture {};

// An interval running to midnight comes before the interval continuing it the next day;
// Monday after Sunday is not such a pair.
TEST_F(TimeZoneChecks, IntervalListPutsTheDayRunningToMidnightFirst) {
  Interval(kTz, 1, 0, 0, 6, 0, kTuesday);
  Interval(kTz, 2, 18, 0, 23, 59, kMonday);
  Interval(51, 1, 8, 0, 12, 0, kMonday);
  Interval(51, 2, 18, 0, 23, 59, kSunday);
  TTimeIntervalList list;
  ASSERT_TRUE(xGetTimeIntervalList(dm, Dec(15, 3, 0), kTz, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].i_IsMonday);
  EXPECT_TRUE(list[1].i_IsTuesday);
  ASSERT_TRUE(xGetTimeIntervalList(dm, Dec(14, 3, 0), 51, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].i_IsMonday);
  EXPECT_FALSE(xGetTimeIntervalList(dm, Dec(14, 3, 0), 77, list));
  EXPECT_TRUE(list.empty());

  DisposeKrnTzCache();
  list.resize(1);
  EXPECT_FALSE(xGetTimeIntervalList(dm, Dec(14, 3, 0), kTz, list));
  EXPECT_TRUE(list.empty());
  InitKrnTzCache(4);
}

TEST_F(TimeZoneChecks, CardPositionLeavesTheOutValuesOfAnUnnumberedCard) {
  Card(90, [](TKrnCustRec& c) {
    c.CustNum = 1200;
    c.ZoneId = 7;
    c.CustZoneNum = 3;
    c.ObjId = 300;
  });
  Card(91, [](TKrnCustRec& c) { c.ObjId = 301; });
  std::int32_t num = -5, zone = -6, zoneNum = -7;
  EXPECT_EQ(xGetOPidCardNumZoneIdByCardIdFromDB(dm, 91, num, zone, zoneNum), -1);
  EXPECT_EQ(xGetOPidCardNumZoneIdByCardIdFromDB(dm, 92, num, zone, zoneNum), -1);
  EXPECT_EQ(std::vector<std::int32_t>({num, zone, zoneNum}), std::vector<std::int32_t>({-5, -6, -7}));
  EXPECT_EQ(xGetOPidCardNumZoneIdByCardIdFromDB(dm, 90, num, zone, zoneNum), 300);
  EXPECT_EQ(std::vector<std::int32_t>({num, zone, zoneNum}), std::vector<std::int32_t>({1200, 7, 3}));

  std::int32_t cardZone = -9;
  EXPECT_EQ(xGetCardNumByCardId(dm, 0, cardZone), -1);
  EXPECT_EQ(cardZone, -9);
  EXPECT_EQ(xGetCardNumByCardId(dm, 90, cardZone), 1200);
  EXPECT_EQ(cardZone, 3);
  num = -5;
  EXPECT_EQ(xGetOPidCardNumZoneIdByCardId(dm, 90, num, zone, zoneNum), -1);
  EXPECT_EQ(num, 1200);
}

// A holiday reads its holiday flag whatever the weekday; a third kind reads nothing.
TEST_F(TimeZoneChecks, DayOfAnInterval) {
  TTimeInterval sundayAndSecondHoliday{};
  sundayAndSecondHoliday.i_IsSunday = true;
  sundayAndSecondHoliday.i_IsHoliday2 = true;
  struct TCase {
    TDateTime Day;
    std::int32_t Holiday;
    bool Ours;
  } const cases[] = {{Dec(13, 9, 0), 0, true},  {Dec(14, 9, 0), 0, false}, {Dec(14, 9, 0), 2, true},
                     {Dec(13, 9, 0), 1, false}, {Dec(13, 9, 0), 3, false}};
  for (const TCase& c : cases) {
    TTimeInterval i = sundayAndSecondHoliday;
    i.i_StatusHoliday = c.Holiday;
    EXPECT_EQ(xIsOurInterval(dm, c.Day, i), c.Ours) << FormatDT("dd.mm", c.Day) << " holiday " << c.Holiday;
  }
}

struct TMomentCase {
  const char* What;
  std::int32_t Tz;
  TDateTime Moment;
  bool Outside;
};

TEST_F(TimeZoneChecks, MomentOutsideTheRegimeTime) {
  Interval(kTz, 1, 8, 0, 12, 0);
  Interval(51, 1, 0, 0, 23, 59);
  Interval(52, 1, 20, 0, 8, 0);  // ends before it starts: never inside
  Interval(53, 1, 8, 0, 12, 0, kTuesday);
  const TMomentCase cases[] = {
      {"inside, seconds cut", kTz, Dec(14, 11, 59, 40), false},
      {"at the end", kTz, Dec(14, 12, 0, 0), true},
      {"before the start", kTz, Dec(14, 7, 59, 59), true},
      {"an end of 23:59 covers the last minute", 51, Dec(14, 23, 59, 59), false},
      {"an interval ending before it starts", 52, Dec(14, 21, 0), true},
      {"an interval of another weekday", 53, Dec(14, 9, 0), true},
      {"the same interval on its weekday", 53, Dec(15, 9, 0), false},
      {"a zone without intervals", 77, Dec(14, 9, 0), false},
      {"no zone", 0, Dec(14, 9, 0), false},
      {"always", kAlwaysTz, Dec(14, 9, 0), false},
  };
  for (const TMomentCase& c : cases) EXPECT_EQ(xCheckTimeZone(dm, c.Tz, true, c.Moment), c.Outside) << c.What;
  EXPECT_TRUE(xCheckTimeZone(dm, kNeverTz, true, Dec(14, 9, 0)));
  EXPECT_FALSE(xCheckTimeZone(dm, kNeverTz, false, Dec(14, 9, 0)));
}

struct TArmCase {
  const char* What;
  std::int32_t Tz;
  TDateTime Moment;
  std::int32_t Delta;
  bool Refused;
};

TEST_F(TimeZoneChecks, ArmingOutsideTheRegimeTimeLooksAheadByTheDelta) {
  Interval(kTz, 1, 8, 0, 20, 0);
  Interval(51, 1, 0, 0, 6, 0, kTuesday);
  const TArmCase cases[] = {
      {"five minutes before, ten allowed", kTz, Dec(14, 7, 55), 10, false},
      {"five minutes before, four allowed", kTz, Dec(14, 7, 55), 4, true},
      {"inside", kTz, Dec(14, 9, 0), 0, false},
      {"after the end", kTz, Dec(14, 21, 0), 60, true},
      {"across midnight the next day's interval counts", 51, Dec(14, 23, 55), 10, false},
      {"across midnight, too short a look", 51, Dec(14, 23, 55), 4, true},
      {"a zone without intervals", 77, Dec(14, 9, 0), 10, false},
      {"always", kAlwaysTz, Dec(14, 9, 0), 0, false},
      {"never", kNeverTz, Dec(14, 9, 0), 600, true},
  };
  for (const TArmCase& c : cases) EXPECT_EQ(xCheckTimeZoneForArmNoTz(dm, c.Tz, c.Delta, c.Moment), c.Refused) << c.What;
}

struct TGenCase {
  const char* What;
  std::int32_t Tz;
  std::int32_t Type;
  TDateTime Event;
  TDateTime Now;
  bool Due;
};

// Regime time 08:00-20:00 and 15 minutes of grace.
TEST_F(TimeZoneChecks, ScheduleAlarmIsDueAfterTheGraceTime) {
  Interval(kTz, 1, 8, 0, 20, 0);
  const TGenCase cases[] = {
      {"disarmed before the interval, 10 min into it", kTz, 0, Dec(14, 7, 0), Dec(14, 8, 10), false},
      {"disarmed before the interval, a minute before due", kTz, 0, Dec(14, 7, 0), Dec(14, 8, 14), false},
      {"disarmed before the interval, due", kTz, 0, Dec(14, 7, 0), Dec(14, 8, 15), true},
      {"disarmed inside it, counted from the event", kTz, 0, Dec(14, 9, 0), Dec(14, 9, 15), true},
      {"disarmed, now outside the regime time", kTz, 0, Dec(14, 7, 0), Dec(14, 21, 0), false},
      {"armed in the morning, counted from the end", kTz, 1, Dec(14, 7, 0), Dec(14, 20, 14), false},
      {"armed in the morning, due", kTz, 1, Dec(14, 7, 0), Dec(14, 20, 15), true},
      {"armed after it, a minute before due", kTz, 1, Dec(14, 21, 0), Dec(14, 21, 14), false},
      {"armed after it, due", kTz, 1, Dec(14, 21, 0), Dec(14, 21, 15), true},
      {"armed, now inside", kTz, 1, Dec(14, 7, 0), Dec(14, 9, 0), false},
      {"no zone", 0, 0, Dec(14, 7, 0), Dec(14, 9, 0), false},
      {"never, disarmed", kNeverTz, 0, Dec(14, 7, 0), Dec(14, 9, 0), false},
      {"never, armed", kNeverTz, 1, Dec(14, 7, 0), Dec(14, 7, 15), true},
      {"always, armed", kAlwaysTz, 1, Dec(14, 7, 0), Dec(14, 9, 0), false},
      {"always, disarmed, short", kAlwaysTz, 0, Dec(14, 7, 0), Dec(14, 7, 14, 59), false},
      {"always, disarmed", kAlwaysTz, 0, Dec(14, 7, 0), Dec(14, 7, 15), true},
      {"a zone without intervals", 77, 0, Dec(14, 7, 0), Dec(14, 9, 0), false},
  };
  for (const TGenCase& c : cases)
    EXPECT_EQ(xCheckTimeZoneForGenAlarm(dm, c.Event, c.Now, c.Tz, c.Type, 15), c.Due) << c.What;
}

class ReserveTime : public testing::TimeFixture {
 protected:
  void SetUp() override {
    TimeFixture::SetUp();
    AddAll({Node(300).Type(157).Sub(5).Flags(1), Node(301).Par(300).Type(162).Sub(1).Cust(90).Flags(1),
            Node(302).Par(300).Type(162).Sub(1).Cust(91).Flags(1), Node(303).Par(300).Cust(90).Flags(1)});
    Card(90, [](TKrnCustRec& c) { c.CustTZId = kTz; });
    Card(91, [](TKrnCustRec& c) { c.CustTZId = kAlwaysTz; });
  }

  struct TOutcome {
    bool Result;
    std::int32_t Action;
    TDateTime Dt;
  };
  TOutcome Check(std::int32_t Loop, std::uint8_t Kind, TDateTime Now) {
    KrnSetManualClock(Now);
    std::uint8_t action = 0;
    TDateTime dt = 1;
    const bool result = xCheckArmedInOutRezTime(dm, Loop, Kind, action, dt);
    return {result, action, dt};
  }
  static void ExpectAt(const TOutcome& O, std::int32_t Action, TDateTime Dt, const char* What) {
    EXPECT_TRUE(O.Result) << What;
    EXPECT_EQ(O.Action, Action) << What;
    EXPECT_EQ(MilliSecondsBetween(Dt, O.Dt), 0) << What << " " << FormatDT("dd.mm.yyyy hh:nn:ss.zzz", O.Dt);
  }
};

TEST_F(ReserveTime, TouchingIntervalsAreOnePeriod) {
  Interval(kTz, 1, 8, 0, 12, 0);
  Interval(kTz, 2, 12, 0, 18, 0);
  ExpectAt(Check(301, 1, Dec(14, 10, 0)), 1, Dec(14, 18, 0), "inside: the end of the joined period");
  ExpectAt(Check(301, 0, Dec(14, 10, 0)), 0, Dec(14, 8, 0), "inside: its start");
  ExpectAt(Check(301, 0, Dec(14, 7, 0)), 0, Dec(14, 8, 0), "before: the next start");
  ExpectAt(Check(301, 1, Dec(14, 7, 0)), 1, Dec(14, 18, 0), "before: the next end");
  ExpectAt(Check(301, 2, Dec(14, 13, 0)), 2, Dec(14, 13, 0), "inside, now");
  ExpectAt(Check(301, 2, Dec(14, 19, 0)), 3, Dec(14, 19, 0), "outside, now");
  ExpectAt(Check(301, 0, Dec(14, 19, 0)), 4, Dec(15, 0, 0), "nothing left, tomorrow starts later");
  ExpectAt(Check(301, 1, Dec(14, 19, 0)), 5, Dec(15, 0, 0), "nothing left");
}

TEST_F(ReserveTime, APeriodRunningIntoTomorrowWaitsForMidnight) {
  Interval(kTz, 1, 0, 0, 6, 0);
  Interval(kTz, 2, 20, 0, 23, 59);
  ExpectAt(Check(301, 1, Dec(14, 21, 0)), 5, Dec(15, 0, 0), "inside the last period of the day");
  ExpectAt(Check(301, 1, Dec(14, 3, 0)), 1, Dec(14, 6, 0), "inside the first");
  ExpectAt(Check(301, 0, Dec(14, 23, 59, 59, 999)), 0, Dec(14, 20, 0), "inside the last");
}

TEST_F(ReserveTime, KindsAndObjectsWithoutAnAnswer) {
  Interval(kTz, 1, 0, 0, 6, 0);
  Interval(kTz, 2, 8, 0, 12, 0);
  ExpectAt(Check(301, 0, Dec(14, 19, 0)), 0, Dec(15, 0, 0), "nothing left, tomorrow starts at midnight");
  ExpectAt(Check(302, 2, Dec(14, 19, 0)), 9, 0, "an always card");
  for (const auto& [loop, kind] : std::vector<std::pair<std::int32_t, std::uint8_t>>{
           {301, 3}, {302, 0}, {302, 1}, {303, 0}, {999, 0}}) {
    const TOutcome o = Check(loop, kind, Dec(14, 10, 0));
    EXPECT_FALSE(o.Result) << loop << "/" << int{kind};
    EXPECT_EQ(o.Action, 255);
    EXPECT_EQ(o.Dt, 0);
  }
}

TEST_F(ReserveTime, AChangedTimeZoneReplansOnlyItsCards) {
  std::vector<std::string> sql;
  cache->krnArmedOutRezTime_UpdateRec(301, 90, 1, sql, Dec(14, 18, 0));
  cache->krnArmedOutRezTime_UpdateRec(302, 91, 1, sql, Dec(14, 18, 0));
  TakePendingCalls();
  xCheckTzForArmedInOutRezTime(dm, {kTz, 60}, 6);
  const auto calls = TakePendingCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Name, "xSetFlagArmedInOutRezTimeEx");
  EXPECT_EQ(calls[0].Args, (std::vector<std::int64_t>{-1, 90, 6, 0, 0}));
  xCheckTzForArmedInOutRezTime(dm, {}, 6);
  EXPECT_TRUE(TakePendingCalls().empty());
}

}  // namespace
}  // namespace qardoa::krn
