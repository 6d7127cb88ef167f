// Codes 10 to 13 and 19 to 27: the loop and zone state branches of the interpreter.
#include "kernel/interpreter/loop_state_messages.h"

#include <algorithm>
#include <array>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"

namespace qardoa::krn {

namespace {

// A failed loop keeps the card's state with the fault marked.
void LoopFailedState(TMHFrame& F) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  F.DM.xUpdateDeviceState(mhr.ShleifId, mhr.Cust_Status, 199, mhr.Cust_Status);
}

void LoopShortCircuitState(TMHFrame& F) { F.DM.xUpdateDeviceState(F.MHR.ShleifId, -1, -1, 32); }
void LoopOpenCircuitState(TMHFrame& F) { F.DM.xUpdateDeviceState(F.MHR.ShleifId, -1, -1, 33); }

// A card in alarm keeps its alarm; only the electrical condition returns to normal.
void LoopRecoveryState(TMHFrame& F) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.Cust_Status == 7)
    F.DM.xUpdateDeviceState(mhr.ShleifId, -1, -1, 2);
  else
    F.DM.xUpdateDeviceState(mhr.ShleifId, 2, 0, 2);
}

void LoopArmedState(TMHFrame& F) {
  if (F.MHR.ShleifId >= 1) F.DM.xUpdateDeviceState(F.MHR.ShleifId, 2, 0, 2);
}

void FireLoopFailedState(TMHFrame& F) {
  F.DM.xUpdateDeviceState(F.MHR.ShleifId, 7, 43, 7);
  F.MHR.AlarmViewParam = 4;
}

void FireLoopAlarmState(TMHFrame& F) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.ShleifId >= 1) F.DM.xUpdateDeviceState(mhr.ShleifId, 7, 21, 7);
  if (IsCodeInTables(mhr.QardoType, mhr.OPSubtype) || mhr.ShleifId < 1) F.DM.xUpdateDeviceState(mhr.OP_id, 7, 21, 7);
}

using enum TLoopStateAt;

constexpr std::array<TLoopStateBranch, 14> kLoopStateBranches{{
    {10, 674, {677, 678, 679}, 0x44000, 0x20000, true, true, true, AfterExamine, LoopFailedState},
    {11, 525, {}, 0x42000, 0x20000, true, false, false, AfterEvent, LoopShortCircuitState},
    {12, 510, {}, 0x42000, 0x30000, true, false, false, None, nullptr},
    {13, 510, {671}, 0x42000, 0x20000, true, false, true, BeforeGate, LoopRecoveryState},
    {19, 564, {}, 0x42000, 0x30000, true, false, false, AfterGate, LoopArmedState},
    {20, 565, {}, 0x42000, 0x30000, true, false, false, None, nullptr},
    {21, 515, {}, 0x42000, 0x30000, true, false, false, None, nullptr},
    {22, 516, {}, 0x42000, 0x30000, true, false, false, None, nullptr},
    {23, 517, {}, 0x42000, 0x30000, true, false, false, None, nullptr},
    {24, 652, {}, 0x44000, 0, true, false, true, AfterEvent, FireLoopFailedState},
    {25, 568, {}, 0x44000, 0, false, false, true, AfterEvent, FireLoopAlarmState},
    {26, 569, {}, 0x40000, 0, false, false, true, None, nullptr},
    {27, 570, {}, 0x40000, 0, false, false, true, AfterEvent, LoopArmedState},
    {82, 526, {}, 0x42000, 0x20000, true, false, false, AfterEvent, LoopOpenCircuitState},
}};

void LoopStateAt(TMHFrame& F, const TLoopStateBranch& B, TLoopStateAt At) {
  if (B.StateAt == At && B.State) B.State(F);
}

TMHEnd RunLoopStateBranch(TMHFrame& F, std::int32_t Code) {
  const auto& rows = kLoopStateBranches;
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const TLoopStateBranch& B) { return B.Code == Code; });
  if (row == rows.end()) return TMHEnd::Finish;
  const TLoopStateBranch& b = *row;
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  const std::int32_t set = mhr.EventCode;  // the channel's event code
  const bool kept = set != 0 && std::find(std::begin(b.KeptEvents), std::end(b.KeptEvents), set) != std::end(b.KeptEvents);
  if (!kept) mhr.EventCode = b.EventCode;
  mhr.EventClass = b.EventClass;
  mhr.MHResult |= b.Mark;
  LoopStateAt(F, b, BeforeGate);
  // The gate's refusal event carries the code and class set above.
  if (b.Gate && !PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  LoopStateAt(F, b, AfterGate);
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  if (b.CardFields) dm.xGetCustInfo2(mhr);
  LoopStateAt(F, b, AfterEvent);
  if (b.Examine) xExamineCustStatus3(mhr, dm, 0);
  LoopStateAt(F, b, AfterExamine);
  return TMHEnd::Finish;
}

}  // namespace

std::span<const TLoopStateBranch> LoopStateBranches() noexcept { return kLoopStateBranches; }

TMHEnd pmLoopFailed(TMHFrame& F) { return RunLoopStateBranch(F, 10); }
TMHEnd pmLoopShortCircuit(TMHFrame& F) { return RunLoopStateBranch(F, F.Code); }
TMHEnd pmLoopFailRecovery(TMHFrame& F) { return RunLoopStateBranch(F, 12); }
TMHEnd pmLoopRecovery(TMHFrame& F) { return RunLoopStateBranch(F, 13); }
TMHEnd pmZoneIsArmed(TMHFrame& F) { return RunLoopStateBranch(F, 19); }
TMHEnd pmZoneIsDisarmed(TMHFrame& F) { return RunLoopStateBranch(F, 20); }
TMHEnd pmPUConnRequest(TMHFrame& F) { return RunLoopStateBranch(F, 21); }
TMHEnd pmLoopConnected(TMHFrame& F) { return RunLoopStateBranch(F, 22); }
TMHEnd pmLoopDisconnected(TMHFrame& F) { return RunLoopStateBranch(F, 23); }
TMHEnd pmFireLoopFailed(TMHFrame& F) { return RunLoopStateBranch(F, 24); }
TMHEnd pmFireLoopAlarm(TMHFrame& F) { return RunLoopStateBranch(F, 25); }
TMHEnd pmFireLoopFailRecovery(TMHFrame& F) { return RunLoopStateBranch(F, 26); }
TMHEnd pmFireLoopAlarmRecovery(TMHFrame& F) { return RunLoopStateBranch(F, 27); }

}  // namespace qardoa::krn
