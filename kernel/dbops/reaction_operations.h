// The data module's reaction operations.
#pragma once

#include <cstdint>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// Ends every reaction on a card or mobile object.
// pending: Reaction database operations
bool xReactDropAlarm(TDM_44& DM, std::int32_t custId, std::int32_t objid, std::int32_t newState,
                     std::int32_t byGZ, std::int32_t byReact);

}  // namespace qardoa::krn
