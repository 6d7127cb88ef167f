// pending: Object configuration cache — the facts the arming handlers ask of the tree note
// their call and answer what a test set for them.
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/otv_snapshots.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

void TkrnObjCh::Get_ZoneInfo(TKrnMsgHandlerRec& MHR) {
  NotePendingCall("Get_ZoneInfo", {MHR.OP_id, MHR.ShleifId, MHR.zoneId});
}

std::int32_t TkrnObjCh::Get_TCShleifId(std::int32_t DevId, std::int32_t Flag) {
  NotePendingCall("Get_TCShleifId", {DevId, Flag});
  return static_cast<std::int32_t>(PendingAnswer("Get_TCShleifId", -1).Value);
}

bool TkrnObjCh::Get_CheckTCShleifs(std::int32_t DevId) {
  NotePendingCall("Get_CheckTCShleifs", {DevId});
  return PendingAnswer("Get_CheckTCShleifs").Value != 0;
}

// Answer: the event code (0: none); the state is the text.
bool TkrnObjCh::Get_IsExistedAlarmedPSTS(std::int32_t DevId, std::int32_t& EvCode,
                                         std::int32_t& StateEx) {
  NotePendingCall("Get_IsExistedAlarmedPSTS", {DevId});
  const TPendingAnswer answer = PendingAnswer("Get_IsExistedAlarmedPSTS");
  if (answer.Value == 0) return false;
  EvCode = static_cast<std::int32_t>(answer.Value);
  StateEx = answer.Text.empty() ? 0 : std::stoi(answer.Text);
  return true;
}

// Answer: the remaining seconds; negative: no sibling in trouble.
bool TkrnObjCh::Has_TroubledSibling(std::int32_t LoopId, std::int32_t& Secs) {
  NotePendingCall("Has_TroubledSibling", {LoopId});
  const TPendingAnswer answer = PendingAnswer("Has_TroubledSibling", -1);
  if (answer.Value < 0) return false;
  Secs = static_cast<std::int32_t>(answer.Value);
  return true;
}

void TkrnOtvSnapshots::UpdateAllRecsByDevId(std::int32_t ObjId, std::int32_t State,
                                            std::int32_t StateEx, std::int32_t StateHw) {
  NotePendingCall("UpdateAllRecsByDevId", {ObjId, State, StateEx, StateHw});
}

}  // namespace qardoa::krn
