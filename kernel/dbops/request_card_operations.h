// Card and packet operations of the data module that workstation requests start.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// pending: Database operations: alarms, reactions and customers
// Sets or clears the long-term arming of a card; records the call.
void xSetLongArmMode(TDM_44& DM, std::int32_t CustId, bool DoSet, std::uint64_t Link, bool AllZones,
                     std::int32_t UserId);

}  // namespace qardoa::krn
