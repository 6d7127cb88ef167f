// The calendar routines of the timed-task handler on the kernel's date-time values: the
// one-number form of a period value, days counted back from a month's end, the next date
// with a weekday, a weekday's ordinal in its month, the month in which a day of the month
// comes next, and whether a date lies in a period that may repeat every year.
//
// Packed period value (signed 32-bit), for the calendar kinds of TSchedule (1 to 4):
//   bits 0..7   value: a day of the month 1..31, from 32 on a day counted back from the
//               month's end (32 the last day), or the weekday of weekly schedules;
//   bits 8..15  typeModif: the TModifyPeriod, 0..11;
//   bits 16..31 valueModif: for annual schedules the months (bit m-1 for month m), for
//               the modifiers that repeat every n days, weeks or months the count n.
// Weekdays count from 1 (Monday) to 7 (Sunday). A period bound that lies in 1904 stands
// for that day and month in every year (1904 is a leap year, so 29 February fits); a
// bound of 0 is open. Pure functions, safe on any thread.
#pragma once

#include <cstdint>

#include "framework/base/date_time.h"
#include "kernel/types/schedule_records.h"

namespace qardoa::krn {

// True for the calendar kinds schDaily .. schAnnually.
bool KrnIsCalendarSchedule(std::uint8_t Kind) noexcept;

// 0 for a kind that is not a calendar kind (Info untouched); else writes value, then -2
// when the modifier byte is above 11 (nothing more written), else writes typeModif and
// valueModif and answers 1.
std::int32_t KrnUnpackPeriodInfo(std::int32_t Packed, std::uint8_t Kind,
                                 TPeriodInfoRec& Info) noexcept;

// A day of 31 or less unchanged; a larger day d is (days in Date's month) - d + 32, so 32
// is the month's last day. A day that would fall before the month's start gives 0, which
// names no day either.
std::uint8_t KrnResolveMonthDay(std::uint8_t Day, TDateTime Date) noexcept;

// -2 for a weekday outside 1..7; else Result is Date moved forward to that weekday (the
// date itself on its own weekday) and the answer 1; -1 when the date arithmetic fails.
std::int32_t KrnNextWeekday(std::int32_t Weekday, TDateTime& Result, TDateTime Date) noexcept;

// -2 when Date does not fall on Weekday; else 1 for the first such weekday of its month,
// up to 5; -1 when the date arithmetic fails.
std::int32_t KrnWeekdayOrdinalInMonth(std::int32_t Weekday, TDateTime Date) noexcept;

// Result is the first day of Date's month when Day is not earlier than Date's day, else the
// first day of the next month; 1, or -1 when the date arithmetic fails.
std::int32_t KrnMonthStartForDay(std::int32_t Day, TDateTime& Result, TDateTime Date) noexcept;

// 1 when Date lies in the period [Start, Finish], 0 when not, -1 when the date arithmetic
// fails. On 1 the out bounds are the real bounds of the period that holds Date (Start and
// Finish themselves for a period of real dates or an open one); otherwise they are not
// written.
std::int32_t KrnDateInPeriod(TDateTime& PeriodStart, TDateTime& PeriodFinish, TDateTime Start,
                             TDateTime Finish, TDateTime Date) noexcept;

}  // namespace qardoa::krn
