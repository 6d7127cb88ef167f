// The next free catalogue numbers (NCN) of new objects.
// pending: Database operations: alarms, reactions and customers
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// The highest NCN of the root objects plus 1; a negative answer of the read stays as it is.
std::int32_t xGetCatNextNumberForRoot(TDM_44& DM);
// The highest NCN of the objects of that type plus 1, read the same way.
std::int32_t xGetCatNextNumber(TDM_44& DM, std::int32_t NCNType);

}  // namespace qardoa::krn
