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
// The pool of event ids reserved before the kernel lets go of its database: the next id
// to hand out and the last id of the pool; the flag is set while a reservation runs.
extern std::atomic<std::uint32_t> EventIdPoolNext;
extern std::atomic<std::uint32_t> EventIdPoolTop;
extern std::atomic<bool> EventIdPoolReserving;

}  // namespace qardoa::krn
