#include "kernel/intake/loop_states.h"

#include <algorithm>
#include <exception>
#include <string>

#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/dev_message_handler.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/message_predicates.h"

namespace qardoa::krn {
namespace {

using C = TLoopStateCount;

// What each loop state byte does to its loop.
constexpr TLoopStateCode kLsLoopStateCodes[] = {
    {1, 7, 33, 33, 0x44000, 613, C::Alarm, 55, false},
    {2, 7, 32, 32, 0x44000, 612, C::Alarm, 56, false},
    {5, 2, 0, 2, 0x41000, 501, C::Armed, 0, false},
    {6, 3, 0, 3, 0x42000, 502, C::Disarmed, 0, false},
    {7, 7, 0, 7, 0x44000, 512, C::LoopAlarm, 14, false},
    {8, 7, 62, 62, 0x44000, 631, C::Fault, 58, false},
    {11, 2, 134, 2, 0x41000, 73, C::Armed, 185, true},
    {12, 7, 135, 7, 0x44000, 74, C::PlainAlarm, 184, true},
    {16, 2, 0, 2, 0x41000, 632, C::ArmedOtherKind, 0, false},
    {32, 7, 21, 21, 0x44000, 601, C::Alarm, 25, false},
    {33, 3, 0, 3, 0x42000, 672, C::Disarmed, 0, true},
};

constexpr std::int32_t kLsLoopType = 162;
constexpr std::int32_t kLsRoundTheClockStateEx = 31;
constexpr std::int32_t kLsRoundTheClockEvent = 611;
constexpr std::int32_t kLsStartEvent = 566;
constexpr std::int64_t kLsRecentStateSecs = 90;

// Everything one report gathers on its way over the loops.
struct TLsTally {
  std::int32_t Security = 0, SecurityArmed = 0;
  std::int32_t Taken = 0, Armed = 0, ArmedOtherKind = 0, Disarmed = 0;
  std::int32_t RoundTheClock = 0, CodedAlarms = 0, PlainAlarms = 0;
  std::int32_t ChosenMsg = 0;
  std::uint32_t MaxEventId = 0;
  std::int32_t Events = 0;
  std::string AlarmLabels;
  bool AnyAlarm() const { return RoundTheClock + CodedAlarms + PlainAlarms > 0; }
};

// Record fields are packed: they are passed by value, never bound to references.
std::int32_t LsPositiveOr(std::int32_t A, std::int32_t B) { return A > 0 ? A : B; }

TCockedEventHandler* LsCocked() { return KrnCockedEvents.load(); }

bool LsWeTakeTS(std::int32_t CustId) {
  TCockedEventHandler* cocked = LsCocked();
  return cocked != nullptr && cocked->WeTakeTS(CustId);
}

std::int64_t LsSecsSinceState(const TKrnMsgHandlerRec& MHR) {
  return MilliSecondsBetween(MHR.Cust_StatusUpdated, KrnNow()) / 1000;
}

// The card conditions under which a plain alarm of a card just armed or with a call-back
// delay is only a trouble (event 511): read into Copy.
bool LsCardAlarmIsTrouble(TKrnMsgHandlerRec& MHR, TKrnMsgHandlerRec& Copy, TDM_44& DM, std::int32_t La,
                        bool& ForMessage) {
  ForMessage = false;
  DM.xGetCustInfo2(Copy);
  if ((Copy.Cust_AllWaysGuarded & 0x1000) != 0 || Copy.Cust_Status == 7) return false;
  if (MHR.ShleifNum == 1 || MHR.ZoneCount > 1) {
    if (!xCheckTimeZone(DM, Copy.Cust_TZDisArmId, true, KrnNow())) return false;
    return Copy.Cust_SecsForCall > 0 || (Copy.Cust_StatusEx == 50 && LsSecsSinceState(Copy) < kLsRecentStateSecs);
  }
  if (MHR.ZoneCount <= 1 && La > 1 && (Copy.Cust_StatusEx == 6 || Copy.Cust_StatusEx == 50)) ForMessage = true;
  return false;
}

bool LsIsCardQuery(const TKrnMsgHandlerRec& MHR, std::int32_t Cmd) { return KrnIsQueryCmdAnswer(&MHR, Cmd, false); }

// The states a loop takes from its row.
struct TLsTarget {
  std::int32_t State, StateEx, StateHw;
  std::uint32_t EvClass;
  std::int32_t EvCode;
};

TLsTarget LsTargetOf(const TLoopStateCode& Row, bool RoundTheClock, bool DisarmVariant) {
  TLsTarget t{Row.State, Row.StateEx, Row.StateHw, Row.EvClass, Row.EvCode};
  if (Row.Count == C::LoopAlarm && RoundTheClock) {
    t.StateEx = kLsRoundTheClockStateEx;
    t.EvCode = kLsRoundTheClockEvent;
  }
  if (Row.Code == 6 && DisarmVariant) t.EvCode = 530;
  return t;
}

// Applies the row to the report's summary and to the record (message code and loop).
void LsTally(const TLoopStateCode& Row, const TKrnConfigTreeNodeRec2& Loop, TKrnMsgHandlerRec& MHR, TLsTally& T,
           bool SplitKinds) {
  const auto becomeMessageLoop = [&](std::int32_t Msg, std::uint32_t EvClass, std::int32_t EvCode) {
    T.ChosenMsg = Msg;
    MHR.ShleifId = Loop.id;
    MHR.ShleifNum = Loop.LA;
    MHR.EventClass = EvClass;
    if (EvCode != 0) MHR.EventCode = EvCode;
  };
  switch (Row.Count) {
    case C::Armed:
      if (SplitKinds && (IsPanicLoop(Loop.ObjSubtype) || IsFireLoop(Loop.ObjSubtype)))
        ++T.ArmedOtherKind;
      else
        ++T.Armed;
      if (IsSecurityLoop(Loop.ObjSubtype)) ++T.SecurityArmed;
      if (Row.MsgCode != 0) T.ChosenMsg = Row.MsgCode;
      break;
    case C::ArmedOtherKind:
      if (SplitKinds) ++T.ArmedOtherKind; else ++T.Armed;
      if (IsSecurityLoop(Loop.ObjSubtype)) ++T.SecurityArmed;
      break;
    case C::Disarmed:
      ++T.Disarmed;
      break;
    case C::Alarm:
      if (T.RoundTheClock == 0 && T.CodedAlarms == 0) becomeMessageLoop(Row.MsgCode, Row.EvClass, Row.EvCode);
      ++T.CodedAlarms;
      break;
    case C::LoopAlarm:
      if (IsRoundTheClockLoop(Loop.ObjSubtype)) {
        ++T.RoundTheClock;
        MHR.IsTCShleif = true;
        if (!T.AlarmLabels.empty()) T.AlarmLabels += ",";
        T.AlarmLabels += Loop.GetLABEL_();
        becomeMessageLoop(14, 0x44000, 0);
      } else {
        ++T.PlainAlarms;
        becomeMessageLoop(14, 0x44000, 512);
      }
      break;
    case C::PlainAlarm:
      ++T.PlainAlarms;
      T.ChosenMsg = Row.MsgCode;
      break;
    case C::Fault:
      if (T.ChosenMsg == 0) becomeMessageLoop(Row.MsgCode, Row.EvClass, Row.EvCode);
      break;
    case C::None:
      break;
  }
}

}  // namespace

std::span<const TLoopStateCode> LoopStateCodes() { return kLsLoopStateCodes; }

const TLoopStateCode* FindLoopStateCode(std::uint8_t Code, bool Vekra) {
  for (const TLoopStateCode& row : kLsLoopStateCodes)
    if (row.Code == Code) return !row.VekraOnly || Vekra ? &row : nullptr;
  return nullptr;
}

bool IsSecurityLoop(std::int32_t Subtype) noexcept {
  switch (Subtype) {
    case 1: case 2: case 9: case 14: case 18: case 22: case 24:
      return true;
    default:
      return false;
  }
}
bool IsPanicLoop(std::int32_t Subtype) noexcept { return Subtype == 4 || Subtype == 8; }
bool IsFireLoop(std::int32_t Subtype) noexcept { return Subtype == 3; }
bool IsRoundTheClockLoop(std::int32_t Subtype) noexcept { return Subtype == 4 || Subtype == 8 || Subtype == 21; }

bool AllLoopStatesValid(const std::uint8_t* data, std::int64_t length) {
  if (data == nullptr || length < 14) return false;
  return std::all_of(data + 6, data + 14, [](std::uint8_t b) {
    switch (b) {
      case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 16: case 32:
        return true;
      default:
        return false;
    }
  });
}

// One loop of a report: its new states, written again without an event when they did not
// change, else with the loop's event.
namespace {

void LsApplyLoop(TKrnMsgHandlerRec& MHR, TKrnMsgHandlerRec& Copy, TDM_44& DM, const TKrnConfigTreeNodeRec2& Loop,
               const TLoopStateCode& Row, bool DisarmVariant, TLsTally& T, bool SplitKinds) {
  const TLsTarget target = LsTargetOf(Row, IsRoundTheClockLoop(Loop.ObjSubtype), DisarmVariant);
  ++T.Taken;
  LsTally(Row, Loop, MHR, T, SplitKinds);
  const bool same = Loop.State == target.State && Loop.state_ex == target.StateEx && Loop.state_hw == target.StateHw;
  DM.xUpdateDeviceState(Loop.id, target.State, target.StateEx, target.StateHw);
  if (same) return;
  std::int32_t code = target.EvCode;
  if (T.ChosenMsg == 14 && (Loop.ObjSubtype == 2 || Loop.ObjSubtype == 14)) {
    Copy.cust_id = LsPositiveOr(Loop.cust_id, MHR.cust_id);
    bool forMessage = false;
    if (LsCardAlarmIsTrouble(MHR, Copy, DM, Loop.LA, forMessage)) code = 511;
    if (forMessage) MHR.EventCode = 511;
  }
  const std::int32_t user = UserIdOrKernel(MHR.ComDevId);
  const std::int32_t card = LsPositiveOr(Loop.cust_id, MHR.cust_id);
  const std::uint32_t id = DM.xLogEvent(Loop.id, user, code, MHR.MsgId, target.EvClass, card, -1, "");
  T.MaxEventId = std::max(T.MaxEventId, id);
  ++T.Events;
}

bool LsZoneRefused(TKrnMsgHandlerRec& MHR, TDM_44& DM) {
  return CheckUnknownZone(MHR, DM, false, false) || !CheckValidZone(MHR, DM, true);
}

void LsTakeLoopEvents(TKrnMsgHandlerRec& MHR, const TLsTally& T) {
  if (T.MaxEventId > MHR.EventId) MHR.EventId = T.MaxEventId;
  MHR.LoggedEventCount += T.Events;
  if (T.ChosenMsg != 0) MHR.MsgCode = T.ChosenMsg;
}

// The plain-alarm summary shared by both report forms.
void LsPlainAlarmSummary(TKrnMsgHandlerRec& MHR, TKrnMsgHandlerRec& Copy, TDM_44& DM) {
  if (MHR.EventCode == kLsStartEvent) {
    MHR.EventClass = 0x44000;
    MHR.EventCode = 512;
  }
  Copy.cust_id = MHR.cust_id;
  bool forMessage = false;
  if (LsCardAlarmIsTrouble(MHR, Copy, DM, MHR.ShleifNum, forMessage)) {
    MHR.MsgCode = 66;
    MHR.EventCode = 511;
    if (Copy.Cust_StatusEx == 50) MHR.Cust_SecsForCall = KrnDefaultSecsForCall;
  }
}

void LsArmedEventCodes(TKrnMsgHandlerRec& MHR, bool Armed) {
  if (MHR.EventCode != kLsStartEvent) return;
  const bool answer9 = LsIsCardQuery(MHR, 9);
  MHR.EventClass = Armed ? 0x41000 : 0x42000;
  MHR.EventCode = Armed ? (answer9 ? 529 : 501) : (answer9 ? 530 : 502);
}

}  // namespace

std::int32_t TKrnDEVMessageHandler::ParseShlStates(TKrnMsgHandlerRec& MHR, std::int32_t count,
                                                   std::span<const std::uint8_t> states, std::int32_t defaultState,
                                                   bool disarmVariant) {
  try {
    const std::int32_t incoming = MHR.MsgCode;
    MHR.MsgCode = 77;
    if (MHR.EventCode == 0) {
      MHR.EventClass = 0x41000;
      MHR.EventCode = kLsStartEvent;
    }
    if (LsZoneRefused(MHR, DM())) return -2;
    TKrnMsgHandlerRec copy = MHR;
    TLsTally t;
    TkrnObjCh* cache = kc.load();
    const Tabc children = cache != nullptr ? cache->Get_ChildsIdsByObjID(MHR.OP_id, false, ThreadName()) : Tabc{};
    for (const std::int32_t child : children) {
      if (t.Taken >= count) break;
      TKrnConfigTreeNodeRec2 loop{};
      if (!cache->Get_ObjectById2(child, &loop, ThreadName()) || loop.LA <= 0) continue;
      if (IsSecurityLoop(loop.ObjSubtype)) ++t.Security;
      const auto at = static_cast<std::size_t>(loop.LA - 1);
      if (at >= states.size()) continue;
      std::uint8_t code = states[at];
      if (code == 0 || loop.ObjSubtype == 7 || !KrnObjIsActive(loop.isActive)) continue;
      const TLoopStateCode* row = FindLoopStateCode(code, true);
      if (row == nullptr && code != 9 && code != 10) {
        code = static_cast<std::uint8_t>(defaultState);
        row = FindLoopStateCode(code, true);
      }
      if (row == nullptr) {
        ++t.Taken;
        continue;
      }
      LsApplyLoop(MHR, copy, DM(), loop, *row, disarmVariant, t, true);
    }
    LsTakeLoopEvents(MHR, t);
    if (!t.AnyAlarm()) {
      const bool allSecurityArmed = t.Security > 0 && t.SecurityArmed == t.Security;
      bool armed = t.Disarmed == 0 && allSecurityArmed;
      const bool byLoops =
          incoming == 1 || (incoming == 2 && (MHR.QueryCmdCode == 4 || MHR.QueryCmdCode == 5 || MHR.QueryCmdCode == 9));
      if (!armed && byLoops) armed = t.Taken > 0 && t.Armed + t.ArmedOtherKind == t.Taken;
      if (armed) {
        MHR.MsgCode = 1;
        const std::int32_t q = MHR.QueryCmdCode;
        if (MHR.IsOperatorCmdAnswer && q != 1 && q != 3 && q != 9 && q != 196 && q != 201) LsWeTakeTS(MHR.cust_id);
      } else {
        MHR.MsgCode = 2;
        if (MHR.IsOperatorCmdAnswer && MHR.QueryCmdCode == 1) MHR.MsgCode = 8;
        if (MHR.IsOperatorCmdAnswer && MHR.QueryCmdCode == 2 && allSecurityArmed) MHR.MsgCode = 49;
      }
      LsArmedEventCodes(MHR, armed);
      const std::int32_t r = Interpret(MHR);
      return r <= 1 ? 3 : r;
    }
    if (t.PlainAlarms == 0) {
      if (t.ChosenMsg == 0) MHR.MsgCode = 14;
      Interpret(MHR);
      return 3;
    }
    // Code 12 of a technological loop keeps its own message code.
    if (t.ChosenMsg != 184) MHR.MsgCode = 14;
    LsPlainAlarmSummary(MHR, copy, DM());
    const std::int32_t r = Interpret(MHR);
    return r <= 1 ? 3 : r;
  } catch (const std::exception& E) {
    KrnLogError("TKrnDEVMessageHandler.ParseShlStates", E.what());
    return 0;
  }
}

std::int32_t TKrnDEVMessageHandler::MultiShleifStates(TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                                                      std::int64_t length, std::int32_t defaultState) {
  try {
    if (MHR.EventCode == 0) {
      MHR.EventClass = 0x41000;
      MHR.EventCode = kLsStartEvent;
    }
    if (LsZoneRefused(MHR, DM())) return -2;
    const bool eventBefore = MHR.EventId > 0;
    TKrnMsgHandlerRec copy = MHR;
    TLsTally t;
    TkrnObjCh* cache = kc.load();
    const Tabc children = cache != nullptr ? cache->Get_ChildsIdsByObjID(MHR.OP_id, false, ThreadName()) : Tabc{};
    const std::int64_t shift = MHR.MKR_SlaveId >= 1 ? 6 : 5;
    for (const std::int32_t child : children) {
      TKrnConfigTreeNodeRec2 loop{};
      if (!cache->Get_ObjectById2(child, &loop, ThreadName()) || loop.LA <= 0) continue;
      if (IsSecurityLoop(loop.ObjSubtype)) ++t.Security;
      const std::int64_t at = loop.LA + shift;
      if (data == nullptr || at >= length) continue;
      const TLoopStateCode* row = FindLoopStateCode(data[at], false);
      if (row == nullptr) row = FindLoopStateCode(static_cast<std::uint8_t>(defaultState), false);
      if (row == nullptr) continue;
      LsApplyLoop(MHR, copy, DM(), loop, *row, false, t, false);
    }
    LsTakeLoopEvents(MHR, t);
    const bool answer9 = LsIsCardQuery(MHR, 9);
    bool examined = false;
    bool resetMark = false;
    std::int32_t hw = 7;
    if (t.RoundTheClock > 0) {
      MHR.MsgCode = 14;
      xExamineCustStatus3(MHR, DM(), 0);
      examined = true;
    } else if (t.CodedAlarms > 0) {
      if (t.ChosenMsg != 0) MHR.MsgCode = 14;
    } else if (t.PlainAlarms > 0) {
      MHR.MsgCode = 14;
      LsPlainAlarmSummary(MHR, copy, DM());
    } else {
      const bool disarmed = t.Disarmed > 0 || t.Armed == 0;
      MHR.MsgCode = disarmed ? 2 : 1;
      hw = disarmed ? 3 : 2;
      LsArmedEventCodes(MHR, !disarmed);
      const std::int32_t q = MHR.QueryCmdCode;
      if (MHR.IsOperatorCmdAnswer) {
        resetMark = q == 4 || q == 5 || (disarmed && q == 2) ||
                    (!disarmed && (q == 1 || q == 3 || q == 9 || q == 196 || q == 201 || LsWeTakeTS(MHR.cust_id)));
      }
    }
    if (t.Events == 0 && MHR.EventId == 0) {
      const std::int32_t object = LsPositiveOr(MHR.ShleifId, LsPositiveOr(MHR.zoneId, MHR.OP_id));
      const std::string text = t.AlarmLabels.empty() ? std::string() : "Тревога " + t.AlarmLabels;
      MHR.EventId = DM().xLogEvent(object, UserIdOrKernel(MHR.ComDevId), MHR.EventCode, MHR.MsgId, MHR.EventClass,
                                   MHR.cust_id, -1, text);
      ++MHR.LoggedEventCount;
    }
    if (answer9)
      if (TCockedEventHandler* cocked = LsCocked()) cocked->DropCockedByAECODECustId2(MHR.cust_id, 640, 0);
    if (!(eventBefore && examined)) {
      if (t.RoundTheClock == 0) {
        MHR.CanResetAlarm = resetMark || (answer9 && !t.AnyAlarm());
        xExamineCustStatus3(MHR, DM(), 0);
      }
      const std::int32_t zone = LsPositiveOr(MHR.zoneId, MHR.OP_id);
      DM().xUpdateDeviceState(zone, MHR.Cust_Status, t.RoundTheClock > 0 ? 0 : MHR.Cust_StatusEx, hw);
    }
    if (answer9) {
      const std::string text = t.AlarmLabels.empty() ? std::string() : "Тревога " + t.AlarmLabels;
      SendActionResultToClients(MHR.cust_id, MHR.Cust_Status, MHR.Cust_StatusEx, t.RoundTheClock == 0, "", text, 0,
                                0, 0);
    }
    return 2;
  } catch (const std::exception& E) {
    KrnLogError("MultiShleifStates", E.what());
    return 0;
  }
}

bool UpdateLoopStatesOfDevice(TKrnMsgHandlerRec& MHR, TDM_44& DM) {
  if (!IsDevSubtypeGroup200(MHR.OPType, MHR.OPSubtype)) return false;
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return true;
  std::int32_t counted = 0, security = 0, armed = 0, normal = 0, inAlarm = 0;
  for (const std::int32_t child : cache->Get_ChildsIdsByObjID_WithCustsOnly(MHR.OP_id, DM.thrname, false)) {
    TKrnConfigTreeNodeRec2 loop{};
    if (!cache->Get_ObjectById2(child, &loop, DM.thrname)) continue;
    if (loop.objType != kLsLoopType || loop.ObjSubtype == 7 || !KrnObjIsActive(loop.isActive)) continue;
    ++counted;
    if (IsSecurityLoop(loop.ObjSubtype)) {
      ++security;
      if (loop.State == 7) ++inAlarm;
      if (loop.State == 2) ++armed;
      continue;
    }
    const bool panic = IsPanicLoop(loop.ObjSubtype);
    if (!panic && !IsFireLoop(loop.ObjSubtype)) continue;
    std::int32_t state = loop.State;
    if (state == 7 && loop.state_ex == (panic ? 96 : 70) && MHR.CanResetAlarm) {
      DM.xUpdateDeviceState(loop.id, 2, 0, 2);
      state = 2;
      if (LsWeTakeTS(loop.cust_id)) {
        TKrnMsgHandlerRec rec = MHR;
        rec.ShleifId = loop.id;
        rec.ShleifNum = loop.LA;
        rec.cust_id = loop.cust_id;
        rec.EventClass = 0x41000;
        rec.MHResult |= 0x30000;
        rec.EventCode = panic ? 819 : 561;
        xMHR_2_log(rec, MHR.AddInfo != nullptr ? *MHR.AddInfo : std::string(), DM, false, false);
      }
    }
    if (state == 7)
      ++inAlarm;
    else
      ++normal;
  }
  const bool allSecurityArmed = security > 0 && armed == security;
  if (inAlarm == 0 && (allSecurityArmed || armed + normal == counted))
    xUpdateDeviceStateKeepAlarm(DM, MHR.OP_id, 2, 0, 2, MHR.CanResetAlarm);
  return true;
}

}  // namespace qardoa::krn
