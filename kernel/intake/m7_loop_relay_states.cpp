// M7 loop states ($06, $09), relay states ($0A, $4B), battery restored ($0F $04) and the
// mask of armed loops with the arming of the card ($24).
#include <cstdint>

#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/card_info.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/intake/m7_decoder.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kLrThr = "TKrnDEVMessageHandler";

// The pm code of a loop state; 0 for a state the loops do not have.
struct LrTLoopStatePm {
  std::uint8_t State;
  std::int32_t Pm;
};

constexpr LrTLoopStatePm kLrLoopStatePms[] = {
    {0, 25}, {1, 55}, {2, 56}, {3, 24}, {4, 57}, {8, 58}, {16, 59}, {32, 25}, {64, 26}, {128, 24},
};

const LrTLoopStatePm* LrLoopStatePm(std::uint8_t State) {
  for (const LrTLoopStatePm& row : kLrLoopStatePms)
    if (row.State == State) return &row;
  return nullptr;
}

bool LrIsRelayNode(std::int32_t Type, std::int32_t Subtype) {
  return (Type == 162 && Subtype == 11) || (Type == 182 && Subtype != 1);
}

std::int32_t LrRelayEventCode(std::uint8_t Kind, std::int32_t Before) {
  switch (Kind) {
    case 0: return 140;
    case 1: return 97;
    case 2: return 98;
    case 3: return 145;
    default: return Before;
  }
}

}  // namespace

void M7LoopState(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  if (C.r < 1) {
    m.MsgCode = 0;
    C.HandOver(false);
    return;
  }
  const std::uint8_t loopNum = C.b(1);
  if (m.ShleifId < 1 && (loopNum == 0 || loopNum == 0xFF)) {
    M7Guarded("$09$FF", [&] {
      m.MsgCode = 0;
      C.HandOver(false);
    });
    return;
  }
  M7Guarded("$09$01..$FE", [&] {
    if (m.ShleifId < 1) {
      m.ShleifNum = loopNum;
      TkrnObjCh* cache = kc.load();
      m.ShleifId = cache != nullptr ? cache->Get_ChildByLa(m.OP_id, loopNum, kLrThr) : -1;
    }
    const std::uint8_t state = C.b(C.S());
    const LrTLoopStatePm* row = LrLoopStatePm(state);
    if (row == nullptr) {
      C.r = -1;
      C.Unknown();
      return;
    }
    if (state == 0 && m.ShleifId < 1) return;
    m.MsgCode = row->Pm;
    C.HandOver(true);
  });
}

void M7RelayState(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  const bool module = C.b(0) == 0x4B;
  const std::uint8_t relay = C.b(3);
  // Byte 3 is the relay, not a relay number of the header.
  C.SetByte(3, 0);
  const std::uint8_t state = module ? C.b(6) : C.b(1);
  C.r = C.Fill();
  if (C.r < 2) return;
  if (!isVekraAEx(m.OPType, m.OPSubtype, true)) {
    if (state >= 1 && state <= 3) {
      m.MsgCode = 213;
      m.AER = reinterpret_cast<void*>(std::uintptr_t{state});
      m.ShleifNum = relay;
      C.HandOver(false);
    } else {
      C.Unknown();
    }
    return;
  }
  const std::uint8_t kind = state >> 4;
  m.MsgCode = 213;
  m.AER = reinterpret_cast<void*>(std::uintptr_t{state});
  m.ShleifNum = relay;
  TkrnObjCh* cache = kc.load();
  const std::int32_t id = cache != nullptr ? cache->GetZorviRelayByNum(m.OP_id, relay, module ? C.b(2) : -1) : -1;
  const PKrnConfigTreeNodeRec2 node = cache != nullptr && id > 0 ? cache->Get_ObjectById(id, kLrThr) : nullptr;
  if (node == nullptr || !LrIsRelayNode(node->objType, node->ObjSubtype)) {
    m.MsgCode = 203;
    m.ShleifId = -1;
    m.EventCode = LrRelayEventCode(kind, m.EventCode);
    m.AER = reinterpret_cast<void*>(std::uintptr_t{relay});
  } else {
    m.ShleifId = node->id;
    m.cust_id = node->cust_id;
    if (!m.IsOperatorCmdAnswer) {
      m.QueryCmdCode = -1;
      if (TCockedEventHandler* awaited = KrnCockedEvents.load())
        m.QueryCmdCode = awaited->GetPCComandByCustId2(m.cust_id, nullptr, false, true, false);
      m.IsOperatorCmdAnswer = m.QueryCmdCode > 0;
    }
    if (!m.IsOperatorCmdAnswer && (kind == 1 || kind == 2)) {
      m.QueryCmdCode = kind == 1 ? 45 : 46;
      m.IsOperatorCmdAnswer = true;
    }
  }
  C.HandOver(false);
}

void M7BatteryRestored(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.MsgCode = 32;
  C.HandOver(true);
}

void M7ArmMask(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.IsPrepared ? m.MHResult : C.Fill();
  if (C.D() < C.DataLen) m.Cust_CurrentXoNum = C.b(C.D());
  const auto armWholeCard = [&](bool NoZone) {
    TKrnMsgHandlerRec copy = m;
    copy.MsgCode = 1;
    copy.IsBranchCard = true;
    copy.ShleifId = -1;
    if (NoZone) copy.zoneId = -1;
    C.r = C.Interpret(copy);
  };
  if (m.OPSubtype == 3 && m.IsShifted) {
    if ((m.Mask & 0xF0) != 0) armWholeCard(true);
  } else {
    TkrnObjCh* cache = kc.load();
    const std::int32_t card = cache != nullptr ? cache->Get_CustIdByObjId(m.OP_id) : -1;
    std::int32_t state = 0;
    std::int32_t stateEx = 0;
    TDateTime at = 0;
    if (xGetCustStatusInfo(C.DM(), card, state, stateEx, at) && (state != 2 || stateEx != 0)) armWholeCard(false);
  }
  std::int32_t pm = 73;
  if (IsDevSubtype40to45or310(m.OPType, m.OPSubtype)) {
    pm = m.Mask != 0 ? 73 : 97;
  } else if ((m.OPType == 157 && (m.OPSubtype == 3 || m.OPSubtype == 4)) ||
             (m.IsOperatorCmdAnswer && (m.QueryCmdCode == 4 || m.QueryCmdCode == 61) &&
              !isVekraAEx(m.OPType, m.OPSubtype, true))) {
    pm = 18;
  }
  m.MsgCode = pm;
  C.r = C.Interpret();
  if (pm == 97) KrnBuildAndRunCommand(m.cust_id, m.OP_id, 199, C.DM(), 0, 0, 0, 0, {}, true);
  C.Exit(C.r);
}

}  // namespace qardoa::krn
