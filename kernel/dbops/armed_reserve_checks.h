// Re-checks of the cards whose arming or disarming a changed time zone governs.
#pragma once

#include <cstdint>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// pending: database operations: alarms, reactions and customers
// Mark 6: the zones were added or changed, 7: deleted. Records the call.
void xCheckTzForArmedInOutRezTime(TDM_44& DM, const std::vector<std::int32_t>& TzIds, std::int32_t Mark);

}  // namespace qardoa::krn
