// The card cases of alarms: the intrusion alarm, the panic button, the special alarms of
// key-holder devices, the patrol mark and the loop recovery.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_escalation.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/emergency_handoff.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/intake/card_state_cases.h"
#include "kernel/intake/card_state_steps.h"
#include "kernel/intake/card_state_support.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

// The number shown with an alarm sits in bits 16..23 of its view, marked by 0x400.
constexpr std::int32_t kViewNumberShown = 0x400;

std::int32_t ViewWithNumber(std::int32_t View, std::int32_t Number) {
  return (View & ~0xFF0000) | kViewNumberShown | ((Number & 0xFF) << 16);
}

std::string AddInfoText(const TKrnMsgHandlerRec& m) { return m.AddInfo != nullptr ? *m.AddInfo : std::string(); }

// A crew assigned to the card: its action's description becomes the message's text.
bool CrewAssigned(TCustStateCall& C, std::string& Text) {
  if (!IsGZAssignedByCustId(C.DM, C.MHR.cust_id, Text)) return false;
  if (C.MHR.AddInfo != nullptr) *C.MHR.AddInfo = Text;
  return true;
}

// Extended state of a special alarm kind; 0 for a kind without one.
std::int32_t SpecAlarmStateEx(std::int32_t Kind) {
  switch (Kind) {
    case 1: return 192;
    case 2: return 191;
    case 3: return 190;
    case 4: return 189;
    case 5: return 188;
    case 6: return 186;
    case 16: return 187;
    case 32: return 182;
    default: return 0;
  }
}

}  // namespace

void pmAlarmCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (IsDevSubtypeBit16(157, m.OPSubtype)) {
    const bool poll = m.QueryCmdCode == 4 || m.QueryCmdCode == 5 || m.QueryCmdCode == 61;
    xSetAlarmOnTroubleCusts(C.DM, m.cust_id, true, "Тревога по другому рубежу", !poll);
  }
  const std::int32_t obj = LoopObject(m);
  if (m.Cust_Status == 2 && m.Cust_StatusEx == 6) {
    if (TCockedEventHandler* awaited = CardAwaitedEvents()) awaited->UpdateFireTime(m.cust_id, 0, -1);
    xRmAlaByCustIdFromSpecPot(C.DM, m.cust_id, 1, false);
  }
  std::string text = AddInfoText(m);
  bool crew = m.Cust_Status != 7 && m.IsGZActionInProgress;
  if (m.Cust_Status == 7 || crew) {
    if (!crew) crew = CrewAssigned(C, text);
    std::int32_t alarmedLoop = 0;
    const bool otherLoop = parSoundOnSameZoneLoops.load() && m.ShleifId > 0 &&
                           IsDevSubtypeGroup200Ex(m.OPType, m.OPSubtype) &&
                           xGetAlarmedShleif(C.DM, m.cust_id, alarmedLoop, "") && alarmedLoop != m.ShleifId;
    if (!otherLoop) {
      if (!crew) m.Cust_StatusEx = 39;
      m.EventCode = 619;
      if ((m.AlarmViewParam & 0xFF) == 0) m.AlarmViewParam |= 0x03;
    } else {
      if (!m.IsTCShleif && !crew) m.Cust_StatusEx = 0;
      m.AlarmViewParam = 4;
    }
  } else {
    m.Cust_Status = 7;
    if (m.AlarmtecCode == 614) {
      m.Cust_StatusEx = 34;
      m.EventCode = 614;
    } else if (m.AlarmtecCode == 617) {
      m.Cust_StatusEx = 37;
      m.EventCode = 617;
    } else if (C.oldstatus == 3 && m.UTSubtype == 9) {
      m.Cust_StatusEx = 71;
      m.EventCode = 314;
      m.EventId = 0;
    } else {
      m.Cust_StatusEx = 0;
    }
    if ((m.AlarmViewParam & 0xFF) == 0) m.AlarmViewParam = 4;
  }
  m.EventClass = 0x44000;
  m.Cust_StatusUpdated = KrnNow();
  // A crew already on its way keeps its reaction.
  C.Result = xUpdateCustState2(C.DM, m.cust_id, m.Cust_Status, m.Cust_StatusEx, false, 0, -1, -1, !crew);
  if (m.EventId == 0) {
    LogAlways(C, obj, text);
    m.SmartUpdateAlarmIsPresent = crew;
  }
  if (!m.SmartUpdateAlarmIsPresent) AlarmInPot(C, obj, 2, "pmAlarm");
  if (m.OPSubtype >= 3 && m.OPSubtype <= 6)
    if (TCockedEventHandler* awaited = CardAwaitedEvents()) awaited->DropCockedEventByBranchFailedA(m.OP_id, {4, 199, 61});
}

void pmButtonAlarmCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  const std::int32_t obj = LoopOrSlaveObject(m);
  if (!m.CanResetAlarm) {
    m.AlarmViewParam = 4;
    std::string text = AddInfoText(m);
    bool already = false;
    if (CrewAssigned(C, text) && m.Cust_Status != 7) {
      m.AlarmId = xGetExistingAlarmByCustId(C.DM, m.cust_id, KrnPotNumToMask(2) | KrnPotNumToMask(4) | KrnPotNumToMask(10),
                                            false, 0);
      already = m.AlarmId != 0;
    }
    m.Cust_Status = 7;
    m.Cust_StatusEx = m.EventCode == 690 ? 97 : 31;
    LogOnce(C, obj, text);
    m.SmartUpdateAlarmIsPresent = already;
  } else {
    m.AlarmViewParam = 1;
    m.Cust_Status = 7;
    m.Cust_StatusEx = 53;
    LogOnce(C, obj);
  }
  WriteCardState(C);
  if (!m.SmartUpdateAlarmIsPresent && !xCheckAlarmIsAccepted(C.DM, m.cust_id, m.ShleifId)) {
    AlarmInPot(C, obj, 2, "pmButtonAlarm");
    m.AlarmId = m.EventId;
  }
}

void pmSpecAlarmCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  const auto aer = reinterpret_cast<std::uintptr_t>(m.AER);
  const auto kind = static_cast<std::int32_t>((aer >> 8) & 0xFF);
  const auto button = static_cast<std::int32_t>(aer & 0xFF);
  const std::int32_t stateEx = SpecAlarmStateEx(kind);
  if (stateEx == 0) return;
  m.AlarmViewParam = 8;
  m.EventCode = KrnAlarmKindToEventCode(kind);
  const bool repeat = xGetAlarmIdByCustIDAndTag(C.DM, m.cust_id, -1, kind, false) != 0;
  std::string text = "Сообщение от ХО";
  if (repeat) text += " (повторно)";
  m.Cust_StatusEx = stateEx;
  if (kind == 16) text.clear();
  if (kind == 32) {
    text = "Звонок - другие каналы связи недоступны";
    if (repeat) m.EventCode = 619;
  }
  const bool radioModule = m.OPType == 157 && (m.OPSubtype == 709 || m.OPSubtype == 710);
  const std::int32_t detector = m.SlaveNum;
  if (radioModule) text = Format("Извещатель %d Кнопка %d", detector, button);
  if (m.EventId == 0) {
    m.EventClass = 0x4000;
    m.EventId = C.DM.xLogEvent(m.OP_id, EventSourceId(m), m.EventCode, -1, m.EventClass, m.cust_id, -1, text);
  }
  if (radioModule) {
    const std::int32_t index = ((m.SlaveNum + button * 32 - 1) % 256 + 256) % 256;
    m.AlarmViewParam = ViewWithNumber(m.AlarmViewParam, index);
  } else {
    m.AlarmViewParam = ViewWithNumber(m.AlarmViewParam, kind);
  }
  AlarmInPot(C, m.OP_id, 2, "pmSpecAlarm");
  if (kind == 32 && !CardInAlarm(m.Cust_Status)) {
    m.Cust_Status = 7;
    C.DM.xUpdateDeviceState(m.OP_id, m.Cust_Status, m.Cust_StatusEx, -1);
    WriteCardStateAs(C, m.Cust_Status, m.Cust_StatusEx);
    return;
  }
  C.Result = true;
}

void pmPatrolCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (!parPutPatrolMarksIntoGlass.load() || m.EventId == 0) return;
  std::int32_t number = m.ShleifNum;
  if (m.ShleifId > 0 && number < 1)
    if (TkrnObjCh* cache = kc.load())
      if (const PKrnConfigTreeNodeRec2 loop = cache->Get_ObjectById(m.ShleifId, "xExamineCustStatus3")) number = loop->LA;
  if (m.ShleifId < 1 || number < 1) {
    UpdateCardAlarm(C, m.OP_id, 5, 4, "pmPatrol");
  } else {
    UpdateCardAlarm(C, m.ShleifId, 5, 0x404 | ((number % 256) << 16), "pmPatrol");
  }
}

void pmLoopRecoveryCase(TCustStateCall& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (m.Cust_Status != 7 || m.EventCode == 671 || m.EventId == 0 || m.ShleifId < 1) return;
  m.AlarmViewParam = 0x201;
  UpdateCardAlarm(C, m.ShleifId, 2, 0x201, "pmLoopRecovery", -1);
  std::int32_t os = 0, ts = 0, ps = 0, ktl = 0;
  TkrnObjCh* cache = kc.load();
  const std::int32_t found = cache != nullptr ? cache->Get_ShlZoneState(m.ShleifId, os, ts, ps, ktl) : -1;
  if (found >= 1 && (os == 7 || ts == 7 || ps == 7 || ktl == 7)) return;
  m.Cust_StatusEx = os == 0 || os == 2 ? 49 : 48;
  WriteCardStateAs(C, m.Cust_Status, m.Cust_StatusEx, true);
}

}  // namespace qardoa::krn
