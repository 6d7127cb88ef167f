// Kernel-wide state of the customer arm-state checker: whether its thread has stopped and
// the settings it reads on every pass.
#pragma once

#include <atomic>
#include <cstdint>

namespace qardoa::krn {

// Set when the checker's loop ends; cleared when the kernel starts the checker.
extern std::atomic<bool> KrnCustCheckerStopped;
// The daily jobs run every 2 minutes (the log setting's test value).
extern std::atomic<bool> KrnCustCheckerTestMode;
// The start and end lines of the schedule check go to the checker's log.
extern std::atomic<bool> KrnLogCustCheckerGenAlarmTZ;

// The log setting's value that also switches the checker's test mode on.
inline constexpr std::int32_t kCustCheckerTestModeValue = 47582964;

}  // namespace qardoa::krn
