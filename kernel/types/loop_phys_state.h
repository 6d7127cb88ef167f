// The physical state of one loop as a device reports it on request: the loop's zone object
// and its state (texts and events by KrnLoopStateToStr and KrnLoopStateToEvent).
#pragma once

#include <cstdint>

namespace qardoa::krn {

struct TLoopPhysStateRec {
  std::int32_t ZoneId = 0;  // zone object of the loop, 0 when the loop has none
  std::int32_t State = 0;   // loop physical state
};

}  // namespace qardoa::krn
