#include "framework/tasks/daily_task.h"

#include <cmath>
#include <cstdlib>

namespace qardoa {

namespace {

constexpr std::int64_t kMsPerHour = 3600000;

// Whole days and the time of day to the nearest millisecond, on one integer line,
// so that equal wall-clock times compare equal.
std::int64_t ToMs(TDateTime Value) {
  const double days = std::trunc(Value);
  const double frac = std::fabs(Value - days);
  return static_cast<std::int64_t>(days) * MSecsPerDay +
         static_cast<std::int64_t>(std::llround(frac * static_cast<double>(MSecsPerDay)));
}

TDateTime FromMs(std::int64_t Ms) {
  const std::int64_t days = Ms / MSecsPerDay;
  const std::int64_t rest = Ms % MSecsPerDay;
  return static_cast<double>(days) + static_cast<double>(rest) / static_cast<double>(MSecsPerDay);
}

TDateTime TimeOfDay(TDateTime Value) { return std::fabs(Value - std::trunc(Value)); }

}  // namespace

ADailyTask::ADailyTask(TDateTime Time, TClock Clock)
    : fTime(TimeOfDay(Time)), fClock(std::move(Clock)) {}

ADailyTask::ADailyTask(std::uint16_t Hour, std::uint16_t Min, std::uint16_t Sec, TClock Clock)
    : ADailyTask(EncodeTime(Hour, Min, Sec, 0), std::move(Clock)) {}

TDateTime ADailyTask::DailyNextTime(TDateTime Now, TDateTime TimeOfDayValue) {
  std::int64_t t = ToMs(std::trunc(Now)) + ToMs(TimeOfDayValue);
  // A time equal to now has not passed yet.
  if (ToMs(Now) > t) t += MSecsPerDay;
  return FromMs(t);
}

TDateTime ADailyTask::RegularNextTime(TDateTime Daily, TDateTime Now, std::uint16_t PeriodH) {
  std::int64_t d = ToMs(Daily);
  const std::int64_t n = ToMs(Now);
  std::int64_t r;
  if (n <= d) {
    r = d - MSecsPerDay;  // the most recent daily time
  } else {
    // The clock moved on between the two readings.
    r = d;
    d += MSecsPerDay;
  }
  if (PeriodH == 0) return FromMs(d);
  while (n > r) r += PeriodH * kMsPerHour;
  return FromMs(std::min(d, r));
}

std::uint32_t ADailyTask::RemainingMs(TDateTime Now, TDateTime Next) {
  return static_cast<std::uint32_t>(std::llabs(ToMs(Next) - ToMs(Now)));
}

TDateTime ADailyTask::NextTime() { return DailyNextTime(ClockNow(), fTime); }

std::uint32_t ADailyTask::Remaining() {
  const TDateTime now = ClockNow();
  return RemainingMs(now, NextTime());
}

ARegularTask::ARegularTask(TDateTime Time, std::uint16_t PeriodH, TClock Clock)
    : ADailyTask(Time, std::move(Clock)), fPeriodH(PeriodH >= 24 ? 0 : PeriodH) {}

TDateTime ARegularTask::NextTime() {
  const TDateTime d = ADailyTask::NextTime();
  return RegularNextTime(d, ClockNow(), fPeriodH);
}

}  // namespace qardoa
