#include "kernel/dbops/alarm_escalation.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <optional>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/sms_notify_thread.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/branch_arm_check.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/device_state_derivation.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

namespace {

constexpr TDateTime kEscSecond = 1.0 / 86400;
constexpr std::int32_t kEscPanelType = 157;
constexpr std::int32_t kEscLoopType = 162;
constexpr std::int32_t kArmRequestPot = 6;
constexpr std::int32_t kSimAlarmPot = 14;
constexpr std::int32_t kSimAlarmTag = 3;
constexpr std::int32_t kSimErrorBits = 0x8000 | 0x800000;
// A tree deeper than this is taken for a cycle.
constexpr int kEscMaxDepth = 64;

std::uint32_t EscPotBit(std::int32_t Pot) { return 1u << (Pot - 1); }

bool EscCardCached(std::int32_t CustId) {
  TkrnCustsCh* cards = kcusts.load();
  return cards != nullptr && cards->Get_CustById(CustId) != nullptr;
}

bool EscNodeCopy(TDM_44& DM, std::int32_t Id, TKrnConfigTreeNodeRec2& N) {
  TkrnObjCh* cache = kc.load();
  return cache != nullptr && cache->Get_ObjectById2(Id, &N, DM.thrname);
}

// A troubled card: armed with extended state 6, or with a trigger in pot 1.
void AlarmTroubledCard(TDM_44& DM, std::int32_t CustId, std::int32_t DevId, const std::string& AddInfo,
                       bool Notify) {
  std::int32_t s = 0, ex = 0;
  TDateTime at = 0;
  const bool known = xGetCustStatusInfo(DM, CustId, s, ex, at);
  if (!(known && s == 2 && ex == 6) && xGetAlarmIdByCustID(DM, CustId, 1) == 0) return;
  DM.xUpdateDeviceState(DevId, 7, 0, 7);
  xUpdateCustState2(DM, CustId, 7, 56, true, 0, -1, -1, true);
  xRmAlaByCustIdFromSpecPot(DM, CustId, 1, false);
  const std::uint32_t ev = DM.xLogEvent(DevId, KrnAppObjId.load(), 512, -1, 0x104000, CustId, -1, AddInfo);
  xSmartUpdateAlarmWithStatusTecCode(DM, DevId, CustId, ev, 2, -1, 512, 0, "xSetAlarmOnTroubleCusts");
  if (TKrnGsmNotify* sms = KrnGsmNotify.load(); Notify && sms != nullptr)
    sms->AddGsmNotify("TroubleToAlarm", CustId, 14, "", -1, -1, "", "");
}

void TroubleWalk(TDM_44& DM, std::int32_t CustId, bool AllDirection, const std::string& AddInfo, bool Notify,
                 int Depth) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr || Depth > kEscMaxDepth) return;
  const PKrnConfigTreeNodeRec2 bound = cache->Get_ObjectByCustId(CustId, DM.thrname);
  TKrnConfigTreeNodeRec2 dev{};
  if (bound == nullptr || !EscNodeCopy(DM, bound->id, dev)) return;
  if (!AllDirection) return AlarmTroubledCard(DM, CustId, dev.id, AddInfo, false);
  TKrnConfigTreeNodeRec2 panel = dev;
  for (int up = 0; panel.objType != kEscPanelType; ++up) {
    if (up > kEscMaxDepth || !EscNodeCopy(DM, panel.parID, panel)) return;
  }
  for (const std::int32_t id : cache->Get_ChildsIdsByObjID(panel.id, false, DM.thrname)) {
    TKrnConfigTreeNodeRec2 child{};
    if (!EscNodeCopy(DM, id, child) || child.cust_id <= 0) continue;
    const std::int32_t childCard = child.cust_id;
    if (child.objType == kEscPanelType && childCard != CustId) {
      TroubleWalk(DM, childCard, true, "Опрос", false, Depth + 1);
    } else {
      AlarmTroubledCard(DM, childCard, child.id, AddInfo, Notify);
    }
  }
}

bool EscSubtypeIn(std::int32_t Subtype, std::initializer_list<std::int32_t> Set) {
  return std::find(Set.begin(), Set.end(), Subtype) != Set.end();
}
constexpr std::initializer_list<std::int32_t> kTechFireLoopSubtypes = {3, 4, 8};
constexpr std::initializer_list<std::int32_t> kDirectionAlarmLoopSubtypes = {1, 2, 3, 4, 8, 9, 14};

std::int32_t ArmedZonesSingleDevice(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::int32_t ActionMode) {
  const std::int32_t r = xCheckIsArmed(DM, MHR.OP_id, ActionMode);
  if (r <= 0) return -1;
  TKrnConfigTreeNodeRec2 dev{};
  if (EscNodeCopy(DM, MHR.OP_id, dev)) {
    MHR.OPType = dev.objType;
    MHR.OPSubtype = dev.ObjSubtype;
  }
  const std::int32_t pot = (ActionMode & 0x10) != 0 && (r & 4) == 0 ? 2 : 3;
  if (IsDevSubtypeGroup412(MHR.OPType, MHR.OPSubtype, false) || MHR.Cust_StatusEx == 837) {
    MHR.AlarmViewParam &= ~0xFF;
    if (!xCheckAlarmAsNewParam(DM, MHR.cust_id, MHR.OP_id, pot, MHR.AlarmViewParam, 0, false))
      MHR.AlarmViewParam = 7;
  }
  MHR.Cust_Status = 7;
  DM.xUpdateDeviceState(MHR.OP_id, 7, MHR.Cust_StatusEx, -1);
  xUpdateCustState2(DM, MHR.cust_id, 7, MHR.Cust_StatusEx, true, 0, -1, -1, true);
  MHR.Cust_StatusUpdated = KrnNow();
  if (const std::uint32_t held = xGetAlarmIdByCustID(DM, MHR.cust_id, pot); held != 0) {
    xDoUpdateAlarmAttrs(DM, MHR.cust_id, pot, MHR.AlarmViewParam, MHR.EventCode, held, false, true);
    return 0;
  }
  const char* text = (r & 2) != 0 ? "Режимное время " : (r & 4) != 0 ? "Не охраняется " : "";
  MHR.EventId = DM.xLogEvent(MHR.OP_id, MHR.ComDevId > 0 ? MHR.ComDevId : KrnAppObjId.load(), MHR.EventCode,
                             MHR.MsgId, MHR.EventClass, MHR.cust_id, -1, text);
  ++MHR.LoggedEventCount;
  xSmartUpdateAlarmWithStatusTecCode(DM, MHR.OP_id, MHR.cust_id, MHR.EventId, pot, MHR.MsgId, MHR.EventCode,
                                     MHR.AlarmViewParam, "xSetAlarmOnArmedZones");
  return 1;
}

// One object of the failed direction goes to alarm in pot 2 under its own card.
void RaiseDirectionObject(TDM_44& DM, const TKrnMsgHandlerRec& MHR, std::int32_t ObjId, std::int32_t CustId) {
  const std::uint32_t ev =
      DM.xLogEvent(ObjId, KrnAppObjId.load(), MHR.EventCode, MHR.MsgId, 0x44000, CustId, -1, "");
  xSmartUpdateAlarmWithStatusTecCode(DM, ObjId, CustId, ev, 2, MHR.MsgId, MHR.EventCode, MHR.AlarmViewParam,
                                     "xSetAlarmOnArmedZones");
  xUpdateCustState2(DM, CustId, 7, MHR.Cust_StatusEx, true, 85, -1, -1, true);
}

std::int32_t ArmedZonesDevice(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::int32_t Mode, std::int32_t ActionMode,
                              int Depth);

// A sub-device or partition with its own card below the failed device.
std::int32_t ArmedZonesChildPanel(TDM_44& DM, TKrnMsgHandlerRec& MHR, const TKrnConfigTreeNodeRec2& Child,
                                  std::int32_t Mode, std::int32_t ActionMode, int Depth) {
  TKrnMsgHandlerRec L = MHR;
  L.OP_id = Child.id;
  L.OPType = Child.objType;
  L.OPSubtype = Child.ObjSubtype;
  L.ShleifId = -1;
  L.zoneId = Child.ZONE_ID;
  L.cust_id = Child.cust_id;
  L.MsgCode = 14;
  L.EventClass = 0x44000;
  if (L.cust_id > 0) DM.xGetCustInfo2(L);
  std::int32_t raised = 0;
  const bool perZone = Child.ZONE_ID > 0 && (ActionMode & 0x40) == 0;
  const auto writeChild = [&](std::int32_t State) {
    if (perZone) {
      DM.xUpdateAllZoneDeviceStates(Child.ZONE_ID, Child.id, State, MHR.Cust_StatusEx, -1);
      if (Child.ObjSubtype == 3) DM.xUpdateDeviceState(Child.id, State, MHR.Cust_StatusEx, -1);
    } else {
      DM.xUpdateDeviceState(Child.id, State, MHR.Cust_StatusEx, -1);
    }
  };
  bool handled = false;
  if (parDamage2Alarm.load()) {
    if (IsDevSubtype700to722Ex(Child.objType, Child.ObjSubtype, false) && (Mode & 0x02) == 0) {
      handled = true;
    } else {
      const std::int32_t armed = L.Cust_Status == 2                                 ? 0
                                 : IsDevSubtypeGroup200(Child.objType, Child.ObjSubtype)
                                     ? xCheckIsArmed(DM, Child.id, AlarmGlassFlags.load())
                                     : 0;
      if (L.Cust_Status == 2 || armed != 0) {
        handled = true;
        ++raised;
        writeChild(7);
        L.Cust_Status = 7;
        L.Cust_StatusEx = MHR.Cust_StatusEx;
        L.Cust_StatusUpdated = KrnNow();
        ++MHR.LoggedEventCount;
        RaiseDirectionObject(DM, L, Child.id, Child.cust_id);
      }
    }
  }
  if (!handled) writeChild(-1);
  L.Cust_Status = MHR.Cust_Status;
  L.Cust_StatusEx = MHR.Cust_StatusEx;
  if (Child.ObjSubtype != 717 && Child.ObjSubtype != 721 && !IsDevSubtypeGroup200(Child.objType, Child.ObjSubtype))
    raised += ArmedZonesDevice(DM, L, Mode, ActionMode, Depth + 1);
  return raised;
}

std::int32_t ArmedZonesDevice(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::int32_t Mode, std::int32_t ActionMode,
                              int Depth) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr || Depth > kEscMaxDepth) return 0;
  if (MHR.ZoneCount == 0 || MHR.ShleifCount == 0) cache->Get_ZoneInfo(MHR);
  const std::int32_t card = MHR.cust_id;
  const std::int32_t devId = MHR.OP_id;
  const bool group412 = IsDevSubtypeGroup412(MHR.OPType, MHR.OPSubtype, false);
  const std::uint32_t pots24 = KrnPotNumToMask(2) | KrnPotNumToMask(4);
  if (group412 || MHR.Cust_StatusEx == 837) {
    MHR.AlarmViewParam &= ~0xFF;
    if (!xCheckAlarmAsNewParam(DM, card, devId, 2, MHR.AlarmViewParam, pots24, false)) MHR.AlarmViewParam += 7;
  }
  if (MHR.Cust_Status == 7 && MHR.Cust_StatusEx == 72 && xIsExistingAlarmByCustId(DM, card, pots24, 0)) return 0;
  const bool par26 = parDamage2Alarm.load();
  const bool channel = MHR.QardoType == 24 || IsType156StateBit(MHR.UTType, MHR.UTSubtype);
  const Tabc children =
      isVekraAEx(MHR.OPType, MHR.OPSubtype, false) && ActionMode == 0x40
          ? cache->Get_ChildsByFunction(
                devId, [](std::int32_t T, std::int32_t S) { return T == kEscPanelType && (S == 717 || S == 721); },
                false, DM.thrname)
          : cache->Get_ChildsIdsByObjID(devId, false, DM.thrname);
  std::int32_t raised = 0, otherOwners = 0, techFire = 0;
  bool otherRaised = false;
  for (const std::int32_t id : children) {
    TKrnConfigTreeNodeRec2 child{};
    if (!EscNodeCopy(DM, id, child)) continue;
    if (child.objType == kEscPanelType) {
      raised += ArmedZonesChildPanel(DM, MHR, child, Mode, ActionMode, Depth);
      continue;
    }
    if (child.objType != kEscLoopType) continue;
    if (child.cust_id != card) {
      TKrnMsgHandlerRec L = MHR;
      L.ShleifId = child.id;
      L.SlaveId = -1;
      L.zoneId = child.ZONE_ID;
      L.cust_id = child.cust_id;
      L.MsgCode = 14;
      L.EventClass = 0x44000;
      ++otherOwners;
      bool handled = false;
      if (par26 && child.cust_id > 0) {
        DM.xGetCustInfo2(L);
        if (L.Cust_Status == 2) {
          handled = true;
          DM.xUpdateDeviceState(child.id, 7, MHR.Cust_StatusEx, -1);
          if (!cache->Get_ZonesPresent(devId)) DM.xUpdateDeviceState(devId, 7, MHR.Cust_StatusEx, -1);
          if (child.ObjSubtype != 7) {
            ++raised;
            ++MHR.LoggedEventCount;
            RaiseDirectionObject(DM, MHR, child.id, child.cust_id);
            otherRaised = true;
          }
        }
      }
      if (!handled) DM.xUpdateDeviceState(child.id, -1, MHR.Cust_StatusEx, -1);
      continue;
    }
    if (!par26 || child.State != 2) continue;
    if (channel) {
      if (!EscSubtypeIn(child.ObjSubtype, kDirectionAlarmLoopSubtypes)) continue;
      DM.xUpdateDeviceState(child.id, 7, MHR.Cust_StatusEx, -1);
      DM.xUpdateDeviceState(devId, 7, MHR.Cust_StatusEx, -1);
      if (EscSubtypeIn(child.ObjSubtype, kTechFireLoopSubtypes)) ++techFire;
    } else if (EscSubtypeIn(child.ObjSubtype, kTechFireLoopSubtypes)) {
      ++techFire;
      if (MHR.Cust_Status != 2) {
        DM.xUpdateDeviceState(child.id, 7, MHR.Cust_StatusEx, -1);
        DM.xUpdateDeviceState(devId, 7, MHR.Cust_StatusEx, -1);
      }
    }
  }
  bool parentArmed = true;
  TKrnConfigTreeNodeRec2 self{}, parent{};
  if (EscNodeCopy(DM, devId, self) && EscNodeCopy(DM, self.parID, parent) && parent.objType == kEscPanelType &&
      parent.ObjSubtype == 4) {
    std::int32_t s = 0, ex = 0;
    TDateTime at = 0;
    parentArmed = xGetCustStatusInfo(DM, parent.cust_id, s, ex, at) && s == 2;
  }
  if (par26 && parentArmed && otherOwners < 2 && !otherRaised &&
      ((MHR.Cust_Status == 2 && (group412 || channel)) || techFire > 0)) {
    const std::string text =
        MHR.Cust_Status == 3 && techFire > 0 ? Format("TC/ПС - %d", techFire) : std::string();
    MHR.Cust_Status = 7;
    if (MHR.Cust_StatusEx == 0) MHR.Cust_StatusEx = 30;
    MHR.Cust_StatusUpdated = KrnNow();
    MHR.EventClass = 0x44000;
    if (!(group412 && MHR.EventId != 0)) {
      MHR.EventId =
          DM.xLogEvent(devId, KrnAppObjId.load(), MHR.EventCode, MHR.MsgId, 0x44000, card, -1, text);
      ++MHR.LoggedEventCount;
    }
    const PKrnConfigTreeNodeRec2 top = cache->Get_ForerunnerByTypeFirst(devId, kEscPanelType, DM.thrname);
    if (channel || group412 || (top != nullptr && top->id != devId && !MHR.IsBranchCard)) {
      ++raised;
      xSmartUpdateAlarmWithStatusTecCode(DM, devId, card, MHR.EventId, 2, MHR.MsgId, MHR.EventCode,
                                         MHR.AlarmViewParam, "xSetAlarmOnArmedZones");
    }
    xUpdateCustState2(DM, card, 7, MHR.Cust_StatusEx, true, 85, -1, -1, true);
  } else if ((Mode & 0x01) != 0 && otherOwners >= 2) {
    if (!xIsExistingAlarmByCustId(DM, card, KrnPotNumToMask(2), 0)) {
      MHR.Cust_Status = 2;
      MHR.Cust_StatusEx = 0;
      DM.xUpdateDeviceState(devId, 2, 0, 2);
      xUpdateCustState2(DM, card, 2, 0, true, 85, -1, -1, true);
    }
  } else if (MHR.IsBranchCard) {
    if (MHR.Cust_StatusEx == 0) MHR.Cust_StatusEx = 30;
    MHR.Cust_Status = 7;
    DM.xUpdateDeviceState(devId, 7, MHR.Cust_StatusEx, -1);
    xUpdateCustState2(DM, card, 7, MHR.Cust_StatusEx, true, 0, -1, -1, true);
  }
  return raised;
}

}  // namespace

std::int32_t xSetAlarmOnArmedZones(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::int32_t Mode, std::int32_t ActionMode) {
  if ((ActionMode & 0x08) != 0) return ArmedZonesSingleDevice(DM, MHR, ActionMode);
  try {
    return ArmedZonesDevice(DM, MHR, Mode, ActionMode, 0);
  } catch (const std::exception& E) {
    KrnLogError("Функция(TDM_44.xSetAlarmOnArmedZones)", E.what());
  }
  return 0;
}

void xSetAlarmOnTroubleCusts(TDM_44& DM, std::int32_t CustIdInDirection, bool AllDirection,
                             const std::string& ADDINFO, bool SendGSMNotify) {
  try {
    TroubleWalk(DM, CustIdInDirection, AllDirection, ADDINFO, SendGSMNotify, 0);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xSetAlarmOnTroubleCusts"), E.what());
  }
}

void xDoCheckArmReqPot(TDM_44& DM, std::int32_t InactivityDuration, bool DoSetAlarmIfNotArmed) {
  try {
    TkrnLocalAlarmTable* table = LocalAlarmTable();
    if (table == nullptr) return;
    const TDateTime limit = KrnNow() - InactivityDuration * kEscSecond;
    for (const std::uint32_t id : table->GetAlarmIdsList(0, 0, kArmRequestPot, 0, true)) {
      try {
        const std::optional<TAlarmRec> a = table->GetAlarmIdById(id);
        TKrnConfigTreeNodeRec2 dev{};
        if (!a || a->AlarmStatus == 317 || a->AlarmStatus == 318 || a->ObjId < 1 || a->CustId < 1 ||
            !EscCardCached(a->CustId) || !EscNodeCopy(DM, a->ObjId, dev))
          continue;
        std::int32_t s = 0, ex = 0;
        TDateTime at = 0;
        xGetCustStatusInfo(DM, a->CustId, s, ex, at);
        const bool older = a->AlarmDate < limit;
        if (!older && !(DoSetAlarmIfNotArmed && s == 3 && ex == 9)) continue;
        if (s == 3) {
          xRemoveAlarm(DM, true, id, false, 0, 0, false);
          const std::uint32_t ev =
              DM.xLogEvent(a->ObjId, KrnAppObjId.load(), 607, -1, 0x204000, a->CustId, -1, "");
          DM.xUpdateDeviceState(a->ObjId, 7, 27, -1);
          xUpdateCustState2(DM, a->CustId, 7, 27, true, 0, -1, -1, true);
          xSmartUpdateAlarmWithStatusTecCode(DM, a->ObjId, a->CustId, ev, 2, -1, 607, 4, "xDoCheckArmReqPot");
        } else if (s == 2) {
          xRemoveAlarm(DM, false, id, false, 0, 0, false);
        }
      } catch (const std::exception&) {
        // One request's fault leaves the others to be checked.
      }
    }
  } catch (const std::exception& E) {
    KrnLogError("Функция(TDM_44.xDoCheckArmReqPot)", E.what());
  }
}

std::int32_t xDoRefreshAlarms(TDM_44& DM, std::int32_t AlarmExtState, std::int32_t InactivityDuration) {
  try {
    TkrnLocalAlarmTable* table = LocalAlarmTable();
    if (table == nullptr) return 0;
    const TDateTime limit = KrnNow() - InactivityDuration * kEscSecond;
    const Tabu ids = table->GetAlarmIdsList(0, 0, 2, 0, true);
    WriteAlarmsLog(Format("%s(%d): AlarmExtState=%d,InactivityDuration=%d,PotId=%d", "DoRefreshAlarms",
                          static_cast<std::int32_t>(ids.size()), AlarmExtState, InactivityDuration, 2));
    for (const std::uint32_t id : ids) {
      try {
        const std::optional<TAlarmRec> a = table->GetAlarmIdById(id);
        TKrnConfigTreeNodeRec2 dev{};
        if (!a || !(a->AlarmDate < limit) || !EscCardCached(a->CustId) || !EscNodeCopy(DM, a->ObjId, dev)) continue;
        std::int32_t s = 0, ex = 0;
        TDateTime at = 0;
        if (!xGetCustStatusInfo(DM, a->CustId, s, ex, at) || ex != AlarmExtState) continue;
        const std::int32_t state = dev.state_hw == 2 ? 2 : 3;
        const std::int32_t written = dev.objType == kEscLoopType ? dev.parID : a->ObjId;
        DM.xUpdateDeviceState(written, state, 0, -1);
        xUpdateCustState2(DM, a->CustId, state, 0, true, 0, -1, -1, true);
        xRemoveAlarm(DM, false, id, true, 0, 0, false);
      } catch (const std::exception&) {
        // One alarm's fault leaves the others to be refreshed.
      }
    }
  } catch (const std::exception& E) {
    KrnLogError("Функция(TDM_44.xDoRefreshAlarm)", E.what());
  }
  return 0;
}

void xUpdateAlarmNoTestMsg(TDM_44& DM, TKrnMsgHandlerRec& MHR) {
  TkrnLocalAlarmTable* table = LocalAlarmTable();
  const std::int32_t pot = parLineFailToOperativeGlass.load() ? 2 : 3;
  const std::int32_t card = MHR.cust_id;
  const std::uint32_t e = xGetExistingAlarmByCustId(DM, card, EscPotBit(pot) | EscPotBit(10), true, 0);
  std::optional<TAlarmRec> eRec = e != 0 && table != nullptr ? table->GetAlarmIdById(e) : std::nullopt;
  MHR.EventCode = 482;
  bool log = true;
  const auto attrsOne = [&](std::int32_t Code) {
    if (eRec) xDoUpdateAlarmAttrs(DM, card, eRec->id_Glass, 1, Code, e, false, true);
  };
  if (MHR.OPType == kEscPanelType && (MHR.OPSubtype == 417 || MHR.OPSubtype == 425)) {
    if (!IsGZAssignedByCustId(DM, card)) {
      if (e != 0) xRemoveAlarm(DM, false, e, false, 0, 0, false);
    } else {
      attrsOne(482);
    }
    DM.xUpdateDeviceState(MHR.OP_id, 2, 0, -1);
    xUpdateCustState2(DM, card, 2, 0, false, 0, -1, -1, true);
    log = MHR.MsgCode != 322 && MHR.MsgCode != 42;
  } else {
    std::int32_t state = 0, stateEx = 0, hw = 0;
    if (!xGetMSlSZNewState(DM, MHR.OP_id, 7, state, stateEx, hw, false, false)) {
      xUpdateCustState2(DM, card, MHR.Cust_Status, MHR.Cust_StatusEx, false, 0, -1, -1, true);
      log = MHR.MsgCode != 322 && MHR.MsgCode != 42;
      attrsOne(482);
    } else if (IsGZAssignedByCustId(DM, card)) {
      DM.xUpdateDeviceState(MHR.OP_id, state, stateEx, hw);
      xUpdateCustState2(DM, card, state, stateEx, true, 0, -1, -1, true);
      if (eRec) attrsOne(eRec->AlarmStatus);
    } else {
      if (stateEx == 49) state = 2, stateEx = 0;
      if (stateEx == 48) state = 3, stateEx = 0;
      DM.xUpdateDeviceState(MHR.OP_id, state, stateEx, state);
      xUpdateCustState2(DM, card, state, stateEx, true, 0, -1, -1, true);
      if (e != 0) {
        xRemoveAlarm(DM, false, e, false, 0, 0, false);
      } else if (const std::uint32_t longTerm = xGetAlarmIdByCustID(DM, card, 4); longTerm != 0) {
        xDoUpdateAlarmAttrs(DM, card, 4, state == 3 ? 2 : 1, 482, longTerm, false, true);
      }
    }
  }
  if (log) {
    MHR.EventId = DM.xLogEvent(MHR.OP_id, MHR.ComDevId > 0 ? MHR.ComDevId : KrnAppObjId.load(), MHR.EventCode, -1,
                               0x40400, card, -1, "после пропуска теста");
  }
}

void ClearSIMError(TDM_44& DM, std::int32_t ObjectId) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  std::int32_t card = 0;
  {
    const SyncWriteGuard guard(cache->Store().Lock(), "ClearSIMError");
    const PKrnConfigTreeNodeRec2 node = cache->iGet_ObjectById(ObjectId);
    if (!node) return;
    const std::int32_t priority = NodeLoad(node->DevChnPriority);
    if ((priority & kSimErrorBits) == 0) return;
    NodeStore(node->DevChnPriority, priority & ~kSimErrorBits);
    card = NodeLoad(node->cust_id);
  }
  if (const std::uint32_t id = xGetAlarmIdByOpIDAndTag(DM, ObjectId, kSimAlarmPot, kSimAlarmTag, false); id != 0)
    xRemoveAlarm(DM, false, id, false, 0, 0, false);
  std::int32_t s = 0, ex = 0;
  TDateTime at = 0;
  if (!xGetCustStatusInfo(DM, card, s, ex, at) || !(ex == 137 || (ex >= 140 && ex <= 142))) return;
  DM.xUpdateDeviceState(ObjectId, s, 0, -1);
  xUpdateCustState2(DM, card, s, 0, true, 0, -1, -1, true);
}

}  // namespace qardoa::krn
