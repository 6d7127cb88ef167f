// Arm and disarm requests by loop mask and by key-holder number (codes 138 to 141, 147 and
// 148): a device's report or request is fanned out over its loops, each loop re-entering
// the not-armed (9), not-disarmed (49), arm request (3) or disarm request (4) handling; the
// loops whose request was accepted are then commanded by one combined command or one command
// per loop. A key holder's request by number becomes code 3, 4, 140 or 141. The handlers are
// in message_handlers.h.
#pragma once

#include <array>
#include <cstdint>

namespace qardoa::krn {

// A loop set: byte 0 holds the number of data bytes in use, loop n is bit (n - 1) mod 8 of
// data byte (n - 1) div 8 + 1. A request's AER, when set, refers to one of these.
using TLoopSet = std::array<std::uint8_t, 256>;
inline constexpr std::int32_t kLoopSetMaxLoop = 2040;

// Whether loop N is in the set, reading only the data bytes its length byte names.
bool IsLoopInSet(const std::uint8_t* Set, std::int32_t N) noexcept;

}  // namespace qardoa::krn
