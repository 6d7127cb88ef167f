#include "kernel/dbops/alarm_escalation.h"

#include <exception>
#include <optional>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/sms_notify_thread.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/device_state_derivation.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"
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

}  // namespace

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
