#include "kernel/dbops/branch_alarm_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
bool xSetAlarmOnTroubleCusts(TDM_44&, std::int32_t CustIdInDirection, bool AllDirection, const std::string& ADDINFO,
                             bool SendGSMNotify) {
  NotePendingCall("xSetAlarmOnTroubleCusts", {CustIdInDirection, AllDirection ? 1 : 0, SendGSMNotify ? 1 : 0},
                  ADDINFO);
  return PendingAnswer("xSetAlarmOnTroubleCusts", 1).Value != 0;
}

// pending: Database operations: alarms, reactions and customers
bool xGetMSlSZNewState(TDM_44&, std::int32_t OP_Id, std::int32_t CurState, std::int32_t& NewState,
                       std::int32_t& NewStateEx, std::int32_t& NewHWState, bool DoUseHWState, bool CanReset) {
  NotePendingCall("xGetMSlSZNewState", {OP_Id, CurState, DoUseHWState ? 1 : 0, CanReset ? 1 : 0});
  const TPendingAnswer answer = PendingAnswer("xGetMSlSZNewState", -1);
  if (answer.Value < 0) return false;
  NewState = static_cast<std::int32_t>(answer.Value >> 16);
  NewStateEx = static_cast<std::int32_t>(answer.Value & 0xFFFF);
  NewHWState = -1;
  return true;
}

}  // namespace qardoa::krn
