#include "kernel/types/schedule_calendar.h"

#include <cmath>

namespace qardoa::krn {

namespace {

// The range of years the date-time value encodes.
constexpr TDateTime kCalendarMinDate = -693593.0;     // 0001-01-01
constexpr TDateTime kCalendarMaxDate = 2958466.0;     // 10000-01-01

bool CalendarDateValid(TDateTime Value) noexcept {
  return std::isfinite(Value) && Value >= kCalendarMinDate && Value < kCalendarMaxDate;
}

bool CalendarLeapYear(int Year) noexcept {
  return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

int CalendarDaysInMonth(int Year, int Month) noexcept {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && CalendarLeapYear(Year) ? 29 : kDays[Month - 1];
}

// 1 Monday .. 7 Sunday.
int CalendarIsoWeekday(const TDateTimeParts& Parts) noexcept {
  return (Parts.DayOfWeek + 5) % 7 + 1;
}

// The calendar day of Value (midnight), decoded without rounding into the next day.
TDateTimeParts CalendarDayParts(TDateTime Value) { return DecodeDateTime(DateOf(Value)); }

// Month and day of a bound stored in 1904.
struct TYearlyDay {
  int Month = 0;
  int Day = 0;
};

constexpr int kYearlyYear = 1904;

bool InYearlyRange(TDateTime Value, TDateTime T0, TDateTime NextYear) noexcept {
  return Value >= T0 && Value < NextYear;
}

bool InsideReal(TDateTime Start, TDateTime Finish, TDateTime Date) noexcept {
  return Start <= Date && Date <= Finish;
}

}  // namespace

bool KrnIsCalendarSchedule(std::uint8_t Kind) noexcept {
  return Kind >= schDaily && Kind <= schAnnually;
}

std::int32_t KrnUnpackPeriodInfo(std::int32_t Packed, std::uint8_t Kind,
                                 TPeriodInfoRec& Info) noexcept {
  if (!KrnIsCalendarSchedule(Kind)) return 0;
  const auto bits = static_cast<std::uint32_t>(Packed);
  Info.value = static_cast<std::uint8_t>(bits & 0xFF);
  const auto modifier = static_cast<std::uint8_t>((bits >> 8) & 0xFF);
  if (modifier > mfWeekMonth) return -2;
  Info.typeModif = static_cast<TModifyPeriod>(modifier);
  Info.valueModif = static_cast<std::uint16_t>(bits >> 16);
  return 1;
}

std::uint8_t KrnResolveMonthDay(std::uint8_t Day, TDateTime Date) noexcept {
  if (Day <= 31) return Day;
  if (!CalendarDateValid(Date)) return 0;
  try {
    const TDateTimeParts parts = CalendarDayParts(Date);
    const int day = CalendarDaysInMonth(parts.Year, parts.Month) - Day + 32;
    return day >= 1 ? static_cast<std::uint8_t>(day) : 0;
  } catch (...) {
    return 0;
  }
}

std::int32_t KrnNextWeekday(std::int32_t Weekday, TDateTime& Result, TDateTime Date) noexcept {
  if (Weekday < 1 || Weekday > 7) return -2;
  if (!CalendarDateValid(Date)) return -1;
  try {
    int shift = Weekday - CalendarIsoWeekday(CalendarDayParts(Date));
    if (shift < 0) shift += 7;
    const TDateTime moved = Date + shift;
    if (!CalendarDateValid(moved)) return -1;
    Result = moved;
    return 1;
  } catch (...) {
    return -1;
  }
}

std::int32_t KrnWeekdayOrdinalInMonth(std::int32_t Weekday, TDateTime Date) noexcept {
  if (!CalendarDateValid(Date)) return -1;
  try {
    const TDateTimeParts parts = CalendarDayParts(Date);
    if (CalendarIsoWeekday(parts) != Weekday) return -2;
    const TDateTime first = EncodeDate(parts.Year, parts.Month, 1);
    int shift = Weekday - CalendarIsoWeekday(DecodeDateTime(first));
    if (shift < 0) shift += 7;
    const auto days = static_cast<std::int32_t>(std::trunc(DateOf(Date) - (first + shift)));
    return days / 7 + 1;
  } catch (...) {
    return -1;
  }
}

std::int32_t KrnMonthStartForDay(std::int32_t Day, TDateTime& Result, TDateTime Date) noexcept {
  if (!CalendarDateValid(Date)) return -1;
  try {
    const TDateTimeParts parts = CalendarDayParts(Date);
    int year = parts.Year;
    int month = parts.Month;
    if (Day < parts.Day) {
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
    TDateTime start = 0;
    if (!TryEncodeDate(year, month, 1, start)) return -1;
    Result = start;
    return 1;
  } catch (...) {
    return -1;
  }
}

namespace {

// A yearly start in Year: a day that does not exist there begins the next month.
bool YearlyStart(TYearlyDay Day, int Year, TDateTime& Result) {
  if (Day.Day <= CalendarDaysInMonth(Year, Day.Month))
    return TryEncodeDate(Year, Day.Month, Day.Day, Result);
  return Day.Month == 12 ? TryEncodeDate(Year + 1, 1, 1, Result)
                         : TryEncodeDate(Year, Day.Month + 1, 1, Result);
}

// A yearly end in Year: a day beyond the month's end is its last day.
TYearlyDay YearlyEnd(TYearlyDay Day, int Year) {
  const int last = CalendarDaysInMonth(Year, Day.Month);
  return {Day.Month, Day.Day > last ? last : Day.Day};
}

// A fixed-up day in a neighbouring year; 29 February that year lacks moves as above.
bool EncodeYearlyDay(TYearlyDay Day, int Year, bool IsStart, TDateTime& Result) {
  if (IsStart) return YearlyStart(Day, Year, Result);
  const TYearlyDay end = YearlyEnd(Day, Year);
  return TryEncodeDate(Year, end.Month, end.Day, Result);
}

}  // namespace

std::int32_t KrnDateInPeriod(TDateTime& PeriodStart, TDateTime& PeriodFinish, TDateTime Start,
                             TDateTime Finish, TDateTime Date) noexcept {
  if (!CalendarDateValid(Start) || !CalendarDateValid(Finish) || !CalendarDateValid(Date))
    return -1;
  try {
    const TDateTime t0 = EncodeDate(kYearlyYear, 1, 1);
    const TDateTime nextYear = EncodeDate(kYearlyYear + 1, 1, 1);
    const auto direct = [&](bool Inside) -> std::int32_t {
      if (!Inside) return 0;
      PeriodStart = Start;
      PeriodFinish = Finish;
      return 1;
    };
    if (Start == 0 && Finish == 0) return direct(true);
    if (Start == 0 && Finish >= nextYear) return direct(Finish >= Date);
    if (Finish == 0 && Start >= nextYear) return direct(Start <= Date);
    if (Start >= nextYear && Finish >= nextYear) return direct(InsideReal(Start, Finish, Date));
    if (!InYearlyRange(Start, t0, nextYear) || !InYearlyRange(Finish, t0, nextYear)) return 0;

    const TDateTimeParts a = CalendarDayParts(Start);
    const TDateTimeParts b = CalendarDayParts(Finish);
    const int year = CalendarDayParts(Date).Year;
    // The start and end fixed up for year Y serve for the neighbouring years as well.
    TDateTime startInYear = 0;
    if (!YearlyStart({a.Month, a.Day}, year, startInYear)) return -1;
    const TDateTimeParts fixedStart = DecodeDateTime(startInYear);
    const TYearlyDay startDay{fixedStart.Month, fixedStart.Day};
    const TYearlyDay endDay = YearlyEnd({b.Month, b.Day}, year);

    const bool oneYear = b.Month > a.Month || (b.Month == a.Month && b.Day >= a.Day);
    const auto tryBounds = [&](int StartYear, int EndYear) -> std::int32_t {
      TDateTime first = 0;
      TDateTime last = 0;
      if (!EncodeYearlyDay(startDay, StartYear, true, first) ||
          !EncodeYearlyDay(endDay, EndYear, false, last))
        return -1;
      if (!InsideReal(first, last, Date)) return 0;
      PeriodStart = first;
      PeriodFinish = last;
      return 1;
    };
    if (oneYear) return tryBounds(year, year);
    const std::int32_t current = tryBounds(year, year + 1);
    if (current != 0) return current;
    return tryBounds(year - 1, year);
  } catch (...) {
    return -1;
  }
}

}  // namespace qardoa::krn
