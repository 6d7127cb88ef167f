// The armed-mask message (code 18): a device reports in one bit mask which of its loops, or
// which of its up to eight slave devices, are armed. The branch writes no event of its own:
// it re-enters the interpreter once per loop or slave with the code that fits. The handler
// is pmArmedLoopMask of message_handlers.h.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// The mask bit of the loop with logical address La (1 to 8): bits 0 to 7, or bits 4 to 11
// for the loops of a sub-device (Shifted); 0 for an address outside 1 to 8.
std::uint32_t ArmedMaskLoopBit(std::int32_t La, bool Shifted) noexcept;

}  // namespace qardoa::krn
