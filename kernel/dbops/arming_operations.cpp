// pending: Database operations: alarms, reactions and customers — each body notes its call
// and answers what a test set for it.
#include "kernel/dbops/arming_operations.h"

#include "kernel/globals/pending_calls.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

namespace {

// An out key holder of a pending answer: its text, -1 without one.
std::int32_t PendingXo(const TPendingAnswer& Answer) {
  return Answer.Text.empty() ? -1 : std::stoi(Answer.Text);
}

}  // namespace

// Answer: 0 refused, 1 granted, 2 granted with a duress key; the text is the key holder.
bool xIsZoneAccessGranted2(TDM_44&, TKrnMsgHandlerRec& MHR, std::string& AccessData, bool& Duress,
                           std::int32_t Flag) {
  NotePendingCall("xIsZoneAccessGranted2", {MHR.cust_id, MHR.zoneId, MHR.PINCode, Flag});
  const TPendingAnswer answer = PendingAnswer("xIsZoneAccessGranted2");
  AccessData.clear();
  Duress = answer.Value == 2;
  if (!answer.Text.empty()) MHR.Cust_CurrentXoId = PendingXo(answer);
  return answer.Value >= 1;
}

// Answer: the technician's card; the text is the technician.
bool xCheckPinCodeByTechnicsKey(TDM_44&, std::int32_t DevId, std::int64_t PinCode,
                                std::int32_t& XoId, std::int32_t& TechCard) {
  NotePendingCall("xCheckPinCodeByTechnicsKey", {DevId, PinCode});
  const TPendingAnswer answer = PendingAnswer("xCheckPinCodeByTechnicsKey");
  if (answer.Value < 1) return false;
  TechCard = static_cast<std::int32_t>(answer.Value);
  XoId = PendingXo(answer);
  return true;
}

bool xMarkActions(TDM_44&, std::int32_t Action, std::int32_t MarkId, std::int32_t CardId,
                  std::int32_t XoId, const std::string& Text, TDateTime) {
  NotePendingCall("xMarkActions", {Action, MarkId, CardId, XoId}, Text);
  return true;
}

bool xCheckZoneXOKey(TDM_44&, std::int32_t CustId, std::int32_t ZoneId, std::int64_t PinCode,
                     std::int32_t& XoId) {
  NotePendingCall("xCheckZoneXOKey", {CustId, ZoneId, PinCode});
  const TPendingAnswer answer = PendingAnswer("xCheckZoneXOKey");
  XoId = PendingXo(answer);
  return answer.Value != 0;
}

bool xGetFirstXObyPIN(TDM_44&, std::int64_t PinCode, std::int32_t& XoId) {
  NotePendingCall("xGetFirstXObyPIN", {PinCode});
  XoId = PendingXo(PendingAnswer("xGetFirstXObyPIN"));
  return XoId >= 0;
}

std::int32_t xGetXo_IdByCustIdAndXo_Num(TDM_44&, std::int32_t CustId, std::int32_t XoNum) {
  NotePendingCall("xGetXo_IdByCustIdAndXo_Num", {CustId, XoNum});
  return static_cast<std::int32_t>(PendingAnswer("xGetXo_IdByCustIdAndXo_Num", -1).Value);
}

bool xCheckTimeZoneForArmNoTz(TDM_44&, std::int32_t TzId, std::int32_t DeltaMinutes, TDateTime) {
  NotePendingCall("xCheckTimeZoneForArmNoTz", {TzId, DeltaMinutes});
  return PendingAnswer("xCheckTimeZoneForArmNoTz").Value != 0;
}

void xSetAlarmOnArmedZones(TDM_44&, TKrnMsgHandlerRec& MHR, std::int32_t Flags, std::int32_t Value) {
  NotePendingCall("xSetAlarmOnArmedZones", {MHR.OP_id, MHR.cust_id, Flags, Value});
}

}  // namespace qardoa::krn
