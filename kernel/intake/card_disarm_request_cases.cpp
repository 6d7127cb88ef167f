// The card cases of disarm requests, duress and key codes: the disarm request, a disarm
// that does not work, disarming by mask, code scanning, the alarm disarm, duress and a
// black-listed key.
#include <cstdio>
#include <string>

#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/intake/card_state_cases.h"
#include "kernel/intake/card_state_steps.h"
#include "kernel/intake/card_state_support.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace {

// The key code as upper-case hexadecimal digits, at least 10 with leading zeros.
std::string PinText(std::int64_t Pin) {
  char text[24];
  std::snprintf(text, sizeof text, "%010llX", static_cast<unsigned long long>(Pin));
  return text;
}

// A request without sanction counts as from an unknown key only while the switch is on.
bool UnrecognisedKey(const TKrnMsgHandlerRec& m) {
  if (!parUnknownPIN2Alarm.load()) return false;
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 node = cache != nullptr ? cache->Get_ObjectById(m.OP_id, "xExamineCustStatus3") : nullptr;
  if (node == nullptr || (node->ObjInfo.LayoutA.NMTWS & 0x4000) == 0) return m.Cust_CurrentXoId < 1;
  Tabc siblings;
  return m.Cust_CurrentXoId < 1 && m.Cust_StatusEx != 6 &&
         !cache->Get_TroubledSiblings(m.ShleifId, siblings, false, false);
}

void DisarmRequestInAlarm(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (m.EventCode == 499) {
    m.Cust_StatusEx = 23;
    m.AlarmViewParam = 4;
  } else {
    m.AlarmViewParam = m.EventCode == 598 ? 3 : 2;
    m.Cust_StatusEx = 26;
  }
  m.EventClass = 0x44000;
  const std::int32_t obj = LoopObject(m);
  LogOnce(C, obj, PinText(m.PINCode), m.Cust_CurrentXoId);
  if (!m.SmartUpdateAlarmIsPresent) AlarmInPot(C, obj, 2, "pmDisarmRequest");
  WriteCardState(C);
}

void DisarmRequestWithoutSanction(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  const std::int32_t obj = LoopOrSlaveObject(m);
  if (UnrecognisedKey(m)) {
    GsmNotice(C, "CustStatus(UnknownPIN)", 14);
    m.Cust_Status = 7;
    m.Cust_StatusEx = 23;
    m.AlarmViewParam = 4;
    m.EventClass = 0x44000;
    LogOnce(C, obj, {}, m.Cust_CurrentXoId);
    if (!m.SmartUpdateAlarmIsPresent) AlarmInPot(C, obj, 2, "pmDisarmRequest");
    WriteCardState(C);
    return;
  }
  m.EventClass = 0x44000;
  LogOnce(C, obj, {}, m.Cust_CurrentXoId);
  m.SmartUpdateAlarmIsPresent = true;
  WriteCardState(C);
}

}  // namespace

void pmDisarmRequestCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  xRmAlaByCustIdFromSpecPot(C.DM, m.cust_id, 6, false);
  if (CardInAlarm(m.Cust_Status)) {
    DisarmRequestInAlarm(C);
    return;
  }
  switch (m.EventCode) {
    case 504:
      m.Cust_StatusEx = 50;
      if (m.ShlType == 162 && (m.ShlSubType == 18 || m.ShlSubType == 19)) {
        // The stored state stays.
        m.Cust_StatusUpdated = KrnNow();
        WriteCardStateAs(C, -1, m.Cust_StatusEx);
        return;
      }
      m.Cust_Status = 2;
      WriteCardState(C);
      return;
    case 499:
      DisarmRequestWithoutSanction(C);
      return;
    case 500:
      GsmNotice(C, "CustStatus(EmergencyKey)", 116);
      m.Cust_Status = 7;
      m.Cust_StatusEx = 24;
      WriteCardState(C);
      return;
    case 598:
    case 606: {
      m.Cust_Status = 7;
      m.Cust_StatusEx = m.EventCode == 598 ? 183 : 26;
      m.AlarmViewParam = 4;
      const std::int32_t obj = LoopOrSlaveObject(m);
      if (m.EventId == 0) {
        m.EventClass = 0x44000;
        m.EventId = C.DM.xLogEvent(obj, EventSourceId(m), m.EventCode, m.MsgId, m.EventClass, m.cust_id,
                                   m.Cust_CurrentXoId, {});
      }
      AlarmInPot(C, obj, 2, "pmDisarmRequest");
      WriteCardState(C);
      return;
    }
    default:
      m.Cust_Status = 2;
      m.Cust_StatusEx = 50;
      WriteCardState(C);
  }
}

void pmDisarmingFailedCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (TCockedEventHandler* awaited = CardAwaitedEvents()) awaited->DropCockedEventByBranchFailed(m.OP_id, -1);
  if (m.IsBranchCard && isVekraA(m.OPType, m.OPSubtype) && m.Cust_Status == 7 &&
      (m.Cust_StatusEx == 72 || m.Cust_StatusEx == 93)) {
    C.Result = true;
  } else {
    m.Cust_StatusEx = m.IsOperatorCmdAnswer && m.QueryCmdCode == 2 ? 73 : 0;
    WriteCardState(C, true);
  }
  if (m.IsOperatorCmdAnswer) ActionResult(C, m.Cust_Status, 9, false);
}

void pmDisArmedByMaskCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (m.Cust_Status == 3 || m.Cust_Status == 7) return;
  m.Cust_Status = 3;
  m.Cust_StatusEx = 59;
  WriteCardState(C);
}

void pmPINScanningCase(TCustStateCall& C) {
  C.MHR.Cust_Status = 7;
  C.MHR.Cust_StatusEx = 22;
  WriteCardState(C);
}

void pmAlarmDisArmCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (TCockedEventHandler* awaited = CardAwaitedEvents()) awaited->DropFail2AlarmByCustId2(m.cust_id, 0);
  m.Cust_Status = 7;
  m.Cust_StatusEx = 29;
  m.Cust_CurrentXoId = -1;
  m.EventCode = 311;
  m.EventClass = 0x44000;
  m.AlarmViewParam = 2;
  const std::int32_t obj = LoopOrSlaveObject(m);
  LogOnce(C, obj);
  if (!m.IsBranchCard && !m.SmartUpdateAlarmIsPresent) AlarmInPot(C, obj, 2, "pmAlarmDisArm");
  m.Cust_StatusUpdated = KrnNow();
  C.Result = xUpdateCustState2_1(C.DM, m.cust_id, 7, 29, -1, false, true);
}

void pmEmergencyCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  m.Cust_Status = 7;
  m.Cust_StatusEx = 24;
  WriteCardState(C);
  if (!m.SmartUpdateAlarmIsPresent) AlarmInPot(C, m.OP_id, 2, "pmEmergency");
}

void pmBadPINCodeCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (m.Cust_Status == 7 || m.Cust_Status == 2) {
    m.Cust_Status = 7;
    m.Cust_StatusEx = 86;
    m.AlarmViewParam = 5;
    AlarmInPot(C, LoopObject(m), 2, "pmBadPINCode");
  } else {
    m.Cust_StatusEx = 86;
  }
  WriteCardState(C);
}

}  // namespace qardoa::krn
