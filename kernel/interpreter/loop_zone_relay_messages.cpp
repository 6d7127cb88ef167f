// Codes 193, 212 and 213: the state of a combined guard and key loop, a zone state number
// passed on as an ordinary message code, and the state of a relay output or its load, also
// as the answer to an operator's relay command.
#include <array>
#include <cstdint>
#include <string>

#include "framework/base/format.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/loop_substates.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/message_predicates.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kRadioOutputMark = 1757290;
constexpr std::int32_t kRelayAnswerEvent = 1280;
constexpr std::int32_t kRelayLoopType = 162;

std::uint8_t LoopReportByte(const TKrnMsgHandlerRec& MHR, int N) {
  return static_cast<std::uint8_t>(AerCodeValue(MHR) >> (8 * N));
}

bool IsLoopOf(const PKrnConfigTreeNodeRec2 Node, std::int32_t Subtype) {
  return Node != nullptr && Node->objType == kRelayLoopType && Node->ObjSubtype == Subtype;
}

bool IsRelayFamily(const TKrnMsgHandlerRec& MHR) {
  return IsDevSubtype707or713(MHR.OPType, MHR.OPSubtype) || (MHR.OPType == 157 && MHR.OPSubtype == 711);
}

bool IsRelayCommand(std::int32_t Cmd) {
  return Cmd == 45 || Cmd == 46 || Cmd == 58 || Cmd == 59 || Cmd == 66 || Cmd == 67;
}

bool IsRelayObject(const PKrnConfigTreeNodeRec2 Node) {
  if (Node == nullptr) return false;
  return (Node->objType == kRelayLoopType && (Node->ObjSubtype == 11 || Node->ObjSubtype == 15)) ||
         (Node->objType == 182 && Node->ObjSubtype != 1);
}

struct TRelayTriple {
  std::int32_t St;
  std::int32_t Ex;
  std::int32_t Hw;
};
TRelayTriple RelayTriple(std::int32_t K) {
  switch (K) {
    case 1: return {2, 0, 2};
    case 2: return {3, 0, 3};
    case 3: return {7, 105, 105};
    case 16: return {0, 139, 139};
    case 17: return {0, 102, 0};
    default: return {0, 0, 0};
  }
}

// The relay's state as the channel decoded it: K the relay kind, V what the report is
// about (0 the relay, 1 to 3 the key, 255 the output of the relay family), Sub the mode.
struct TRelayReport {
  std::int32_t K = 0;
  std::uint32_t V = 0;
  std::int32_t Sub = 0;
  bool Changed = false;
  PKrnConfigTreeNodeRec2 Node = nullptr;
};

// A radio module output: 253 unknown, 254 not configured, 255 no link, 0 off, 1 to 5 on
// in mode 0 to 4.
void DecodeRadioOutput(TRelayReport& R, std::uint8_t B) {
  switch (B) {
    case 253: R.K = 0; break;
    case 254: R.K = 4; break;
    case 255: R.K = 3; break;
    case 0: R.K = 2; break;
    default:
      if (B >= 1 && B <= 5) {
        R.K = 1;
        R.Sub = B - 1;
      } else {
        R.K = B;
      }
  }
  R.V = 0;
}

// The card and the awaited operator command of a radio module output named by zoneNum.
void FindRadioOutput(TMHFrame& F, TRelayReport& R) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.QueryCmdCode = -1;
  mhr.ShleifNum = (mhr.zoneNum >> 8) & 0xFF;
  TkrnObjCh* cache = kc.load();
  std::int32_t execDev = 0;
  std::int32_t param = 0;
  mhr.ShleifId = cache ? cache->GetRadioModuleOutput(mhr.OP_id, mhr.zoneNum & 0xFF, mhr.ShleifNum, execDev, param) : -1;
  R.Node = FrameNode(F, mhr.ShleifId);
  if (R.Node == nullptr) return;
  mhr.cust_id = R.Node->cust_id;
  if (TCockedEventHandler* cocked = KrnCockedEvents.load())
    mhr.QueryCmdCode = cocked->GetPCComandByCustId2(mhr.cust_id, mhr.buf256.data(), false, true, false);
  if (mhr.QueryCmdCode >= 1) mhr.IsOperatorCmdAnswer = true;
}

void SetRelayEvent(TKrnMsgHandlerRec& MHR, std::uint32_t Class, std::int32_t Code) {
  MHR.EventClass = Class;
  MHR.EventCode = Code;
}

// The event of the report; false when V names nothing this branch knows.
bool RelayEvent(TMHFrame& F, TRelayReport& R, bool RelayFamily) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  static const std::array<const char*, 3> kKeyTexts{"Норма ключа", "Обрыв ключа", "КЗ ключа"};
  bool set = true;
  bool marks = true;
  switch (R.V) {
    case 0:
      F.EvText = Format("%s%d", "Реле №", +mhr.ShleifNum);
      switch (R.K) {
        case 0: SetRelayEvent(mhr, 0x40000, 140); break;
        case 1:
          SetRelayEvent(mhr, 0x41000, 97);
          if (R.Sub >= 1) F.EvText += Format(" %s%d", " в режиме ", R.Sub);
          break;
        case 2: SetRelayEvent(mhr, 0x42000, 98); break;
        case 3: SetRelayEvent(mhr, 0x40000, 145); break;
        case 4: SetRelayEvent(mhr, 0x40000, 146); break;
        default: set = false; break;
      }
      break;
    case 1: SetRelayEvent(mhr, 0x44000, 83); break;
    case 2: SetRelayEvent(mhr, 0x44000, 84); break;
    case 3: SetRelayEvent(mhr, 0x41000, 85); break;
    case 255: {
      if (!RelayFamily) {
        set = false;
        break;
      }
      R.Changed = R.Node != nullptr && NodeLoad(R.Node->ObjInfo.LayoutA.WorkState) != R.K;
      if (R.Node != nullptr) NodeStore(R.Node->ObjInfo.LayoutA.WorkState, static_cast<std::uint8_t>(R.K));
      std::int32_t sub = 0;
      switch (R.K) {
        case 0: case 1: case 2:
          SetRelayEvent(mhr, 0x42000, 98);
          F.EvText = kKeyTexts[static_cast<std::size_t>(R.K)];
          sub = 2;
          break;
        case 3: case 4: case 5: case 7: {
          static const std::array<const char*, 5> kLoadTexts{"Нет тока в нагрузке", "Норма тока в нагрузке",
                                                             "Ток в нагрузке выше нормы", "",
                                                             "Контроль нагрузки выключен"};
          SetRelayEvent(mhr, 0x41000, 97);
          F.EvText = kLoadTexts[static_cast<std::size_t>(R.K - 3)];
          sub = 1;
          break;
        }
        case 6:
          SetRelayEvent(mhr, 0x44000, 98);
          F.EvText = "Перегрузка(Iн>1.4A)";
          sub = 2;
          break;
        case 16: case 17: case 18:
          SetRelayEvent(mhr, 0x42000, 183);
          F.EvText = std::string("Выключено, ") + kKeyTexts[static_cast<std::size_t>(R.K - 16)];
          sub = 2;
          marks = false;
          break;
        case 19:
          SetRelayEvent(mhr, 0x42000, 183);
          F.EvText = "Контроль нагрузки выключен";
          sub = 2;
          marks = false;
          break;
        case 255:
          SetRelayEvent(mhr, 0x42000, 184);
          marks = false;
          break;
        default:
          set = false;
          break;
      }
      R.K = sub;
      break;
    }
    default: set = false; break;
  }
  if (set && marks) mhr.MHResult |= 0x20000;
  return set;
}

void LogRelayEvent(TMHFrame& F, std::int32_t Object) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventId = F.DM.xLogEvent(Object, GetEvUserId(F), mhr.EventCode, -1, mhr.EventClass, mhr.cust_id, -1, F.EvText);
  ++mhr.LoggedEventCount;
}

// An operator's relay command answered: the relay's node, the awaited command and the
// operator's answer.
void AnswerRelayCommand(TMHFrame& F, TRelayReport& R, std::int32_t Cmd, std::int32_t Object, bool RelayFamily) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  mhr.QueryCmdCode = Cmd;
  // A timed command whose relay is still in its timed state keeps waiting.
  const bool timedHold = (Cmd == 67 && R.K == 2) || ((Cmd == 58 || Cmd == 66) && R.K == 1);
  if ((isVekraA(mhr.OPType, mhr.OPSubtype, 0, 0) || IsDevSubtype707or713(mhr.OPType, mhr.OPSubtype)) &&
      mhr.IsOperatorCmdAnswer && Object != mhr.cust_id && IsRelayCommand(Cmd) && !timedHold && cocked != nullptr)
    cocked->DropCockedByAECODECustId2(mhr.cust_id, kRelayAnswerEvent, 0);
  mhr.IsOperatorCmdAnswer = true;
  const bool done = !timedHold;
  const bool good = (Cmd == 45 && R.K == 1) || (Cmd == 46 && R.K == 2) ||
                    ((Cmd == 58 || Cmd == 59 || Cmd == 66 || Cmd == 67) && (R.K == 1 || R.K == 2));
  const std::string result = Format("Реле №%d - %s", +mhr.ShleifNum, KrnEventCodeToStr(mhr.EventCode).c_str());
  if (R.Node == nullptr) {
    if (TkrnObjCh* cache = kc.load())
      R.Node = cache->Get_ChildByLaAndType(mhr.OP_id, mhr.ShleifNum + 4, kRelayLoopType, dm.thrname);
  }
  if (IsRelayObject(R.Node)) {
    const TRelayTriple t = RelayTriple(R.K);
    if (RelayFamily) LogRelayEvent(F, mhr.ShleifId);
    dm.xUpdateDeviceState(R.Node->id, t.St, t.Ex, t.Hw);
  }
  std::int32_t found = 0;
  if (done && cocked != nullptr) cocked->FindAndDropSwCE_ByDevIdAndSwNum(mhr.OP_id, mhr.ShleifNum, true, found);
  xUpdateCustState2(dm, mhr.cust_id, -1, -1, true, 0, -1, -1, true);
  SendActionResultToClients(mhr.cust_id, -1, -1, good, "", result, done ? -1 : 1, 0, 0);
}

}  // namespace

// Code 193: byte 0 of AER is the loop state, byte 1 its sub-state.
TMHEnd pmGotGuardFireLoopState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.MHResult |= 0x20000;
  std::int32_t ex = -1;
  std::int32_t hw = -1;
  bool writeText = true;
  bool handled = false;
  std::int32_t next = -1;
  if (mhr.ShleifId < 1 || CheckUnknownZone(mhr, dm, false, false) || !CheckValidZone(mhr, dm, true)) {
    next = 215;
  } else {
    handled = true;
    mhr.CanResetAlarm = false;
    const std::int32_t mapped = LoopSubstateToState(LoopReportByte(mhr, 1));
    switch (LoopReportByte(mhr, 0)) {
      case 1:
        mhr.MsgCode = 1;
        mhr.EventClass = 0x41000;
        mhr.EventCode = KrnIsQueryCmdAnswer(&mhr, 0, false) ? 529 : 501;
        mhr.CanResetAlarm = mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 1;
        ex = 0;
        hw = 2;
        break;
      case 2:
        mhr.MsgCode = 2;
        mhr.EventClass = 0x42000;
        mhr.EventCode = KrnIsQueryCmdAnswer(&mhr, 0, false) ? 530 : 502;
        mhr.CanResetAlarm = mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 2;
        hw = 3;
        ex = mapped;
        break;
      case 3:
        mhr.MsgCode = 14;
        mhr.EventClass = 0x44000;
        mhr.EventCode = 512;
        hw = 7;
        ex = mapped;
        break;
      case 0:
        next = 216;
        handled = false;
        break;
      case 6:
        break;
      case 14:
        writeText = false;
        mhr.MsgCode = 10;
        ex = mapped;
        if (ex == 0) {
          mhr.EventCode = 671;
        } else if (ex == 195 || ex == 196) {
          mhr.EventCode = 511;
        } else if (ex == 197) {
          mhr.EventCode = 678;
        } else if (ex == 198) {
          mhr.EventCode = 679;
        } else {
          mhr.EventCode = 674;
          mhr.AlarmViewParam |= 4;
        }
        mhr.EventClass = 0x42000;
        break;
      case 65:
        ex = mapped;
        mhr.EventCode = 509;
        mhr.EventClass = 0x42000;
        F.SpareInfo = KrnStateToStr(static_cast<std::uint32_t>(ex));
        mhr.AddInfo = &F.SpareInfo;
        next = 9;
        handled = false;
        break;
      case 66:
        ex = mapped;
        mhr.MsgCode = 190;
        mhr.EventCode = 681;
        mhr.EventClass = 0x42000;
        break;
      default:
        handled = false;
        break;
    }
    if (next >= 0) mhr.MsgCode = next;
  }
  if (handled) {
    const std::int32_t logged = mhr.LoggedEventCount;
    // -1 is no extended state at all: nothing to name.
    if (ex > 0 && ex != 2 && ex != 3 && writeText) {
      F.EvText = KrnStateToStr(static_cast<std::uint32_t>(ex));
      mhr.Cust_StatusEx = ex;
      F.SpareInfo = F.EvText;
      mhr.AddInfo = &F.SpareInfo;
    }
    xExamineCustStatus3(mhr, dm, 0);
    if (mhr.LoggedEventCount == logged) xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    dm.xUpdateDeviceState(mhr.ShleifId, mhr.Cust_Status, ex, hw);
    xUpdateCustState2(dm, mhr.cust_id, mhr.Cust_Status, ex, false, 0, -1, -1, true);
    F.Result = 2;
    return TMHEnd::Finish;
  }
  if (next < 1) {
    F.Result = -1;
    return TMHEnd::Finish;
  }
  F.Result = ReEnter(F, mhr, next);
  if (mhr.MsgCode == 9) dm.xUpdateDeviceState(mhr.ShleifId, mhr.Cust_Status, ex, hw);
  return TMHEnd::Finish;
}

// Code 212: AER is the zone state number; the zone-state table goes on with the new code.
TMHEnd pmGotZoneState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.InitMsgCode = F.PrevPmCode;
  const std::uint32_t state = AerCodeValue(mhr);
  const PKrnConfigTreeNodeRec2 loop = state >= 1 && state <= 15 ? FrameNode(F, mhr.ShleifId) : nullptr;
  std::int32_t next = -1;
  switch (state) {
    case 0: F.Result = 2; break;
    case 1: case 11: next = 1; break;
    case 2: next = 2; break;
    case 3:
      F.DM.xGetCustInfo2(mhr);
      next = IsLoopOf(loop, 22) ? 184 : 14;
      break;
    case 4: next = 55; break;
    case 5: next = 56; break;
    case 6: next = IsLoopOf(loop, 3) ? 24 : 10; break;
    case 7: next = 58; break;
    case 8: next = 25; break;
    case 9: next = 59; break;
    case 10: next = IsLoopOf(loop, 22) ? 184 : 15; break;
    case 14: next = 10; break;
    default: F.Result = -1; break;
  }
  if (next < 0) return TMHEnd::Finish;
  mhr.MsgCode = next;
  if (loop != nullptr && loop->ObjSubtype == 7) {
    F.Result = 2;
    return TMHEnd::Finish;
  }
  F.Result = ReEnter(F, mhr, next);
  return TMHEnd::Finish;
}

// Code 213.
TMHEnd pmGotKeyState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  const bool relayFamily = IsRelayFamily(mhr);
  const bool radioOutput = mhr.RelNum == kRadioOutputMark;
  TRelayReport r;
  r.V = AerCodeValue(mhr);
  if (relayFamily) {
    r.K = LoopReportByte(mhr, 0);
    r.V = 255;
  } else if (!radioOutput) {
    r.K = LoopReportByte(mhr, 0) >> 4;
    r.V = AerCodeValue(mhr) & 0x0F;
    r.Sub = r.K;
  } else {
    // An output already named by the channel is decoded the same way, without the lookup.
    if (mhr.ShleifId < 1) FindRadioOutput(F, r);
    DecodeRadioOutput(r, LoopReportByte(mhr, 0));
  }
  std::int32_t object = mhr.OP_id;
  if (mhr.ShleifId >= 1) {
    object = mhr.ShleifId;
    r.Node = FrameNode(F, mhr.ShleifId);
  }
  RelayEvent(F, r, relayFamily);
  if (!relayFamily) LogRelayEvent(F, object);
  const bool vekra = isVekraAEx(mhr.OPType, mhr.OPSubtype, true);
  if (!relayFamily && !vekra && !radioOutput) {
    if (AerCodeValue(mhr) == 3) {
      xDropAlarm(dm, mhr.cust_id, mhr.OP_id, 0, 14, false, mhr.ShleifNum, true);
    } else {
      xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, mhr.cust_id, mhr.EventId, 14, -1, mhr.EventCode,
                                         mhr.ShleifNum * 65536 + 0x404, "");
    }
    F.Result = 2;
    return TMHEnd::Finish;
  }
  std::int32_t cmd = mhr.QueryCmdCode;
  bool answer = mhr.IsOperatorCmdAnswer && IsRelayCommand(mhr.QueryCmdCode) && object != mhr.cust_id;
  if (!answer) {
    if (TCockedEventHandler* cocked = KrnCockedEvents.load())
      answer = cocked->FindAndDropSwCE_ByDevIdAndSwNum(mhr.OP_id, mhr.ShleifNum, false, cmd);
  }
  if (answer) {
    AnswerRelayCommand(F, r, cmd, object, relayFamily);
  } else if ((relayFamily || radioOutput) && mhr.ShleifId >= 1 && IsRelayObject(r.Node)) {
    const TRelayTriple t = RelayTriple(r.K);
    const bool differs = NodeLoad(r.Node->State) != t.St || NodeLoad(r.Node->state_ex) != t.Ex ||
                         NodeLoad(r.Node->state_hw) != t.Hw;
    // A report that repeats the stored state through a radio chain writes nothing.
    if (mhr.IsOperatorCmdAnswer || r.Changed || differs || mhr.MKR_SlaveId == 0) {
      if (!(radioOutput && mhr.EventId != 0)) LogRelayEvent(F, mhr.ShleifId);
      dm.xUpdateDeviceState(r.Node->id, t.St, t.Ex, t.Hw);
      xUpdateCustState2(dm, mhr.cust_id, -1, -1, true, 0, -1, -1, true);
    }
  }
  dm.xUpdateAnothercustLastEI(mhr.EventId, mhr.cust_id);
  F.Result = 2;
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
