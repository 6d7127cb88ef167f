// The data module's card state writes: the customer cache first, then one UPDATE of
// AnotherCust on the deferred-SQL thread and the notice to the clients; and the card's
// last alarm action code.
#pragma once

#include <cstdint>

#include "kernel/dbmodule/data_module.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

// Request flags a card id may carry in its high bits.
inline constexpr std::int32_t kCardIdSetArmRequest = 0x20000000;
inline constexpr std::int32_t kCardIdClearArmRequest = 0x40000000;
inline constexpr std::int32_t kCardIdFlags = 0x60000000;
inline constexpr std::int32_t kCardIdMask = static_cast<std::int32_t>(0x9FFFFFFF);

// A negative state leaves that state as it is; true when the UPDATE was queued.
bool xUpdateCustState2(TDM_44& DM, std::int32_t CardId, std::int32_t newState,
                       std::int32_t NewExtState, bool SendInfo2Clients, std::int32_t Tag,
                       std::int32_t OP_Id, std::int32_t Shl_Id, bool DoDropAlarmReact);
// The same write that also stores the key holder of the change.
bool xUpdateCustState2_1(TDM_44& DM, std::int32_t Cust_Id, std::int32_t newState,
                         std::int32_t NewExtState, std::int32_t Curr_XoId, bool SendInfo2Clients,
                         bool DoDropAlarmReact);
// The awaited-event handler's write; the record's card fields follow.
bool xUpdateCustState3(TDM_44& DM, TKrnEventHandlerRec& EvHR, std::int32_t newState,
                       std::int32_t NewExtState);
bool xUpdateCustAlarmAction(TDM_44& DM, std::int32_t CardId, std::int32_t EventCode,
                            std::int32_t mode);
// True, with the code, when the card's last alarm action is 11 or more.
bool xGetCustAlarmAction(TDM_44& DM, std::int32_t CardId, std::int32_t& EventCode);

}  // namespace qardoa::krn
