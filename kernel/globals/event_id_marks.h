// The kernel-wide highest event ids. Both are raised by the event tape as it takes events
// and read by any thread without a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace qardoa::krn {

// The highest event id in the event tape; 0 at start, never lowered by a clearing.
extern std::atomic<std::uint32_t> MaxEventId;
// The highest id added whose event came from a device message (not written by the kernel
// itself); the alarm thread fetches other processes' events after it, then sets it to
// MaxEventId.
extern std::atomic<std::uint32_t> MaxVisibleEventId;

}  // namespace qardoa::krn
