// Card and packet operations of the data module that workstation requests start.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;

// pending: Database operations: alarms, reactions and customers
// Sets or clears the long-term arming of a card; records the call.
void xSetLongArmMode(TDM_44& DM, std::int32_t CustId, bool DoSet, std::uint64_t Link, bool AllZones,
                     std::int32_t UserId);

// pending: Database operations: alarms, reactions and customers
// True when the shared duty-officer packet may be sent unchanged: it is marked prepared and
// not empty, and it is younger than ten minutes.
bool IsHalvekPacketReady(std::int32_t Ignored);

}  // namespace qardoa::krn
