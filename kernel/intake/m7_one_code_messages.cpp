// M7 messages that end in one interpreter message, or a short fixed series of them: line
// and device notices, arming and disarming, arming and disarming by mask, zone states and
// the unknown code.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/card_info.h"
#include "kernel/globals/global_params.h"
#include "kernel/intake/m7_decoder.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kOcThr = "TKrnDEVMessageHandler";

void* OcAerOf(std::uint64_t V) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(V)); }

// The payload start of the one-code messages: one byte later behind a master.
std::int64_t OcK6(const TM7Call& C) { return C.MHR.MKR_MasterId > 0 ? 7 : 6; }

// Six bytes from At as one number, the last byte lowest.
std::int64_t OcSixBytesAt(const TM7Call& C, std::int64_t At) {
  std::int64_t code = 0;
  for (std::int64_t i = 0; i < 6; ++i) code = (code << 8) | C.b(At + i);
  return code;
}

// Count bytes from At into PINCode as they come (at most its eight), the rest kept.
void OcBytesIntoPin(TM7Call& C, std::int64_t At, std::int64_t Count) {
  std::uint8_t pin[8];
  std::memcpy(pin, &C.MHR.PINCode, sizeof pin);
  for (std::int64_t i = 0; i < std::min<std::int64_t>(Count, 8); ++i) pin[i] = C.b(At + i);
  std::int64_t value = 0;
  std::memcpy(&value, pin, sizeof value);
  C.MHR.PINCode = value;
}

void OcSimple(TM7Call& C, std::int32_t Pm, bool FromInterpreter) {
  C.r = C.Fill();
  C.MHR.MsgCode = Pm;
  C.HandOver(FromInterpreter);
}

void OcLineReport(TM7Call& C, std::int32_t Pm) {
  C.r = C.Fill();
  C.MHR.cust_id = -1;
  C.MHR.AER = OcAerOf(C.b(4));
  C.MHR.MsgCode = Pm;
  C.HandOver(false);
}

void OcMaskRequest(TM7Call& C, std::int32_t Pm, std::int32_t Event) {
  C.r = C.Fill();
  C.MHR.PINCode = OcSixBytesAt(C, OcK6(C));
  C.MHR.AER = nullptr;
  C.MHR.EventClass = 0x40000;
  C.MHR.EventCode = Event;
  C.MHR.MsgCode = Pm;
  C.HandOver(true);
}

void OcMaskFailure(TM7Call& C, std::int32_t Pm) {
  C.r = C.Fill();
  if (C.r != 2) {
    C.Unknown();
    return;
  }
  C.MHR.MsgCode = Pm;
  C.r = C.Interpret();
  C.CountNormal();
}

// The card of the record armed as a whole before a mask message: a copy with pm 1.
void OcArmWholeCard(TM7Call& C, bool MaskMode, bool KeepResult) {
  TKrnMsgHandlerRec copy = C.MHR;
  copy.MsgCode = 1;
  copy.IsBranchCard = true;
  copy.ShleifId = -1;
  if (MaskMode) copy.Mode |= 2;
  const std::int32_t answer = C.Interpret(copy);
  if (KeepResult) C.r = answer;
}

// The lookup of the mask cases: a 156/34 device brings its own result.
std::int32_t OcMaskLookup(TM7Call& C) {
  if (C.MHR.ComDevType == 156 && C.MHR.ComDevSubtype == 34) return C.MHR.MHExResult;
  return C.Fill();
}

void OcPutMask(TM7Call& C) {
  C.MaskBuf.fill(0);
  const std::uint8_t n = C.b(3);
  C.MaskBuf[0] = n;
  for (std::int64_t i = 0; i < n; ++i) C.MaskBuf[static_cast<std::size_t>(i) + 1] = C.b(6 + i);
  C.MHR.Mask = 0;
  C.MHR.AER = C.MaskBuf.data();
}

void OcArmOrDisarm(TM7Call& C, bool Armed) {
  TKrnMsgHandlerRec& m = C.MHR;
  (Armed ? C.H.CountArmArmed : C.H.CountDisArmDisArmed).fetch_add(1, std::memory_order_relaxed);
  C.r = C.Fill();
  m.MsgCode = Armed ? 1 : 2;
  m.Mask = 0;
  m.EventClass = 0x42000;
  m.MHExResult = Armed ? 0x64 : 0x65;
  if (C.r > 0) {
    C.r = C.Interpret();
    C.Exit(C.r);
  } else if (C.r < 0) {
    m.MsgCode = 0;
    C.Unknown();
  }
}

}  // namespace

void M7LineNoise(TM7Call& C) {
  if (C.b(1) != 0xF1) return;
  C.r = C.Fill();
  C.MHR.MsgCode = C.r >= 1 ? 72 : 0;
  C.HandOver(false);
}

void M7DebugInfo(TM7Call& C) { OcSimple(C, 65, false); }
void M7UnstableLine(TM7Call& C) { OcSimple(C, 98, false); }
void M7ChecksumError(TM7Call& C) { OcSimple(C, 45, false); }

void M7ChecksumError24(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.cust_id = -1;
  C.MHR.AER = OcAerOf(C.b(1) + C.b(3) * 256u + C.b(4) * 65536u);
  C.MHR.MsgCode = 45;
  C.HandOver(false);
}

void M7UnconfiguredLine(TM7Call& C) { OcLineReport(C, 200); }
void M7WrongLengthLine(TM7Call& C) { OcLineReport(C, 201); }
void M7WrongLengthRelay(TM7Call& C) { OcLineReport(C, 202); }
void M7DisarmByMaskRequest(TM7Call& C) { OcMaskRequest(C, 141, 504); }
void M7ArmByMaskRequest(TM7Call& C) { OcMaskRequest(C, 140, 503); }
void M7ArmedAlarmedMasks(TM7Call& C) { OcSimple(C, 43, true); }
void M7NotArmedByMask(TM7Call& C) { OcMaskFailure(C, 138); }
void M7NotDisarmedByMask(TM7Call& C) { OcMaskFailure(C, 139); }

void M7LineArmMask(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  const std::int32_t pm = m.IsOperatorCmdAnswer ? 18 : (parCheckArmedOnLineNoise.load() ? 149 : 72);
  m.MsgCode = pm;
  C.r = C.Interpret();
  const bool concentrator = m.OPSubtype >= 300 && m.OPSubtype <= 317;
  if (pm == 18 && m.AlarmMask != 0 && C.b(0) == 0x22 && (!concentrator || !parIgnoreConcentratorAlarmMask.load())) {
    m.Mask = m.AlarmMask;
    m.MsgCode = 43;
    C.r = C.Interpret();
  }
  C.Exit(C.r);
}

void M7DisarmedByMask(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.IsPrepared ? m.MHResult : C.Fill();
  if (OcK6(C) < C.DataLen) m.Cust_CurrentXoNum = C.b(OcK6(C));
  std::int32_t state = 0;
  std::int32_t stateEx = 0;
  TDateTime at = 0;
  TkrnObjCh* cache = kc.load();
  const std::int32_t card = cache != nullptr ? cache->Get_CustIdByObjId(m.OP_id) : -1;
  const bool known = xGetCustStatusInfo(C.DM(), card, state, stateEx, at);
  if (!(known && state == 2 && stateEx == 0)) OcArmWholeCard(C, false, true);
  m.MsgCode = 74;
  C.r = C.Interpret();
  C.Exit(C.r);
}

void M7ZoneStates(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  if (C.r != 2) {
    C.Unknown();
    return;
  }
  const std::int64_t k6 = OcK6(C);
  const std::uint8_t n = C.b(1);
  m.MsgCode = 212;
  m.EventClass = 0x40000;
  m.EventCode = 514;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::uint8_t states = C.b(k6 + i);
    for (std::int32_t half = 0; half < 2; ++half) {
      const std::uint8_t value = half == 0 ? states & 0x0F : states >> 4;
      TKrnMsgHandlerRec copy = m;
      copy.ShleifId = -1;
      copy.ShleifNum = static_cast<std::int32_t>(2 * i + 1 + half);
      copy.AER = OcAerOf(value);
      if (C.H.FillZoneInfo(copy, value != 0)) C.r = C.Interpret(copy, 340);
    }
  }
  const std::int64_t p = k6 + n;
  bool sensors = false;
  if (p < C.DataLen && p + 1 + C.b(p) <= C.DataLen) {
    m.PINCode = 0;
    const std::int64_t count = std::min<std::int64_t>(C.b(p), 8);
    if (count > 0) {
      OcBytesIntoPin(C, p + 1, count);
      m.MsgCode = 194;
      C.r = C.r | C.Interpret(340);
      sensors = true;
    }
  }
  if (!sensors) {
    TkrnObjCh* cache = kc.load();
    if (const PKrnConfigTreeNodeRec2 node = cache != nullptr ? cache->Get_ObjectById(m.OP_id, kOcThr) : nullptr)
      node->ObjInfo.LayoutA.IntOPModes = static_cast<std::uint8_t>(node->ObjInfo.LayoutA.IntOPModes & ~0x80);
  }
  C.CountNormal();
}

void M7DeviceType(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.AER = OcAerOf(C.b(1));
  C.MHR.MsgCode = 146;
  C.HandOver(true);
}

void M7LineSwitched(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  if (m.QardoType == 8 || m.QardoType == 24) {
    if (C.b(1) == 0) m.MsgCode = 145;
    if (C.b(1) == 1) m.MsgCode = 144;
    C.r = C.Interpret();
  } else {
    C.r = -1;
  }
  if (C.r != -1)
    C.CountNormal();
  else
    C.Unknown();
}

void M7PhysicalLoopStates(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  const std::uint8_t n = C.b(1);
  m.buf256[0] = n;
  for (std::int64_t i = 0; i < n; ++i) m.buf256[static_cast<std::size_t>(i) + 1] = C.b(6 + i);
  m.MsgCode = 341;
  C.r = C.Interpret();
}

void M7ControllerReset(TM7Call& C) {
  C.MHR.MsgCode = C.b(1) == 1 ? 50 : 46;
  C.Exit(C.Interpret());
  C.r = 2;
}

void M7Message51(TM7Call& C) {
  C.MHR.Mask = C.b(1) + C.b(2) * 256u;
  C.MHR.MsgCode = 51;
  C.Exit(C.Interpret());
  C.r = 2;
}

void M7UtMessage132(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.H.GetUtInfo(m, C.Data(), C.DataLen);
  m.PINCode = 0;
  OcBytesIntoPin(C, OcK6(C), 8);
  m.RelNum = C.b(4);
  m.Mask = C.b(1) + C.b(3) * 256u;
  m.MsgCode = 132;
  C.Exit(C.Interpret());
  C.r = 2;
}

void M7Message133(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  TkrnObjCh* cache = kc.load();
  if (m.OP_id > 0 && m.OPType == 157 && m.OPSubtype == 3 && C.b(3) == 0x14 && m.IsShifted && cache != nullptr) {
    const PKrnConfigTreeNodeRec2 master = cache->Get_ObjectById(m.Master_id, kOcThr);
    if (master != nullptr && master->objType == 157 && master->ObjSubtype == 4) {
      m.OP_id = master->id;
      m.OPType = master->objType;
      m.OPSubtype = master->ObjSubtype;
      m.cust_id = master->cust_id;
      m.zoneId = master->ZONE_ID;
    }
  }
  m.MsgCode = 133;
  m.PINCode = 0;
  OcBytesIntoPin(C, OcK6(C), 5);
  C.HandOver(true);
}

void M7Message136(TM7Call& C) {
  const std::uint8_t b3 = C.b(3);
  C.SetByte(3, 0);
  C.r = C.Fill();
  C.SetByte(3, b3);
  C.MHR.AER = OcAerOf(C.b(1) + b3 * 256u + C.b(6) * 65536u);
  C.MHR.MsgCode = 136;
  C.HandOver(true);
}

void M7Message135(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.AER = OcAerOf(C.b(1));
  C.MHR.MsgCode = 135;
  C.HandOver(true);
}

void M7MaskResult(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = OcMaskLookup(C);
  if (C.r != 2) {
    C.Unknown();
    return;
  }
  m.AER = nullptr;
  if (!(m.Cust_Status == 2 && m.Cust_StatusEx == 0)) OcArmWholeCard(C, true, false);
  OcPutMask(C);
  switch (C.b(1)) {
    case 1: m.MsgCode = 73; break;
    case 2: m.MsgCode = 74; break;
    case 3: m.MsgCode = 138; break;
    case 4: m.MsgCode = 139; break;
    default: m.MsgCode = 0; break;
  }
  C.r = C.Interpret();
}

void M7MaskRequest(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = OcMaskLookup(C);
  if (C.r != 2) {
    C.Unknown();
    return;
  }
  m.AER = nullptr;
  const bool requested = m.Cust_Status == 2 && (m.Cust_StatusEx == 0 || m.Cust_StatusEx == 140 ||
                                                m.Cust_StatusEx == 141 || m.Cust_StatusEx == 142);
  if (!requested) OcArmWholeCard(C, false, false);
  OcPutMask(C);
  m.PINCode = OcSixBytesAt(C, 6 + C.b(3));
  m.MsgCode = C.b(1) == 2 ? 141 : C.b(1) == 3 ? 140 : 0;
  C.r = C.Interpret();
}

void M7XoMaskRequest(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = OcMaskLookup(C);
  m.AER = nullptr;
  m.PINCode = 0;
  if (C.r != 2) {
    C.Unknown();
    return;
  }
  m.MsgCode = 148;
  OcPutMask(C);
  m.Cust_CurrentXoNum = C.b(6 + C.b(3));
  m.RelNum = C.b(1);
  C.r = C.Interpret();
}

void M7Armed(TM7Call& C) { OcArmOrDisarm(C, true); }
void M7Disarmed(TM7Call& C) { OcArmOrDisarm(C, false); }
void M7DeviceTest(TM7Call& C) { OcSimple(C, 40, true); }
void M7EmptyMessage(TM7Call& C) { OcSimple(C, 150, false); }
void M7UnknownCode(TM7Call& C) { OcSimple(C, 0, false); }

}  // namespace qardoa::krn
