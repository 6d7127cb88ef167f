// The data module's reaction operations.
#pragma once

#include <cstdint>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// Ends every reaction on a card or mobile object.
// pending: Reaction database operations
bool xReactDropAlarm(TDM_44& DM, std::int32_t custId, std::int32_t objid, std::int32_t newState,
                     std::int32_t byGZ, std::int32_t byReact);

// Stores idEvent as the event of the newest action row of the alarm.
// pending: Reaction database operations
bool AlarmreactDBFunc_ActionSetEvIdByAlarmId(TDM_44& DM, std::uint32_t AlarmId,
                                             std::uint32_t idEvent);

}  // namespace qardoa::krn
