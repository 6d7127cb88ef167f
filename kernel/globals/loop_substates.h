// The extended loop state that a loop's reported sub-state stands for.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// 0 short circuit (197), 2 normal (0), 4 open circuit (198), 7 loop failure (63), 8 and 9
// sensor 1 or 2 triggered (195, 196); any other sub-state 0.
std::int32_t LoopSubstateToState(std::uint8_t Substate) noexcept;

}  // namespace qardoa::krn
