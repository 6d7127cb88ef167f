// Periodic tasks on a wall-clock schedule. ADailyTask runs its step once a day at a
// time of day; ARegularTask runs it at that time and then every PeriodH hours, the
// sequence starting again at that time each day. Runs missed while paused, busy or
// not running are not made up, and a forced run does not move the schedule.
//
// All times are local date-times; the clock can be replaced for tests.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/base/date_time.h"
#include "framework/workers/task_processor.h"

namespace qardoa {

using TClock = std::function<TDateTime()>;

class ADailyTask : public ATaskProcessor {
 public:
  // The date-time of the next run.
  virtual TDateTime NextTime();
  // Milliseconds from now to NextTime (at most a day).
  std::uint32_t Remaining();

  TDateTime Time() const { return fTime; }

  // The schedule itself, from given clock readings.
  static TDateTime DailyNextTime(TDateTime Now, TDateTime TimeOfDay);
  static TDateTime RegularNextTime(TDateTime Daily, TDateTime Now, std::uint16_t PeriodH);
  static std::uint32_t RemainingMs(TDateTime Now, TDateTime Next);

 protected:
  // Only the time of day of Time is kept.
  explicit ADailyTask(TDateTime Time, TClock Clock = nullptr);
  // Raises for an hour above 23 or a minute or second above 59.
  ADailyTask(std::uint16_t Hour, std::uint16_t Min, std::uint16_t Sec, TClock Clock = nullptr);

  std::uint32_t Timeout() override { return Remaining(); }
  TDateTime ClockNow() const { return fClock ? fClock() : Now(); }

 private:
  const TDateTime fTime;
  const TClock fClock;
};

class ARegularTask : public ADailyTask {
 public:
  TDateTime NextTime() override;
  std::uint16_t PeriodH() const { return fPeriodH; }

 protected:
  // A PeriodH of 24 or more means once a day.
  ARegularTask(TDateTime Time, std::uint16_t PeriodH, TClock Clock = nullptr);

 private:
  const std::uint16_t fPeriodH;
};

}  // namespace qardoa
