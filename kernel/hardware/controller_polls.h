// The tester's polls of the object controllers and the base-station servers: the version
// request both probes queue, and the state sets the server poll tests.
#pragma once

#include <cstdint>

#include "framework/base/date_time.h"
#include "kernel/types/command_records.h"
#include "kernel/types/device_records.h"

namespace qardoa::krn {

// States of a server that still works, and of one at fault (109 is both).
bool IsServerWorkingState(std::int32_t State) noexcept;
bool IsServerFaultState(std::int32_t State) noexcept;

// Command 8, the software version request, for Device behind the port of Owner: the
// bytes 13, 0, 0, 0, 0 and the low byte of the kernel computer's logical address.
void FillVersionRequest(TKrnCmdQueueHandlerRec& Cmd, std::int32_t OwnerId, std::uint64_t Port,
                        std::int32_t DeviceId, const addr_t& Chain, TDateTime Now);

// The polls wait for an answer this many times, 5 seconds apart.
inline constexpr std::int32_t kVersionReplyWaits = 12;

}  // namespace qardoa::krn
