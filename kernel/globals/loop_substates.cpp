#include "kernel/globals/loop_substates.h"

namespace qardoa::krn {

std::int32_t LoopSubstateToState(std::uint8_t Substate) noexcept {
  switch (Substate) {
    case 0: return 197;
    case 4: return 198;
    case 7: return 63;
    case 8: return 195;
    case 9: return 196;
    default: return 0;
  }
}

}  // namespace qardoa::krn
