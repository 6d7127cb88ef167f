#include "kernel/types/schedule_calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qardoa::krn {
namespace {

TDateTime Day(int Year, int Month, int DayOfMonth) { return EncodeDate(Year, Month, DayOfMonth); }

TEST(ScheduleCalendar, CalendarKinds) {
  for (std::uint8_t kind = 0; kind <= 9; ++kind)
    EXPECT_EQ(KrnIsCalendarSchedule(kind), kind >= 1 && kind <= 4) << int(kind);
}

TEST(ScheduleCalendar, UnpackPeriodInfo) {
  TPeriodInfoRec info{7, mfPlusWeek, 99};
  EXPECT_EQ(KrnUnpackPeriodInfo(0x00030B1F, schManual, info), 0);
  EXPECT_EQ(info.value, 7);

  EXPECT_EQ(KrnUnpackPeriodInfo(0x00030B1F, schAnnually, info), 1);
  EXPECT_EQ(info.value, 0x1F);
  EXPECT_EQ(info.typeModif, mfWeekMonth);
  EXPECT_EQ(info.valueModif, 3);

  info = {7, mfPlusWeek, 99};
  EXPECT_EQ(KrnUnpackPeriodInfo(0x00050C20, schDaily, info), -2);
  EXPECT_EQ(info.value, 0x20);
  EXPECT_EQ(info.typeModif, mfPlusWeek);
  EXPECT_EQ(info.valueModif, 99);

  EXPECT_EQ(KrnUnpackPeriodInfo(static_cast<std::int32_t>(0xFFFF0102u), schWeekly, info), 1);
  EXPECT_EQ(info.valueModif, 0xFFFF);
}

TEST(ScheduleCalendar, DaysCountedFromTheMonthsEnd) {
  const TDateTime leapFebruary = Day(2024, 2, 10);
  EXPECT_EQ(KrnResolveMonthDay(32, leapFebruary), 29);
  EXPECT_EQ(KrnResolveMonthDay(33, leapFebruary), 28);
  EXPECT_EQ(KrnResolveMonthDay(31, leapFebruary), 31);
  EXPECT_EQ(KrnResolveMonthDay(32, Day(2025, 2, 1)), 28);
  EXPECT_EQ(KrnResolveMonthDay(32, Day(2025, 12, 31) + 0.75), 31);
  EXPECT_EQ(KrnResolveMonthDay(60, leapFebruary), 1);
  EXPECT_EQ(KrnResolveMonthDay(61, leapFebruary), 0);
  EXPECT_EQ(KrnResolveMonthDay(255, leapFebruary), 0);
}

TEST(ScheduleCalendar, NextWeekday) {
  const TDateTime wednesday = Day(2025, 1, 15) + 0.5;
  TDateTime result = 0;
  EXPECT_EQ(KrnNextWeekday(3, result, wednesday), 1);
  EXPECT_EQ(result, wednesday);
  EXPECT_EQ(KrnNextWeekday(5, result, wednesday), 1);
  EXPECT_EQ(result, Day(2025, 1, 17) + 0.5);
  EXPECT_EQ(KrnNextWeekday(1, result, wednesday), 1);
  EXPECT_EQ(result, Day(2025, 1, 20) + 0.5);
  EXPECT_EQ(KrnNextWeekday(7, result, Day(2025, 1, 19)), 1);
  EXPECT_EQ(result, Day(2025, 1, 19));

  result = 1;
  EXPECT_EQ(KrnNextWeekday(0, result, wednesday), -2);
  EXPECT_EQ(KrnNextWeekday(8, result, wednesday), -2);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(KrnNextWeekday(1, result, std::numeric_limits<double>::quiet_NaN()), -1);
  EXPECT_EQ(KrnNextWeekday(7, result, Day(9999, 12, 31)), -1);
}

TEST(ScheduleCalendar, WeekdayOrdinalInMonth) {
  const TDateTime firstMonday = Day(2025, 9, 1);
  EXPECT_EQ(KrnWeekdayOrdinalInMonth(1, firstMonday), 1);
  EXPECT_EQ(KrnWeekdayOrdinalInMonth(2, firstMonday), -2);
  EXPECT_EQ(KrnWeekdayOrdinalInMonth(1, Day(2025, 9, 29) + 0.9), 5);
  EXPECT_EQ(KrnWeekdayOrdinalInMonth(3, Day(2025, 1, 15)), 3);
  EXPECT_EQ(KrnWeekdayOrdinalInMonth(3, std::numeric_limits<double>::infinity()), -1);
}

TEST(ScheduleCalendar, MonthStartForDay) {
  TDateTime result = 0;
  EXPECT_EQ(KrnMonthStartForDay(5, result, Day(2024, 12, 31)), 1);
  EXPECT_EQ(result, Day(2025, 1, 1));
  EXPECT_EQ(KrnMonthStartForDay(20, result, Day(2025, 3, 20) + 0.3), 1);
  EXPECT_EQ(result, Day(2025, 3, 1));
  EXPECT_EQ(KrnMonthStartForDay(19, result, Day(2025, 3, 20)), 1);
  EXPECT_EQ(result, Day(2025, 4, 1));
  EXPECT_EQ(KrnMonthStartForDay(1, result, Day(9999, 12, 31)), -1);
}

struct TPeriodCase {
  TDateTime Start;
  TDateTime Finish;
  TDateTime Date;
  std::int32_t Result;
  TDateTime OutStart;
  TDateTime OutFinish;
};

TEST(ScheduleCalendar, DateInPeriod) {
  const TDateTime winterStart = Day(1904, 12, 1);
  const TDateTime winterEnd = Day(1904, 1, 31);
  const TPeriodCase cases[] = {
      // A winter period wraps over the new year.
      {winterStart, winterEnd, Day(2025, 1, 15), 1, Day(2024, 12, 1), Day(2025, 1, 31)},
      {winterStart, winterEnd, Day(2025, 12, 15), 1, Day(2025, 12, 1), Day(2026, 1, 31)},
      {winterStart, winterEnd, Day(2025, 2, 15), 0, -1, -1},
      // Within one year; 29 February begins on 1 March in a common year.
      {Day(1904, 2, 29), Day(1904, 3, 10), Day(2025, 2, 28), 0, -1, -1},
      {Day(1904, 2, 29), Day(1904, 3, 10), Day(2025, 3, 1), 1, Day(2025, 3, 1), Day(2025, 3, 10)},
      {Day(1904, 2, 29), Day(1904, 3, 10), Day(2024, 2, 29), 1, Day(2024, 2, 29),
       Day(2024, 3, 10)},
      // An end of 29 February is the month's last day.
      {Day(1904, 2, 1), Day(1904, 2, 29), Day(2025, 2, 28), 1, Day(2025, 2, 1), Day(2025, 2, 28)},
      // Open and real bounds come back as given.
      {0, 0, Day(2025, 5, 5), 1, 0, 0},
      {0, Day(2025, 6, 1), Day(2025, 5, 5), 1, 0, Day(2025, 6, 1)},
      {0, Day(2025, 6, 1), Day(2025, 6, 2), 0, -1, -1},
      {Day(2025, 6, 1), 0, Day(2025, 6, 2), 1, Day(2025, 6, 1), 0},
      {Day(2025, 6, 1), 0, Day(2025, 5, 2), 0, -1, -1},
      {Day(2025, 1, 1), Day(2025, 2, 1), Day(2025, 1, 20), 1, Day(2025, 1, 1), Day(2025, 2, 1)},
      {Day(2025, 1, 1), Day(2025, 2, 1), Day(2025, 2, 2), 0, -1, -1},
      // A bound in 1904 with a real or open other bound is no period.
      {Day(1904, 1, 1), Day(2025, 2, 1), Day(2025, 1, 20), 0, -1, -1},
      {0, Day(1904, 2, 1), Day(2025, 1, 20), 0, -1, -1},
  };
  for (const TPeriodCase& c : cases) {
    TDateTime outStart = -1;
    TDateTime outFinish = -1;
    EXPECT_EQ(KrnDateInPeriod(outStart, outFinish, c.Start, c.Finish, c.Date), c.Result)
        << c.Start << " " << c.Finish << " " << c.Date;
    EXPECT_EQ(outStart, c.OutStart) << c.Date;
    EXPECT_EQ(outFinish, c.OutFinish) << c.Date;
  }
}

TEST(ScheduleCalendar, YearlyEndOnLeapDayCarriesIntoACommonYear) {
  // Found in 2024 (leap), the end 29 February moves to 28 February 2025.
  TDateTime outStart = 0;
  TDateTime outFinish = 0;
  EXPECT_EQ(KrnDateInPeriod(outStart, outFinish, Day(1904, 12, 1), Day(1904, 2, 29),
                            Day(2024, 12, 20)),
            1);
  EXPECT_EQ(outStart, Day(2024, 12, 1));
  EXPECT_EQ(outFinish, Day(2025, 2, 28));
  EXPECT_EQ(KrnDateInPeriod(outStart, outFinish, 0, 0, std::nan("")), -1);
}

}  // namespace
}  // namespace qardoa::krn
