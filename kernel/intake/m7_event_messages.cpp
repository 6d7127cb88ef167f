// M7 event messages ($01): the family head (line interference, repair of retransmitter
// messages), arming and disarming, their requests, loop alarms and the zone messages with
// the states of their loops.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/m7_decoder.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kEvThr = "TKrnDEVMessageHandler";
constexpr std::int32_t kEvLoopType = 162;

TkrnObjCh* EvCache() { return kc.load(); }

PKrnConfigTreeNodeRec2 EvNodeOf(std::int32_t Id) {
  TkrnObjCh* cache = EvCache();
  return cache != nullptr && Id > 0 ? cache->Get_ObjectById(Id, kEvThr) : nullptr;
}

// Six bytes from At as one number, the first byte most significant.
std::int64_t EvKeyCodeAt(const TM7Call& C, std::int64_t At) {
  std::int64_t code = 0;
  for (std::int64_t i = 0; i < 6; ++i) code = (code << 8) | C.b(At + i);
  return code;
}

bool EvIsOneOf(std::int32_t V, std::initializer_list<std::int32_t> Set) {
  for (const std::int32_t s : Set)
    if (s == V) return true;
  return false;
}

// The repair of a $0C message that a retransmitter with old firmware sends on the
// interference numbers: logged, and byte 2 goes back to the transmitter's own number.
bool EvRepairRetransmitterMessage(TM7Call& C) {
  if (C.b(1) != 0x0C || C.b(6) != 5 || C.Fill() <= 0 || C.MHR.QardoType != 22) return false;
  KrnLogError("TKrnDEVMessageHandler.xM7MsgParser_Auto2(Исправляем сообщение): ",
              BufToHexStrSep(TBytesView(C.Data(), static_cast<std::size_t>(C.DataLen)), ' '));
  const PKrnConfigTreeNodeRec2 ut = EvNodeOf(C.MHR.UT_id);
  KrnLogError("Требуется обновить прошивку ретранслятора ",
              "\"" + (ut != nullptr ? ut->GetLABEL_() : std::string()) + "\"{Тек.карт.№:" +
                  std::to_string(C.MHR.cust_num) + "}");
  C.SetByte(2, static_cast<std::uint8_t>(C.b(2) - 8));
  return true;
}

// The multi-zone form of an arm or disarm event: one state byte per zone, with a
// key-holder number as the last byte when there is one more.
bool EvIsMultiZoneForm(const TM7Call& C, std::int32_t N, bool First) {
  if (!First) return false;
  const std::int32_t sub = C.MHR.OPSubtype;
  return ((sub == 202 || sub == 203) && (N == 8 || N == 9)) ||
         (EvIsOneOf(sub, {210, 211, 214, 215, 216}) && (N == 3 || N == 4));
}

// The parent device hears that its direction works again, unless its card is guarded.
void EvSendBranchMessage(TM7Call& C) {
  TkrnObjCh* cache = EvCache();
  const PKrnConfigTreeNodeRec2 parent = cache != nullptr ? cache->Get_ParentObjectById(C.MHR.OP_id, kEvThr) : nullptr;
  if (parent == nullptr) return;
  TKrnMsgHandlerRec copy = C.MHR;
  copy.OP_id = parent->id;
  copy.OPType = parent->objType;
  copy.OPSubtype = parent->ObjSubtype;
  copy.cust_id = parent->cust_id;
  copy.zoneId = -1;
  copy.SlaveId = -1;
  copy.MsgCode = 42;
  copy.IsBranchCard = true;
  copy.AER = reinterpret_cast<void*>(std::uintptr_t{204});
  if (!C.DM().xGetCustInfo2(copy) || copy.Cust_Status == 2) return;
  C.r = C.Interpret(copy);
  C.ExitWith(copy, C.r);
}

void EvMultiZoneArmEvent(TM7Call& C, bool Armed, std::int32_t N) {
  TKrnMsgHandlerRec& m = C.MHR;
  if (N == 4 || N == 9) {
    m.Cust_CurrentXoNum = C.b(C.DataLen - 1);
    m.MsgCode = Armed ? 5 : 6;
  } else {
    m.MsgCode = Armed ? 1 : 2;
  }
  C.r = C.Interpret();
  C.Exit(C.r);
  TCockedEventHandler* awaited = KrnCockedEvents.load();
  if (!m.IsBranchCard && m.IsOperatorCmdAnswer && m.QueryCmdCode == 4 && awaited != nullptr)
    awaited->IncCockedEventBranchMsgCountByDeviceId(m.OP_id, 320, -1);
  C.r = C.H.MultiShleifStates(m, C.Data(), C.DataLen, 0);
  // The loops are applied here; the tail does not apply them again.
  C.NoMultiState = true;
  if (!Armed) m.cmdCode = 255;
  EvSendBranchMessage(C);
}

void EvKeyHolderOfArmEvent(TM7Call& C, bool Armed, std::int32_t N, bool First) {
  TKrnMsgHandlerRec& m = C.MHR;
  const bool panelKey = m.QardoType == 23 || m.QardoType == 24;
  if (!m.IsBranchCard && !panelKey) {
    if (EvIsOneOf(m.OPSubtype, {400, 401, 406, 408})) {
      if (C.DataLen > 11) m.Cust_CurrentXoNum = C.b(11);
    } else if (N == 1 && First) {
      if (C.D() + 1 <= C.DataLen) {
        m.Cust_CurrentXoNum = C.b(C.D());
        m.MsgCode = Armed ? 5 : 6;
      } else if (Armed) {
        m.Cust_CurrentXoNum = 0;
      }
    } else if (C.D() + 6 <= C.DataLen) {
      m.PINCode = EvKeyCodeAt(C, C.D());
    }
    return;
  }
  if (panelKey && m.Cust_CurrentXoNum < 1 && C.DataLen > 6) m.Cust_CurrentXoNum = C.b(6);
}

std::int32_t EvDisarmedPmOfRtState(std::int32_t StatusEx, std::int32_t Pm) {
  switch (StatusEx) {
    case 4: return 67;
    case 5: return 14;
    case 16: return 9;
    case 17: case 18: return 129;
    case 19: return 130;
    case 60: return 8;
    case 100: case 319: return 9;
    default: return Pm;
  }
}

std::int32_t EvArmedPmOfRtState(const TKrnMsgHandlerRec& M, std::int32_t Pm) {
  switch (M.Cust_StatusEx) {
    case 4: return M.Cust_Status == 3 ? 62 : Pm;
    case 17: case 19: return 128;
    case 18: return M.IsOperatorCmdAnswer && M.QueryCmdCode == 1 ? Pm : 128;
    default: return Pm;
  }
}

void EvArmEvent(TM7Call& C, bool Armed) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  bool first = false;
  const std::int32_t n = C.CountPayload(C.S(), first);
  if (EvIsMultiZoneForm(C, n, first)) {
    EvMultiZoneArmEvent(C, Armed, n);
    return;
  }
  m.MsgCode = Armed ? 1 : 2;
  m.Mask = 0;
  m.EventClass = Armed ? 0x41000 : 0x42000;
  if (C.r < 1) {
    m.MsgCode = 0;
    C.HandOver(false);
    return;
  }
  if (Armed && m.OPType == 157 && m.OPSubtype == 411) {
    if (m.ShleifId < 1 || m.Cust_ZoneNum == 0) m.MsgCode = 93;
  } else {
    EvKeyHolderOfArmEvent(C, Armed, n, first);
    if (IsRtProtocolDevice(m)) m.MsgCode = Armed ? EvArmedPmOfRtState(m, m.MsgCode) : EvDisarmedPmOfRtState(m.Cust_StatusEx, m.MsgCode);
  }
  C.r = C.Interpret();
  C.Exit(C.r);
}

void EvArmRequest(TM7Call& C, std::int32_t Pm) {
  C.r = C.Fill();
  C.MHR.MsgCode = Pm;
  C.MHR.SendCmdFromHandler = true;
  C.MHR.PINCode = EvKeyCodeAt(C, C.D());
  C.HandOver(true);
}

std::int32_t EvLoopAlarmPmOfRtState(const TKrnMsgHandlerRec& M, std::int32_t Pm) {
  switch (M.Cust_StatusEx) {
    case 4: return 67;
    case 5: return 14;
    case 16: return 9;
    case 17: return 130;
    case 18: return 129;
    case 19: return 130;
    case 60: return 8;
    case 100: case 319: return 9;
    default: return M.IsOperatorCmdAnswer && M.QueryCmdCode == 1 ? 9 : Pm;
  }
}

// What one state byte of a zone message does to its loop.
enum class EvTZoneCount { Fire, Alarm, Armed, Disarmed, Normal, None };
enum class EvTZoneChoice { UnlessRoundTheClock, IfNoneChosen, Never };

struct EvTZoneLoopRow {
  std::uint8_t Byte;
  std::int32_t State, StateEx, StateHw;
  std::int32_t EvCode;
  std::uint32_t EvClass;
  EvTZoneCount Count;
  EvTZoneChoice Choice;
};

constexpr EvTZoneLoopRow kEvZoneLoopRows[] = {
    {1, 7, 33, 33, 613, 0x44000, EvTZoneCount::Fire, EvTZoneChoice::UnlessRoundTheClock},
    {2, 7, 32, 32, 612, 0x44000, EvTZoneCount::Fire, EvTZoneChoice::UnlessRoundTheClock},
    {5, 2, 0, 2, 501, 0x41000, EvTZoneCount::Armed, EvTZoneChoice::Never},
    {6, 3, 0, 3, 502, 0x42000, EvTZoneCount::Disarmed, EvTZoneChoice::Never},
    {7, 7, 0, 7, 512, 0x44000, EvTZoneCount::Alarm, EvTZoneChoice::UnlessRoundTheClock},
    {8, 7, 62, 62, 631, 0x44000, EvTZoneCount::None, EvTZoneChoice::IfNoneChosen},
    {16, 2, 0, 2, 632, 0x41000, EvTZoneCount::Normal, EvTZoneChoice::Never},
    {32, 7, 21, 21, 601, 0x44000, EvTZoneCount::Fire, EvTZoneChoice::UnlessRoundTheClock},
};

const EvTZoneLoopRow* EvZoneLoopRow(std::uint8_t Byte) {
  for (const EvTZoneLoopRow& row : kEvZoneLoopRows)
    if (row.Byte == Byte) return &row;
  return nullptr;
}

struct EvTZoneKind {
  std::int32_t Pm;
  std::int32_t CmdCode;
  std::uint32_t EvClass;
  std::int32_t EvCode;
  std::int32_t State, StateEx, StateHw;
};

constexpr EvTZoneKind kEvZoneArmed{19, 1, 0x41000, 564, 2, 0, 2};
constexpr EvTZoneKind kEvZoneDisarmed{20, 2, 0x42000, 565, 3, 0, 3};

struct EvTZoneTally {
  std::int32_t Fire = 0, Alarm = 0, Armed = 0, Disarmed = 0, Normal = 0;
  bool Chosen = false;
  bool RoundTheClock = false;
};

void EvZoneLoop(TM7Call& C, const TKrnMsgHandlerRec& Scratch, const TKrnConfigTreeNodeRec2& Loop, EvTZoneTally& T) {
  // A loop whose state byte lies past the message has no state in it.
  const std::int64_t at = static_cast<std::int64_t>(Loop.LA) + 5;
  if (at < 0 || at >= C.DataLen) return;
  const EvTZoneLoopRow* row = EvZoneLoopRow(C.b(at));
  if (row == nullptr) return;
  TKrnMsgHandlerRec& m = C.MHR;
  const bool choose = row->Choice == EvTZoneChoice::UnlessRoundTheClock ? !T.RoundTheClock
                      : row->Choice == EvTZoneChoice::IfNoneChosen     ? !T.Chosen
                                                                      : false;
  if (choose) {
    m.ShleifId = Loop.id;
    m.ShleifNum = Loop.LA;
    m.EventClass = row->EvClass;
    m.EventCode = row->EvCode;
    T.Chosen = true;
  }
  if (row->Byte == 7 && (Loop.ObjSubtype == 4 || Loop.ObjSubtype == 21)) {
    T.RoundTheClock = true;
    m.IsTCShleif = true;
  }
  switch (row->Count) {
    case EvTZoneCount::Fire: ++T.Fire; break;
    case EvTZoneCount::Alarm: ++T.Alarm; break;
    case EvTZoneCount::Armed: ++T.Armed; break;
    case EvTZoneCount::Disarmed: ++T.Disarmed; break;
    case EvTZoneCount::Normal: ++T.Normal; break;
    case EvTZoneCount::None: break;
  }
  C.DM().xUpdateDeviceState(Loop.id, row->State, row->StateEx, row->StateHw);
  C.DM().xLogEvent(Loop.id, C.EventUser(), row->EvCode, Scratch.MsgId, row->EvClass, Scratch.cust_id, -1, "");
}

// A plain loop alarm of a card with a call-back delay, or of a card in trouble, is first a
// trigger (pm 66).
void EvPlainAlarmOfZone(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.DM().xGetCustInfo2(m);
  if ((m.Cust_AllWaysGuarded & 0x1000) != 0 || m.Cust_Status == 7) return;
  bool trigger = false;
  if (m.ShleifNum == 1 || (m.ZoneCount >= 2 && !IsDevSubtypeBit16(157, m.OPSubtype))) {
    const std::int64_t secs = MilliSecondsBetween(m.Cust_StatusUpdated, KrnNow()) / 1000;
    trigger = xCheckTimeZone(C.DM(), m.Cust_TZTroubleId, true, KrnNow()) &&
              (m.Cust_SecsForCall > 0 || (m.Cust_StatusEx == 50 && secs < 90));
  } else {
    trigger = m.ZoneCount <= 1 && m.ShleifNum >= 2 && (m.Cust_StatusEx == 6 || m.Cust_StatusEx == 50);
  }
  if (!trigger) return;
  m.MsgCode = 66;
  if (m.Cust_StatusEx == 50) m.Cust_SecsForCall = DefaultT2ADelay.load();
}

void EvZoneWithLoops(TM7Call& C, const EvTZoneKind& K) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  m.MsgCode = K.Pm;
  const bool canReset = m.IsOperatorCmdAnswer && m.QueryCmdCode == K.CmdCode;
  m.EventClass = K.EvClass;
  m.EventCode = K.EvCode;
  if (CheckUnknownZone(m, C.DM(), false, false) || !CheckValidZone(m, C.DM(), true)) {
    C.Leave = true;
    return;
  }
  C.DM().xLogEvent(m.OP_id, C.EventUser(), m.EventCode, m.MsgId, m.EventClass, m.cust_id, -1, "");
  ++m.LoggedEventCount;
  C.DM().xUpdateDeviceState(m.OP_id, K.State, K.StateEx, K.StateHw);
  const TKrnMsgHandlerRec scratch = m;
  EvTZoneTally t;
  if (TkrnObjCh* cache = EvCache()) {
    for (const std::int32_t child : cache->Get_ChildsIdsByObjID(m.OP_id, false, kEvThr)) {
      TKrnConfigTreeNodeRec2 loop{};
      if (!cache->Get_ObjectById2(child, &loop, kEvThr)) continue;
      EvZoneLoop(C, scratch, loop, t);
    }
  }
  std::int32_t zoneState = 3;
  if (t.Fire > 0) {
    m.MsgCode = 14;
    zoneState = 7;
  } else if (t.Alarm == 0) {
    const bool armed = t.Disarmed == 0 && t.Armed + t.Normal > 0;
    m.MsgCode = armed ? 1 : 2;
    zoneState = armed ? 2 : 3;
  } else {
    m.MsgCode = 14;
    zoneState = 7;
    if (!m.IsTCShleif || !t.RoundTheClock) {
      EvPlainAlarmOfZone(C);
    } else {
      C.r = C.Interpret();
      C.Exit(C.r);
    }
  }
  std::int32_t finalState = zoneState;
  std::int32_t finalStateEx = 0;
  if (!t.RoundTheClock) {
    m.CanResetAlarm = canReset;
    xExamineCustStatus3(m, C.DM(), 0);
    finalState = m.Cust_Status;
    finalStateEx = m.Cust_StatusEx;
  }
  C.DM().xUpdateDeviceState(m.OP_id, finalState, finalStateEx, -1);
}

// Sub-code of the $01 family.
constexpr TM7CaseRow kEvM7EventSubs[] = {
    {0x00, 0x00, M7EvDisarmed, "$01$00", true},
    {0x01, 0x01, M7EvArmed, "$01$01", true},
    {0x02, 0x02, M7EvDisarmRequest, "$01$02", true},
    {0x03, 0x03, M7EvArmRequest, "$01$03", true},
    {0x06, 0x0A, M7TroubleEventCase, "$01$06..$0A", true},
    {0x0C, 0x0C, M7TroubleEventCase, "$01$0C", true},
    {0x10, 0x10, M7TroubleEventCase, "$01$10", true},
    {0x20, 0x23, M7TroubleEventCase, "$01$20..$23", true},
    {0x35, 0x35, M7TroubleEventCase, "$01$35", true},
    {0x38, 0x38, M7TroubleEventCase, "$01$38", true},
    {0x40, 0x45, M7TroubleEventCase, "$01$40..$45", true},
    {0x47, 0x49, M7TroubleEventCase, "$01$47..$49", true},
    {0x50, 0x51, M7TroubleEventCase, "$01$50..$51", true},
    {0x75, 0x75, M7TroubleEventCase, "$01$75", true},
    {0x77, 0x77, M7TroubleEventCase, "$01$77", true},
    {0x80, 0x8C, M7EvLoopAlarm, "$01$80..$8C", true},
    {0xD5, 0xD5, M7EvZoneArmed, "$01$D5", true},
    {0xD6, 0xD6, M7EvZoneDisarmed, "$01$D6", true},
    {0xD7, 0xD7, M7EvAllLoopStates, "$01$D7", true},
};

}  // namespace

std::span<const TM7CaseRow> M7EventSubTable() noexcept { return kEvM7EventSubs; }

void M7EventFamily(TM7Call& C) {
  std::uint8_t u = C.b(2);
  if (u >= 9 && u <= 14) u = 8;
  if (u == 8 && EvRepairRetransmitterMessage(C)) u = C.b(2);
  if (u == 8) {
    RunM7Row(C, {0x01, 0x01, M7LineInterference, "$01if(k=$08)then begin", true});
    return;
  }
  if (const TM7CaseRow* row = FindM7Case(M7EventSubTable(), C.b(1))) RunM7Row(C, *row);
}

void M7LineInterference(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  if (C.r < 1) {
    m.MsgCode = 0;
    C.HandOver(false);
    return;
  }
  if (m.HasSlave) {
    TkrnObjCh* cache = EvCache();
    if (!m.IsOperatorCmdAnswer && cache != nullptr) {
      if (const PKrnConfigTreeNodeRec2 slave = cache->Get_ChildByLaAndType(m.OP_id, -1, 157, kEvThr)) {
        m.QueryCmdCode = -1;
        if (TCockedEventHandler* awaited = KrnCockedEvents.load())
          m.QueryCmdCode = awaited->GetPCComandByCustId2(slave->cust_id, m.buf256.data(), false, false, false);
        m.IsOperatorCmdAnswer = m.QueryCmdCode > 0;
      }
    }
    if (m.IsOperatorCmdAnswer && m.OPType == 157 && m.OPSubtype == 4 && !EvIsOneOf(m.QueryCmdCode, {4, 28, 61, 199, 204}))
      m.IsOperatorCmdAnswer = false;
  }
  m.MsgCode = m.IsOperatorCmdAnswer ? 18 : (parCheckArmedOnLineNoise.load() ? 149 : 72);
  C.HandOver(false);
}

void M7EvDisarmed(TM7Call& C) { EvArmEvent(C, false); }
void M7EvArmed(TM7Call& C) { EvArmEvent(C, true); }
void M7EvDisarmRequest(TM7Call& C) { EvArmRequest(C, 4); }
void M7EvArmRequest(TM7Call& C) { EvArmRequest(C, 3); }

void M7EvLoopAlarm(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  const PKrnConfigTreeNodeRec2 loop = EvNodeOf(m.ShleifId);
  if (loop != nullptr && loop->objType == kEvLoopType && loop->ObjSubtype == 22) {
    m.MsgCode = 184;
    m.AER = nullptr;
    C.r = C.Interpret();
    C.Exit(C.r);
    return;
  }
  const std::uint8_t sub = C.b(1);
  m.MsgCode = 14;
  m.AER = reinterpret_cast<void*>(std::uintptr_t{sub});
  switch (sub) {
    case 0x84:
      m.EventCode = 612;
      break;
    case 0x88:
      m.EventCode = 613;
      break;
    case 0x8C:
      m.EventCode = 614;
      m.MsgCode = m.QardoType == 24 && m.UTSubtype == 12 ? 14 : 48;
      break;
    default:
      m.EventCode = 512;
      if (m.QardoType == 24 && (m.OPSubtype == 117 || m.UTSubtype == 12)) {
        if (m.ShleifId < 1) {
          m.ShleifNum = 1;
          m.ShleifId = EvCache() != nullptr ? EvCache()->Get_ChildByLa(m.OP_id, 1, kEvThr) : -1;
        }
        const PKrnConfigTreeNodeRec2 first = EvNodeOf(m.ShleifId);
        m.IsTCShleif = first != nullptr && EvIsOneOf(first->ObjSubtype, {4, 8, 21});
      }
      break;
  }
  bool first = false;
  const std::int32_t n = C.CountPayload(C.S(), first);
  const bool group200 = EvIsOneOf(m.OPSubtype, {210, 211, 214, 215, 216}) && n == 3;
  if ((C.r >= 1 && first && (m.OPSubtype == 202 || m.OPSubtype == 203) && n == 8) || group200) {
    C.ApplyLoopStates();
    return;
  }
  if (C.r < 1) {
    m.MsgCode = 0;
    C.HandOver(false);
    return;
  }
  const bool panelDuress = (m.QardoType == 23 || m.QardoType == 24) && m.zoneNum > m.ShleifCount;
  const bool bigPanelDuress = m.QardoType == 20 && m.OPSubtype == 406 && m.zoneNum > m.ShleifCount;
  if (panelDuress || bigPanelDuress) {
    m.EventCode = 604;
    m.MsgCode = 116;
  } else if (!IsRtProtocolDevice(m)) {
    if (!m.IsBranchCard && (m.QardoType == 20 || m.QardoType == 22) && m.OPSubtype == 401 &&
        (m.Cust_Status == 2 || m.Cust_Status == 3)) {
      if (C.DataLen > 11) m.Cust_CurrentXoNum = C.b(11);
      if (m.Cust_CurrentXoNum > 0) m.MsgCode = m.Cust_Status == 2 ? 81 : 9;
    }
  } else {
    m.MsgCode = EvLoopAlarmPmOfRtState(m, m.MsgCode);
  }
  C.r = C.Interpret();
  C.Exit(C.r);
}

void M7EvZoneArmed(TM7Call& C) { EvZoneWithLoops(C, kEvZoneArmed); }
void M7EvZoneDisarmed(TM7Call& C) { EvZoneWithLoops(C, kEvZoneDisarmed); }

void M7EvAllLoopStates(TM7Call& C) {
  C.r = C.Fill();
  C.ApplyLoopStates();
  if (C.r != -1)
    C.CountNormal();
  else
    C.Unknown();
}

}  // namespace qardoa::krn
