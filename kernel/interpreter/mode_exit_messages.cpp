// Codes 113 to 118, 120 to 131, 179 and 181: the operating mode, exit, test and case
// branches of the interpreter.
#include "kernel/interpreter/mode_exit_messages.h"

#include <algorithm>
#include <array>
#include <string>

#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kModeMarkR3 = 0x30000;
constexpr std::int32_t kModeDeviceType = 157;
constexpr std::int32_t kExitBeforeArmAwaited = 9;

constexpr std::array<TModeEventMessage, 8> kModeEventMessages{{
    {113, 532, nullptr},
    {114, 520, "Не взят по команде с пульта"},
    {115, 520, "Не взят по команде хоз. органа"},
    {117, 520, "Все шлейфы взяты"},
    {118, 520, "Все шлейфы сняты"},
    {120, 720, "Невозможно выполнить"},
    {121, 520, "Недопустимый адрес"},
    {122, 520, "Результат диагностики"},
}};

constexpr std::array<TLoopTestMessage, 6> kLoopTestMessages{{
    {123, 527, -1, 65, -1},
    {124, 525, -1, 65, -1},
    {125, 526, -1, 65, -1},
    {126, 525, 7, 32, 3},
    {127, 526, 7, 33, 3},
    {128, 498, 2, 18, 2},
}};

template <class TRow, std::size_t N>
const TRow* ModeRowOf(const std::array<TRow, N>& Rows, std::int32_t Code) {
  const auto row = std::find_if(Rows.begin(), Rows.end(), [&](const TRow& R) { return R.Code == Code; });
  return row == Rows.end() ? nullptr : &*row;
}

void ModeFaultPrefix(TMHFrame& F) { AddLoopFaultPrefix(static_cast<std::int32_t>(AerCodeValue(F.MHR) & 0xFF), F.EvText); }

// The zone's devices when the message names a zone, else the device.
void ModeSetDeviceOrZoneStates(TMHFrame& F, std::int32_t State, std::int32_t StateEx, std::int32_t StateHw) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.zoneId >= 1)
    F.DM.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, State, StateEx, StateHw);
  else
    F.DM.xUpdateDeviceState(mhr.OP_id, State, StateEx, StateHw);
}

TMHEnd RunModeEvent(TMHFrame& F, std::int32_t Code) {
  const TModeEventMessage* row = ModeRowOf(kModeEventMessages, Code);
  if (!row) return TMHEnd::Finish;
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x42000;
  mhr.EventCode = row->EventCode;
  if (row->Text) F.EvText = row->Text;
  mhr.MHResult |= kModeMarkR3;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  if (Code == 114 || Code == 115) ModeFaultPrefix(F);
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  if (Code == 120) {
    if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->DropCockedEventByBranchFailed(mhr.OP_id, -1);
  }
  return TMHEnd::Finish;
}

TMHEnd RunLoopTestReport(TMHFrame& F, std::int32_t Code) {
  const TLoopTestMessage* row = ModeRowOf(kLoopTestMessages, Code);
  if (!row) return TMHEnd::Finish;
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = Code == 128 ? 0x41000 : 0x42000;
  mhr.EventCode = row->EventCode;
  mhr.MHResult |= kModeMarkR3;
  if (Code == 128) mhr.AlarmViewParam = 1;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  ModeSetDeviceOrZoneStates(F, row->State, row->StateEx, row->StateHw);
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

// Devices whose exit also moves the device or zone, not only the loop.
bool ExitMovesDevice(PKrnConfigTreeNodeRec2 Dev) {
  if (!Dev || Dev->objType != kModeDeviceType) return false;
  const std::int32_t s = Dev->ObjSubtype;
  return (s >= 100 && s <= 103) || (s >= 110 && s <= 117) || s == 120 || s == 160;
}

// The try shown with "not armed before exit": (global parameter 240) - Left, with 0 shown
// as 1 and -1 as 0; none once Left is beyond the tries.
void ExitTryText(TMHFrame& F, std::int32_t Left) {
  const std::int32_t tries = parArmTriesBeforeExit.load();
  if (Left > tries + 1) return;
  const std::int32_t n = tries - Left;
  F.EvText = n == 0 ? "1" : n == -1 ? "0" : std::to_string(n);
}

}  // namespace

std::span<const TModeEventMessage> ModeEventMessages() noexcept { return kModeEventMessages; }
std::span<const TLoopTestMessage> LoopTestMessages() noexcept { return kLoopTestMessages; }

TMHEnd pmIsDisArmedWithoutCmd(TMHFrame& F) { return RunModeEvent(F, 113); }
TMHEnd pmNotArmedByPultCmd(TMHFrame& F) { return RunModeEvent(F, 114); }
TMHEnd pmNotArmedByXoCmd(TMHFrame& F) { return RunModeEvent(F, 115); }
TMHEnd pmAllShleifsArmed(TMHFrame& F) { return RunModeEvent(F, 117); }
TMHEnd pmAllShleifsDisarmed(TMHFrame& F) { return RunModeEvent(F, 118); }
TMHEnd pmImpossible2Execute(TMHFrame& F) { return RunModeEvent(F, 120); }
TMHEnd pmImpossibleAddress(TMHFrame& F) { return RunModeEvent(F, 121); }
TMHEnd pmDiagnosticsResult(TMHFrame& F) { return RunModeEvent(F, 122); }
TMHEnd pmTestAvaria(TMHFrame& F) { return RunLoopTestReport(F, 123); }
TMHEnd pmTestKZ(TMHFrame& F) { return RunLoopTestReport(F, 124); }
TMHEnd pmTestOpenCircuit(TMHFrame& F) { return RunLoopTestReport(F, 125); }
TMHEnd pmDisArmKZ(TMHFrame& F) { return RunLoopTestReport(F, 126); }
TMHEnd pmDisArmOpenCircuit(TMHFrame& F) { return RunLoopTestReport(F, 127); }
TMHEnd pmArmBeforeExitXO(TMHFrame& F) { return RunLoopTestReport(F, 128); }

TMHEnd pmEmergency(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 604;
  F.EvText.clear();
  mhr.MHResult |= kModeMarkR3;
  mhr.AlarmViewParam = 4;
  // Duress is never gated: an unknown loop still reports it.
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  if (mhr.ShleifId > 0) F.DM.xUpdateDeviceState(mhr.ShleifId, 7, 24, -1);
  TkrnObjCh* cache = kc.load();
  if (!cache || !cache->Get_ZonesPresent(mhr.OP_id)) F.DM.xUpdateDeviceState(mhr.OP_id, 7, 24, -1);
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

TMHEnd pmExitXO(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 496;
  mhr.MHResult |= kModeMarkR3;
  mhr.AlarmViewParam = 2;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  ModeFaultPrefix(F);
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  if (mhr.ShleifId > 0) {
    F.DM.xUpdateDeviceState(mhr.ShleifId, 3, 16, 3);
    if (ExitMovesDevice(F.DevNode)) ModeSetDeviceOrZoneStates(F, 3, 16, 3);
  } else {
    ModeSetDeviceOrZoneStates(F, 3, 16, 3);
  }
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

TMHEnd pmNotArmedBeforeExitXO(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 538;
  mhr.MHResult |= kModeMarkR3;
  mhr.AlarmViewParam = 4;
  mhr.CanResetAlarm = false;
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  std::int32_t left = 0;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (cocked && cocked->GetCockedEventParamsByCustId(mhr.cust_id, kExitBeforeArmAwaited, left)) {
    if (left == 0) {
      cocked->DropCockedByAECODECustId2(mhr.cust_id, kExitBeforeArmAwaited, 0);
      mhr.CanResetAlarm = true;
    } else {
      cocked->RestartCockedEventByCustId(mhr.cust_id, kExitBeforeArmAwaited, false);
    }
    ExitTryText(F, left);
  }
  ModeFaultPrefix(F);
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  ModeSetDeviceOrZoneStates(F, -1, 19, 3);
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

namespace {

// Code 131: the case of the device was closed.
void DeviceCaseClosed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x41000;
  mhr.EventCode = mhr.ShleifId > 0 || mhr.OPType == 159 || IsDevSubtypeGroup412(mhr.OPType, mhr.OPSubtype, true)
                      ? 291
                      : 285;
  ResolveDeviceCard(mhr, dm);
  if (mhr.EventCode == 285 && (IsDevSubtype700to722Ex(mhr.OPType, mhr.OPSubtype, true) ||
                               IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype)))
    mhr.EventCode = 291;
  const std::int32_t mode =
      mhr.OPType == kModeDeviceType && (mhr.OPSubtype == 3 || mhr.OPSubtype == 4) && !mhr.IsShifted ? 1 : 0;
  if (IsDevSubtypeGroup412(mhr.OPType, mhr.OPSubtype, true)) F.EvText = mhr.AddInfo ? *mhr.AddInfo : std::string();
  xLogMHREvent(F, mhr, F.EvText, dm, false, mode);
  F.DevNode = FrameNode(F, mhr.OP_id);
  const PKrnConfigTreeNodeRec2 dev = F.DevNode;
  if (!dev) return;
  NodeStore(dev->ObjInfo.LayoutA.IntOPSensors,
            static_cast<std::uint8_t>((NodeLoad(dev->ObjInfo.LayoutA.IntOPSensors) & 0x17) | 0x80));
  if (dev->objType == kModeDeviceType && dev->ObjSubtype == 708) {
    dm.xUpdateDeviceState(dev->id, 2, 0, 2);
  } else {
    const std::int32_t s = dev->ObjSubtype;
    if ((dev->ObjInfo.LayoutA.NMTWS & 0x04) != 0 && dev->objType == kModeDeviceType &&
        (s == 707 || s == 713 || s == 714 || s == 715))
      mhr.AlarmViewParam = 513;
    if (mhr.Cust_Status == 7 && IsDevSubtypeGroup200(mhr.OPType, mhr.OPSubtype))
      dm.xUpdateDeviceState(mhr.OP_id, mhr.Cust_Status, mhr.Cust_StatusEx, mhr.Cust_Status);
    if (TkrnObjCh* cache = kc.load())
      cache->UpdateOP_ISS_bit("xQardoMessageHandler(pmDeviceCaseClosed)", mhr.OP_id, 8, false, false);
  }
}

}  // namespace

TMHEnd pmDeviceCaseClosed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (F.Code == 131) {
    DeviceCaseClosed(F);
  } else if (F.Code == 179) {
    if (TkrnObjCh* cache = kc.load())
      cache->UpdateOP_ISS_bit("krn_QrdMsgHandler(pmTamperDisabled)", mhr.OP_id, 8, false, false);
  }
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
