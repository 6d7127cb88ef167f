// The kernel-wide values of the device command traffic: the pause the database connection
// test holds while the links settle after an outage, and the commands the sender holds.
// Commands are refused altogether while KrnCmdSendingForbidden (kernel_start_state.h) is
// set.
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/globals/kernel_flags.h"

namespace qardoa::krn {

// Device traffic waits while set; the sender parks at its waiting points.
extern TKrnFlag KrnDevTrafficPause;
// Commands in the sender's buffer and its internal queue, as the sender last counted them.
extern std::atomic<std::int32_t> KrnRavixCmdQueueCount;

}  // namespace qardoa::krn
