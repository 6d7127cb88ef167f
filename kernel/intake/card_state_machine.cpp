#include "kernel/intake/card_state_machine.h"

#include "kernel/globals/pending_calls.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// pending: Device message intake and customer state machine
bool xExamineCustStatus3(TKrnMsgHandlerRec& MHR, TDM_44&, std::int32_t Flags) {
  NotePendingCall("xExamineCustStatus3", {MHR.MsgCode, MHR.cust_id, Flags});
  return PendingAnswer("xExamineCustStatus3").Value != 0;
}

// pending: Device message intake and customer state machine
bool IsAlarmResettable(TKrnMsgHandlerRec& MHR, std::uint32_t AlarmId, std::int32_t& Out, TDM_44&) {
  NotePendingCall("IsAlarmResettable", {MHR.cust_id, AlarmId});
  Out = 0;
  return PendingAnswer("IsAlarmResettable").Value != 0;
}

// pending: Device message intake and customer state machine
void SetSubtype411AlarmState(TKrnMsgHandlerRec& MHR) {
  NotePendingCall("SetSubtype411AlarmState", {MHR.OP_id});
}

}  // namespace qardoa::krn
