// The data module's operations on the cards of a branch: the alarm raised on the other
// cards of a branch, and the card state a device's loops give.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// Raises the alarm on the other cards of the branch of CustIdInDirection (all of them with
// AllDirection). pending: Database operations: alarms, reactions and customers
bool xSetAlarmOnTroubleCusts(TDM_44& DM, std::int32_t CustIdInDirection, bool AllDirection,
                             const std::string& ADDINFO, bool SendGSMNotify);

// True when the device's loops give a new card state, which goes to the three outs.
// pending: Database operations: alarms, reactions and customers
bool xGetMSlSZNewState(TDM_44& DM, std::int32_t OP_Id, std::int32_t CurState, std::int32_t& NewState,
                       std::int32_t& NewStateEx, std::int32_t& NewHWState, bool DoUseHWState, bool CanReset);

}  // namespace qardoa::krn
