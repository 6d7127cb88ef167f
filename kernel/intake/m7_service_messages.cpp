// M7 service messages $0E of a panel: alarms, loop alarms by loop number, direction
// trouble, message 135, no link with the responder, and duress.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kernel/intake/m7_decoder.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kSvThr = "TKrnDEVMessageHandler";

bool SvIsOneOf(std::int32_t V, std::initializer_list<std::int32_t> Set) {
  return std::find(Set.begin(), Set.end(), V) != Set.end();
}

}  // namespace

void M7SvcAlarm(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.MsgCode = 14;
  C.HandOverUnlessUnknownSender(true);
}

void M7SvcLoopAlarm(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  bool pending = true;
  C.r = C.Fill();
  // The sender as the filler found it: the first hand-over's answer does not make it unknown.
  const std::int32_t sender = C.r;
  bool first = false;
  const std::int32_t n = C.CountPayload(C.S(), first);
  m.MsgCode = 14;
  m.EventCode = 512;
  TkrnObjCh* cache = kc.load();
  if (!SvIsOneOf(m.OPSubtype, {1, 358, 402}) && cache != nullptr) {
    m.ShleifNum = C.b(1);
    m.ShleifId = cache->Get_ChildByLa(m.OP_id, m.ShleifNum, kSvThr);
    m.UnknownZone = m.ShleifNum > 0 && m.ShleifId < 1;
    const PKrnConfigTreeNodeRec2 loop = m.ShleifId > 0 ? cache->Get_ObjectById(m.ShleifId, kSvThr) : nullptr;
    if (loop != nullptr) {
      pending = false;
      m.IsTCShleif = KrnIsRoundTheClockLoop(loop->objType, loop->ObjSubtype, false, false);
      m.MsgCode = m.IsTCShleif ? 15 : 14;
      C.r = C.Interpret();
      if (C.IsMultiLoopPayload(n, first)) {
        if (m.Cust_Status == 7)
          C.NoMultiState = true;
        else
          C.ApplyLoopStates();
      } else if (m.IsTCShleif && n == 1 && (C.b(6) == 5 || C.b(6) == 16) &&
                 SvIsOneOf(m.OPSubtype, {210, 211, 214, 215, 216})) {
        // The round-the-clock loop is already back to normal.
        pending = true;
        m.MsgCode = 13;
        m.EventCode = 510;
      }
    }
  }
  if (!pending) return;
  if (sender < 1) {
    m.MsgCode = 0;
    C.HandOver(false);
    return;
  }
  C.HandOver(true);
}

void M7SvcDirectionTrouble(TM7Call& C) {
  C.r = C.Fill();
  if (C.r < 1) {
    C.MHR.MsgCode = 0;
  } else {
    C.MHR.MsgCode = 41;
    C.MHR.AER = reinterpret_cast<void*>(std::uintptr_t{C.b(1)});
  }
  C.HandOver(false);
}

void M7SvcMessage135(TM7Call& C) {
  C.r = C.Fill();
  if (C.r < 1) {
    C.MHR.MsgCode = 0;
  } else {
    C.MHR.EventClass = 0x41000;
    C.MHR.MsgCode = 135;
    C.MHR.AER = reinterpret_cast<void*>(static_cast<std::uintptr_t>(C.b(C.D()) * 256u + C.b(1)));
  }
  C.HandOver(true);
}

void M7SvcNoResponder(TM7Call& C) {
  TKrnMsgHandlerRec& m = C.MHR;
  C.r = C.Fill();
  m.EventClass = 0x44000;
  m.MsgCode = 48;
  m.AER = reinterpret_cast<void*>(std::uintptr_t{C.b(1)});
  // The bytes from the data start as they come, never past the eight of PINCode.
  std::uint8_t pin[8];
  std::memcpy(pin, &m.PINCode, sizeof pin);
  const std::int64_t count = std::clamp<std::int64_t>(C.DataLen - C.D(), 0, 8);
  for (std::int64_t i = 0; i < count; ++i) pin[i] = C.b(C.D() + i);
  std::int64_t value = 0;
  std::memcpy(&value, pin, sizeof value);
  m.PINCode = value;
  C.HandOver(true);
}

void M7SvcDuress(TM7Call& C) {
  C.r = C.Fill();
  C.MHR.EventClass = 0x44000;
  C.MHR.EventCode = 604;
  C.MHR.MsgCode = 116;
  C.HandOverUnlessUnknownSender(true);
}

}  // namespace qardoa::krn
