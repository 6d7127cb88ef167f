// The kernel's one clock: "now" for the thread bases' stamps and stall checks and the
// sleeps of their waits. It runs on the system clock; a test may stop it at a chosen time,
// after which only KrnAdvanceClock and the kernel's sleeps move it (a sleep then advances
// the clock by its length and returns at once).
#pragma once

#include <cstdint>

#include "framework/base/date_time.h"

namespace qardoa::krn {

TDateTime KrnNow();
// Sleeps Ms milliseconds on the kernel clock; nothing for 0 or less.
void KrnSleep(std::int32_t Ms);

// Stops the clock at At.
void KrnSetManualClock(TDateTime At);
// Moves a stopped clock forward; nothing on the system clock.
void KrnAdvanceClock(std::int64_t Ms);
// Back to the system clock.
void KrnUseSystemClock();
bool KrnClockIsManual();

}  // namespace qardoa::krn
