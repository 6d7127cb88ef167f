// The card cases of arming and disarming: armed, disarmed, arm request, not armed, arming
// failed and the refresh of the current state.
#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/emergency_handoff.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_cases.h"
#include "kernel/intake/card_state_steps.h"
#include "kernel/intake/card_state_support.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/otv_snapshots.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kReset = kCardIdClearArmRequest;  // the write also clears the arm request

std::uint32_t Pots(std::initializer_list<std::uint32_t> Numbers) {
  std::uint32_t mask = 0;
  for (const std::uint32_t n : Numbers) mask |= KrnPotNumToMask(n);
  return mask;
}

bool AnswersPoll(const TKrnMsgHandlerRec& m) {
  return m.IsOperatorCmdAnswer && (m.QueryCmdCode == 4 || m.QueryCmdCode == 5);
}

// Not logging an arm or disarm event that changed nothing; otherwise logging it once.
void UnchangedEventRule(TCustStateCall& C, std::int32_t Obj, std::int32_t UserId, const std::string& Text) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (C.SkipUnchangedArmEvent && m.Cust_Status == C.oldstatus && m.Cust_StatusEx == C.oldstatusext &&
      !m.IsOperatorCmdAnswer) {
    m.SmartUpdateAlarmIsPresent = true;
    return;
  }
  if (m.EventId != 0) return;
  m.EventId = C.DM.xLogEvent(Obj, UserId, m.EventCode, m.MsgId, m.EventClass, m.cust_id, -1, Text);
  ++m.LoggedEventCount;
  m.SmartUpdateAlarmIsPresent = false;
}

// Removes the card's alarm in pot 2; true when it had one.
bool RemovePot2Alarm(TCustStateCall& C) {
  const std::uint32_t alarm = xGetAlarmIdByCustID(C.DM, C.MHR.cust_id, 2);
  if (alarm != 0) xRemoveAlarm(C.DM, alarm, false, 0, 0, true);
  return alarm != 0;
}

void DropFail2Alarm(TCustStateCall& C, std::int32_t Delay) {
  if (TCockedEventHandler* awaited = CardAwaitedEvents()) awaited->DropFail2AlarmByCustId2(C.MHR.cust_id, Delay);
}

void DropAwaited(TCustStateCall& C, std::int32_t Code) {
  if (TCockedEventHandler* awaited = CardAwaitedEvents()) awaited->DropCockedByAECODECustId2(C.MHR.cust_id, Code, 0);
}

bool HasAwaited(TCustStateCall& C, std::int32_t Code) {
  TCockedEventHandler* awaited = CardAwaitedEvents();
  std::int32_t left = 0;
  return awaited != nullptr && awaited->GetCockedEventParamsByCustId(C.MHR.cust_id, Code, left);
}

// An answer to "Опросить" counts for the device's awaited branch check.
void CountBranchAnswer(TCustStateCall& C) {
  const TKrnMsgHandlerRec& m = C.MHR;
  if (m.IsBranchCard || !m.IsOperatorCmdAnswer || m.QueryCmdCode != 4) return;
  TCockedEventHandler* awaited = CardAwaitedEvents();
  if (awaited == nullptr) return;
  TkrnObjCh* cache = kc.load();
  const bool alt = cache != nullptr && cache->IsAltDevice(m.OP_id);
  awaited->IncCockedEventBranchMsgCountByDeviceId(m.OP_id, 320, alt ? 2 : 1);
}

void ArmCardInAlarm(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  bool refused = false;
  bool accepted = false;
  if (m.CanResetAlarm && (m.IsGZActionInProgress || !m.CanDropGZAction)) {
    m.CanResetAlarm = false;
    refused = true;
  } else if (m.IsTCShleif && xCheckAlarmIsAccepted(C.DM, m.cust_id, m.ShleifId)) {
    m.CanResetAlarm = true;
    accepted = true;
  }
  const bool caseAlarm = m.Cust_StatusEx == 72 || m.Cust_StatusEx == 93;
  const bool panic =
      (m.IsTCShleif && (m.Cust_StatusEx == 31 || m.Cust_StatusEx == 96) &&
       !(m.CanResetAlarm && !m.IsAutoStateReqAnswer)) ||
      (m.IsBranchCard && caseAlarm);
  const bool linkAlarm = m.IsBranchCard && (m.Cust_StatusEx == 30 || m.Cust_StatusEx == 80);
  if (!m.CanResetAlarm && !linkAlarm && !IsDevSubtype433(m.OPType, m.OPSubtype)) {
    if (panic && !caseAlarm) {
      m.EventCode = 319;
      m.Cust_StatusEx = 96;
      m.EventClass = 0x44000;
      m.AlarmViewParam = 1;
      if (IsDevSubtypeGroup200(m.OPType, m.OPSubtype))
        TkrnOtvSnapshots::UpdateAllRecsByDevId(m.ShleifId, m.Cust_Status, m.Cust_StatusEx, m.Cust_Status);
      m.EventId = 0;
    } else if (panic) {
      m.SmartUpdateAlarmIsPresent = true;
    } else {
      if (refused) {
        m.Cust_Status = 2;
        m.Cust_StatusEx = 0;
        m.EventCode = 501;
        m.SmartUpdateAlarmIsPresent = false;
      } else {
        m.EventCode = 312;
        m.Cust_StatusEx = 49;
        m.EventClass = 0x44000;
      }
      m.AlarmViewParam = 1;
    }
    const std::int32_t obj = LoopOrSlaveObject(m);
    UnchangedEventRule(C, obj, KrnAppObjId.load(), {});
    if (!m.SmartUpdateAlarmIsPresent) UpdateCardAlarm(C, obj, 2, m.AlarmViewParam, "pmArmed");
  } else {
    DropFail2Alarm(C, 15);
    bool removedPot2 = false;
    if (panic) {
      if (m.CanResetAlarm && m.IsBranchCard && caseAlarm) {
        m.Cust_Status = 2;
        m.Cust_StatusEx = 0;
        removedPot2 = RemovePot2Alarm(C);
      } else {
        m.Cust_StatusEx = 96;
      }
    } else {
      if (m.Cust_StatusEx == 93)
        if (TkrnObjCh* cache = kc.load()) cache->UpdateOP_ISS_bit("xExamineCustStatus3", m.OP_id, 0x40, false, false);
      m.Cust_Status = 2;
      m.Cust_StatusEx = 0;
      if (m.IsAutoStateReqAnswer) removedPot2 = RemovePot2Alarm(C);
      TCockedEventHandler* awaited = CardAwaitedEvents();
      const bool removeOthers = (!removedPot2 && !AnswersPoll(m)) ||
                                (m.IsOperatorCmdAnswer && awaited != nullptr &&
                                 awaited->GetAECodeByCustId(m.cust_id) == 640);
      if (removeOthers) xRemoveAlarmByCust_id(C.DM, m.cust_id, false, Pots({5, 7, 14}), Pots({2}));
    }
    if (accepted) {
      C.DM.xUpdateDeviceState(m.ShleifId, m.Cust_Status, m.Cust_StatusEx, 2);
      C.DM.xLogEvent(m.ShleifId, KrnAppObjId.load(), 1020, m.MsgId, m.EventClass, m.cust_id, -1, "112");
    }
  }
  m.Cust_StatusUpdated = KrnNow();
  WriteCardStateWithXo(C, m.cust_id | kReset, false, m.CanDropGZAction);
}

// An arming report on a triggered card is an alarm.
void ArmTriggeredCard(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  const std::int32_t obj = LoopObject(m);
  m.EventCode = 312;
  m.EventClass = 0x204400;
  m.Cust_Status = 7;
  m.Cust_StatusEx = 49;
  C.DM.xUpdateDeviceState(obj, 7, 49, 2);
  m.EventId = C.DM.xLogEvent(obj, EventSourceId(m), m.EventCode, m.MsgId, m.EventClass, m.cust_id, -1, "Сработка");
  DropAwaited(C, 1);
  UpdateCardAlarm(C, obj, 2, 4, "pmArmed");
  C.Result = xUpdateCustState2_1(C.DM, m.cust_id, 7, 49, m.Cust_CurrentXoId, true, true);
  GsmNotice(C, "CustStatus(Alarm)", 14, -1, -1);
}

void ArmCard(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  DropFail2Alarm(C, 15);
  DropAwaited(C, 8);
  bool hardware = false;
  if (!(IsDevSubtypeGroup200(m.OPType, m.OPSubtype) && m.Cust_Status == 3)) {
    m.Cust_Status = 2;
    hardware = m.Cust_StatusEx == 100;
    m.Cust_StatusEx = 0;
  } else if (m.ShleifId < 1) {
    m.Cust_Status = 2;
  }
  m.Cust_StatusUpdated = KrnNow();
  if (!hardware && m.MsgCode == 1 && !m.IsOperatorCmdAnswer && IsDevSubtypeGroup100Short(m.OPType, m.OPSubtype)) {
    m.EventId = C.DM.xGetNextEventId();
    if (m.Cust_Status != C.oldstatus && parFixArmOrDisArmWithoutCmd.load() &&
        !IsDevSubtypeGroup115(m.OPType, m.OPSubtype) && !HasAwaited(C, 0))
      UpdateCardAlarm(C, ZoneLoopObject(m), 9, 4, "pmArmed");
  } else {
    std::uint32_t keep = m.CanResetAlarm ? Pots({5, 7}) : Pots({5, 7, 8, 6, 2, 14, 4});
    if (m.IsGZActionInProgress || !m.CanDropGZAction) {
      keep |= Pots({2});
      if (C.oldstatus == 3 && m.CanResetAlarm) {
        m.AlarmViewParam = 1;
        UpdateCardAlarm(C, LoopOrSlaveObject(m), 2, 1, "pmArmed");
      }
    }
    xRemoveAlarmByCust_id(C.DM, m.cust_id, false, keep, Pots({2, 14, 10}));
  }
  CountBranchAnswer(C);
  WriteCardStateWithXo(C, m.cust_id | kReset, hardware, m.CanDropGZAction);
  if (hardware) {
    ActionResult(C, m.Cust_Status, m.Cust_StatusEx, true, "HWARMING");
    xDropAlarm(C.DM, m.cust_id, -1, 0, 8, false, 0, true);
  }
}

void DisarmCardInAlarm(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  bool refused = false;
  if (m.CanResetAlarm && (m.IsGZActionInProgress || !m.CanDropGZAction)) {
    m.CanResetAlarm = false;
    refused = true;
  }
  if (!m.CanResetAlarm) {
    if (!TryDisarmAfterRestoreCmd(3, m, C.DM)) {
      if (m.Cust_StatusEx == 24) {
        GsmNotice(C, "CustStatus(Otv)", 116);
      } else if (!m.IsJustArmedLoopMask && m.Cust_StatusEx != 23) {
        m.Cust_StatusEx = 48;
      }
      m.EventClass = 0x44000;
      if (m.Cust_StatusEx == 24) {
        m.EventCode = 311;
        m.AlarmViewParam = 0x104;
        m.SmartUpdateAlarmIsPresent = true;
      } else if (!m.IsJustArmedLoopMask) {
        m.EventCode = 311;
        m.AlarmViewParam = 2;
      } else {
        m.EventCode = 512;
        m.AlarmViewParam = 5;
      }
      const std::int32_t obj = LoopOrSlaveObject(m);
      UnchangedEventRule(C, obj, EventSourceId(m), m.AddInfo != nullptr ? *m.AddInfo : std::string());
      if (!m.SmartUpdateAlarmIsPresent && (!m.IsBranchCard || (m.ZoneCount == 1 && m.QardoType == 24)))
        UpdateCardAlarm(C, obj, 2, m.AlarmViewParam, "pmDisarmed");
    }
  } else {
    DropFail2Alarm(C, 0);
    m.Cust_Status = m.EventCode == 311 && !IsDevSubtypeGroup200(m.OPType, m.OPSubtype) ? 7 : 3;
    m.Cust_StatusEx = 0;
    m.Cust_CurrentXoId = -1;
    if (!AnswersPoll(m)) {
      xRemoveAlarmByCust_id(C.DM, m.cust_id, false, Pots({5, 7}), Pots({2}));
      DropAwaited(C, 1);
    }
  }
  m.Cust_StatusUpdated = KrnNow();
  if (m.CanResetAlarm || refused) {
    m.Cust_Status = 3;
    m.Cust_StatusEx = 0;
    WriteCardStateWithXo(C, m.cust_id | kReset, false, m.CanDropGZAction);
  } else {
    WriteCardStateWithXo(C, m.cust_id, false, true);
  }
  if (refused) {
    m.EventCode = 502;
    UpdateCardAlarm(C, LoopOrSlaveObject(m), 2, m.AlarmViewParam, "pmDisarmed");
  }
}

// The same disarmed state for the card of the device's one loop.
void DisarmOnlyLoopCard(TCustStateCall& C) {
  const TKrnMsgHandlerRec& m = C.MHR;
  if (IsDevSubtypeNotGsm(m.OPType, m.OPSubtype) || m.ShleifCount != 1 || m.ShleifId > 0) return;
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 child =
      cache != nullptr ? cache->Get_LowestLAChild(m.OP_id, -1, -1, "xExamineCustStatus3") : nullptr;
  if (child == nullptr || child->objType != 162 || child->cust_id < 1 || !IsStateBitInTable(child->ObjSubtype, true) ||
      !KrnObjIsActive(child->isActive))
    return;
  xUpdateCustState2_1(C.DM, child->cust_id, m.Cust_Status, m.Cust_StatusEx, m.Cust_CurrentXoId, false,
                      m.CanDropGZAction);
}

void DisarmCard(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  DropFail2Alarm(C, 0);
  const bool autoPoll = m.Cust_Status == 2 && m.cmdCode == 61;
  if (m.EventCode == 311 || m.EventCode == 609 || autoPoll) {
    m.Cust_Status = 7;
    m.Cust_StatusEx = autoPoll || m.EventCode == 609 ? 29 : 48;
    UpdateCardAlarm(C, ZoneLoopObject(m), 2, m.AlarmViewParam, "pmDisarmed");
  } else {
    if (m.CanResetAlarm && m.Cust_Status == 2 && (m.IsGZActionInProgress || !m.CanDropGZAction)) {
      m.CanResetAlarm = false;
      m.AlarmViewParam = 2;
      UpdateCardAlarm(C, LoopOrSlaveObject(m), 2, 2, "pmDisarmed");
    }
    m.Cust_Status = 3;
    DropAwaited(C, 1);
    if (m.Cust_StatusEx == 6 || m.Cust_StatusEx == 50) xDropAlarm(C.DM, m.cust_id, -1, 0, 1, false, 0, true);
    const std::int32_t q = m.QueryCmdCode;
    m.Cust_StatusEx = m.IsOperatorCmdAnswer && (q == 1 || q == 3 || q == 196 || q == 201) ? 9 : 0;
  }
  m.Cust_StatusUpdated = KrnNow();
  if (parFixArmOrDisArmWithoutCmd.load() && C.oldstatus != 3 && m.Cust_Status == 3 && !m.IsOperatorCmdAnswer &&
      IsDevSubtypeGroup100Short(m.OPType, m.OPSubtype)) {
    m.EventId = C.DM.xGetNextEventId();
    if (!HasAwaited(C, 0)) UpdateCardAlarm(C, ZoneLoopObject(m), 9, 4, "pmDisarmed");
  } else if (m.CanResetAlarm && m.CanDropGZAction) {
    xRemoveAlarmByCust_id(C.DM, m.cust_id, false, Pots({5}), Pots({2}));
    DropAwaited(C, 1);
  }
  CountBranchAnswer(C);
  if (!m.CanResetAlarm) {
    WriteCardStateWithXo(C, m.cust_id, false, m.CanDropGZAction);
  } else {
    WriteCardStateWithXo(C, m.cust_id | kReset, false, m.CanDropGZAction);
    DisarmOnlyLoopCard(C);
  }
  if (m.QardoType == 24 && m.IsOperatorCmdAnswer && m.QueryCmdCode == 4 && IsDevSubtypeGroup115(m.OPType, m.OPSubtype)) {
    xRmAlaByCustIdFromSpecPot(C.DM, m.cust_id, 3, false);
    xRmAlaByCustIdFromSpecPot(C.DM, m.cust_id, 14, false);
  }
}

std::string NotArmedLoopText(std::int32_t LoopId) {
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 loop = cache != nullptr ? cache->Get_ObjectById(LoopId, "xExamineCustStatus3") : nullptr;
  const std::int32_t subtype = loop != nullptr ? loop->ObjSubtype : 0;
  if (subtype == 3) return "Шлейф ПС снят?";
  if (subtype == 21) return "Шлейф КТЛ снят?";
  return "Шлейф ТС снят?";
}

bool ArmingFailedModel(std::int32_t Subtype) {
  switch (Subtype) {
    case 112: case 115: case 116: case 118: case 120: case 400: case 401: case 406:
      return true;
    default:
      return false;
  }
}

}  // namespace

void pmArmedCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  xRmAlaByCustIdFromSpecPot(C.DM, m.cust_id, 6, false);
  if (m.CanResetAlarm) xRmAlaByCustIdFromSpecPot(C.DM, m.cust_id, 8, false);
  std::int32_t code = 0;
  const std::uint32_t pot10 = xGetAlarmIdAndEvCodeByCustID(C.DM, m.cust_id, 10, code);
  if (pot10 != 0 && code == 318) xDropAlarm(C.DM, m.cust_id, -1, pot10, 10, false, 0, true);
  if (CardInAlarm(m.Cust_Status)) {
    ArmCardInAlarm(C);
  } else if (m.Cust_Status == 2 && m.Cust_StatusEx == 6 && parTriggerToAlarmOnArmCmd.load()) {
    ArmTriggeredCard(C);
  } else {
    ArmCard(C);
  }
}

void pmDisarmedCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  std::int32_t code = 0;
  const std::uint32_t pot10 = xGetAlarmIdAndEvCodeByCustID(C.DM, m.cust_id, 10, code);
  if (pot10 != 0 && code == 317) xDropAlarm(C.DM, m.cust_id, -1, pot10, 10, false, 0, true);
  if (CardInAlarm(m.Cust_Status)) {
    DisarmCardInAlarm(C);
  } else {
    DisarmCard(C);
  }
}

void pmArmRequestCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (CardInAlarm(m.Cust_Status)) {
    if (m.EventCode == 491) {
      m.Cust_StatusEx = 23;
      WriteCardStateAs(C, m.Cust_Status, m.Cust_StatusEx);
    } else {
      m.Cust_StatusEx = 25;
      WriteCardState(C);
    }
    return;
  }
  if (m.EventCode == 491) {
    // Arming asked without sanction: the stored status stays.
    m.Cust_StatusEx = 23;
    m.Cust_StatusUpdated = KrnNow();
    WriteCardStateAs(C, -1, m.Cust_StatusEx);
    const std::int32_t obj = LoopOrSlaveObject(m);
    LogOnce(C, obj);
    if (!m.SmartUpdateAlarmIsPresent) AlarmInPot(C, obj, 2, "pmArmRequest");
    return;
  }
  if (m.Cust_Status != 2) m.Cust_Status = 3;
  m.Cust_StatusEx = 51;
  WriteCardState(C);
}

void pmNotArmedCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (m.EventCode == 314 && m.ShleifId > 0 && m.IsTCShleif) {
    if (!(m.Cust_Status == 7 && m.Cust_StatusEx == 9)) {
      m.AlarmViewParam = 4;
      if (m.EventId == 0) {
        m.EventId = C.DM.xLogEvent(m.ShleifId, EventSourceId(m), m.EventCode, m.MsgId, 0x204400, m.cust_id, -1,
                                   NotArmedLoopText(m.ShleifId));
        ++m.LoggedEventCount;
        m.SmartUpdateAlarmIsPresent = false;
      }
      UpdateCardAlarm(C, m.ShleifId, 2, 4, "pmNotArmed");
    }
    m.Cust_Status = 7;
    m.Cust_StatusEx = 9;
    C.DM.xUpdateDeviceState(m.ShleifId, 7, 9, 7);
    WriteCardState(C);
    return;
  }
  m.Cust_StatusEx = 9;
  m.Cust_StatusUpdated = KrnNow();
  WriteCardStateAs(C, -1, m.Cust_StatusEx);
}

void pmArmingFailedCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  TkrnObjCh* cache = kc.load();
  PKrnConfigTreeNodeRec2 node = cache != nullptr ? cache->Get_ObjectById(m.OP_id, "xExamineCustStatus3") : nullptr;
  if (node != nullptr && IsDevSubtype703to720(node->objType, node->ObjSubtype))
    node = cache->Get_ObjectById(node->parID, "xExamineCustStatus3");
  bool willAlarm = false;
  if (m.IsTCShleif) {
    TCockedEventHandler* awaited = CardAwaitedEvents();
    willAlarm = awaited == nullptr || awaited->IsTSAutoCheckMode(m.OP_id, m.ShleifId) < 0;
  } else {
    willAlarm = node != nullptr && (node->ObjInfo.LayoutA.NMTWS & 0x40) != 0;
  }
  bool report = false;
  const std::int32_t obj = LoopObject(m);
  if (CardInAlarm(m.Cust_Status) || willAlarm) {
    m.Cust_Status = 7;
    if (m.Cust_StatusEx == 51) {
      m.AlarmViewParam = 4;
      m.Cust_StatusEx = 9;
      m.EventCode = 314;
      m.EventClass = 0x204400;
      m.EventId = C.DM.xLogEvent(obj, EventSourceId(m), m.EventCode, m.MsgId, m.EventClass, m.cust_id, -1, {});
      DropAwaited(C, 1);
      UpdateCardAlarm(C, obj, 2, 4, "pmArmingFailed");
      C.DM.xUpdateDeviceState(obj, m.Cust_Status, m.Cust_StatusEx, -1);
      willAlarm = false;
    } else if (m.EventCode == 607) {
      m.AlarmViewParam = 4;
      m.EventId = C.DM.xLogEvent(obj, KrnAppObjId.load(), m.EventCode, -1, 0x204000, m.cust_id, -1, {});
      UpdateCardAlarm(C, obj, 2, m.AlarmViewParam, {}, -1);
      ++m.LoggedEventCount;
      willAlarm = false;
    } else {
      m.AlarmViewParam = 3;
      const PKrnConfigTreeNodeRec2 loop =
          cache != nullptr && m.ShleifId > 0 ? cache->Get_ObjectById(m.ShleifId, "xExamineCustStatus3") : nullptr;
      const std::int32_t loopSubtype = loop != nullptr ? loop->ObjSubtype : 0;
      if (!m.IsTCShleif) {
        if (loopSubtype == 22) {
          m.Cust_StatusEx = 143;
          willAlarm = willAlarm && node != nullptr && (node->ObjInfo.LayoutA.RFU_byte & 1) != 0;
        } else {
          m.Cust_StatusEx = 9;
        }
      } else {
        m.Cust_StatusEx = loopSubtype == 3 ? 43 : 31;
      }
    }
  } else {
    const std::int32_t priorEx = m.Cust_StatusEx;
    m.Cust_StatusEx = 9;
    if (ArmingFailedModel(m.OPSubtype)) {
      if (m.IsOperatorCmdAnswer) {
        m.Cust_Status = 3;
      } else if (m.Cust_Status == 3) {
        m.Cust_Status = 7;
        m.Cust_StatusEx = 71;
        willAlarm = true;
        m.AlarmViewParam = 4;
      }
    } else {
      const bool wasNotGuarded = m.Cust_Status == 3;
      m.Cust_Status = 3;
      if (wasNotGuarded) {
        if (priorEx == 4)
          xRmAlaByCustIdFromSpecPot(C.DM, m.cust_id, 8, false);
        else
          report = m.CanResetAlarm || priorEx == 9 || priorEx == 16 || priorEx == 17 || priorEx == 100;
      }
    }
  }
  m.Cust_StatusUpdated = KrnNow();
  if (IsDevSubtypeGroup100(m.OPType, m.OPSubtype)) report = true;
  if (report || willAlarm || m.IsOperatorCmdAnswer) {
    ActionResult(C, m.Cust_Status, 9, false);
    if (willAlarm) {
      if (m.LoggedEventCount > 1) m.EventId = C.DM.xGetNextEventId();
      if (m.EventId != 0) UpdateCardAlarm(C, obj, 2, m.AlarmViewParam, "pmArmingFailed", -1);
    } else if (m.EventId != 0 && xGetAlarmIdByCustID(C.DM, m.cust_id, 8) != 0) {
      if (m.LoggedEventCount > 1) m.EventId = C.DM.xGetNextEventId();
      UpdateCardAlarm(C, obj, 8, m.AlarmViewParam, "pmArmingFailed", -1);
    }
  }
  WriteCardState(C);
}

void pmRefreshStateCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  WriteCardStateAs(C, m.Cust_Status, m.Cust_StatusEx, true);
  if (m.IsShifted && m.IsOperatorCmdAnswer) ActionResult(C, -1, -1, false);
}

}  // namespace qardoa::krn
