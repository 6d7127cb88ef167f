// The kernel's exit codes.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// The start ends with the absolute value of its result.
inline constexpr std::int32_t kExitDBVersionTooLow = 2;
inline constexpr std::int32_t kExitDBUnreachable = 3;
inline constexpr std::int32_t kExitStartException = 7;
inline constexpr std::int32_t kExitNotKernelHost = 10;
inline constexpr std::int32_t kExitSettingsUnreadable = 11;
// A library gate that fails ends the process with this code rather than 0, so that a
// service manager sees the failure.
inline constexpr std::int32_t kExitLibraryGate = 12;
// A stop asked for by the replicator link.
inline constexpr std::int32_t kExitReplicatorStop = 7;
// The event-id pool could not be reserved before the kernel let go of its database.
inline constexpr std::int32_t kExitEventIdReserve = 1;
// The database came back after an outage longer than 3 minutes: the kernel restarts. The
// value 57005 (0xDEAD) does not fit an exit status, which Linux cuts to its low byte, 173.
inline constexpr std::int32_t kExitDBBackAfterLongOutage = 57005 & 0xFF;
static_assert(kExitDBBackAfterLongOutage == 173);

}  // namespace qardoa::krn
