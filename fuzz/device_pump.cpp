// The device message pump over messages as the device library hands them over: each
// input is a run of messages (server pick, address count and words, reported length, data)
// that the pump reads in its batches and routes to recording channels of every kind.
// Invariants: a channel is handed at most the 2048 bytes of the receive buffer and never
// more than the message's length; a key-reader request carries six key bytes; nothing is
// read past the message.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/channels/sarnix_handler.h"
#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/gsm/gsm_msg_handler.h"
#include "kernel/hardware/device_pump.h"
#include "kernel/hardware/hardware_switches.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/device_channels.h"
#include "kernel/objcache/obj_cache.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

namespace {

struct TPumpFuzzServer {
  std::int32_t id, objType;
  std::int16_t ObjSubtype;
  std::int32_t ConnectType;
};

// One server of each route; its port is its index + 1.
constexpr TPumpFuzzServer kPumpServers[] = {
    {10, 164, 0, 0},  {11, 156, 34, 0}, {12, 159, 8, 0},  {13, 159, 9, 0},  {14, 159, 10, 0},
    {15, 159, 12, 0}, {16, 159, 13, 0}, {17, 159, 14, 0}, {18, 159, 7, 23}, {19, 157, 356, 0},
};

void CheckBytes(std::size_t Count, std::int64_t Len) {
  Check(Count <= 2048, "more than the receive buffer handed on");
  Check(static_cast<std::int64_t>(Count) <= std::max<std::int64_t>(Len, 0), "more than the message");
}

struct TFuzzDev : krn::TKrnDEVMessageHandler {
  bool AddRavixMsg(const krn::TkrnDEVPacketHandler& P) override {
    CheckBytes(P.Payload().size(), P.DataLen);
    return true;
  }
};
struct TFuzzNetnode : krn::TKrnNetnodeMessageHandler {
  bool AddNetnodeMsg(const krn::TkrnNetnodePacketHandlerRec& P) override {
    CheckBytes(P.DataBytes().size(), P.DataLen);
    return true;
  }
};
struct TFuzzGsm : krn::TGSMMsgHandler {
  bool AddMsgFromRavix(const krn::TGSMPacketHandler& P) override {
    Check(P.len <= sizeof P.data, "GSM length beyond its field");
    return true;
  }
};
struct TFuzzSarnix : krn::TSarnixMsgHandler {
  bool AddMsgByRavixPack(const krn::TkrnDEVPacketHandler& P) override {
    CheckBytes(P.Payload().size(), P.DataLen);
    return true;
  }
};
struct TFuzzMixor : krn::TMixorMsgHandler {
  bool AddMsgFromRavix(const krn::TkrnDEVPacketHandler& P) override {
    CheckBytes(P.Payload().size(), P.DataLen);
    return true;
  }
};
struct TFuzzGps : krn::TKrnGPSMessageHandler {
  bool AddMsgByRavix(std::int32_t, const krn::TkrnDEVPacketHandler& P) override {
    CheckBytes(P.Payload().size(), P.DataLen);
    return true;
  }
};

struct TPumpFuzzState {
  std::unique_ptr<krn::TkrnObjCh> Cache = std::make_unique<krn::TkrnObjCh>(false, 64);
  TFuzzDev Dev;
  TFuzzNetnode Netnode;
  TFuzzGsm Gsm;
  TFuzzSarnix Sarnix;
  TFuzzMixor Mixor;
  TFuzzGps Gps;
  const std::uint8_t* At = nullptr;
  const std::uint8_t* End = nullptr;
};

TPumpFuzzState& PumpFuzz() {
  static TPumpFuzzState* state = [] {
    auto* s = new TPumpFuzzState;
    for (std::size_t i = 0; i < std::size(kPumpServers); ++i) {
      auto rec = std::make_unique<krn::TKrnConfigTreeNodeRec2>();
      rec->id = kPumpServers[i].id;
      rec->objType = kPumpServers[i].objType;
      rec->ObjSubtype = kPumpServers[i].ObjSubtype;
      rec->isActive = 1;
      rec->LA = 1;
      rec->ObjInfo.ravixport = i + 1;
      rec->ObjInfo.BsConnectType = kPumpServers[i].ConnectType;
      rec->SetLABEL_("server");
      s->Cache->AddObject(*rec, "fuzz");
    }
    s->Cache->SetUpdateInProgress(false);
    krn::kc.store(s->Cache.get());
    krn::SetKrnDevMsgHandlerList({&s->Dev});
    krn::KrnNetnodeMsgHandler.store(&s->Netnode);
    krn::ThruGSMMsgHandler.store(&s->Gsm);
    krn::SarnixMsgHandler.store(&s->Sarnix);
    krn::MixorMsgHandler.store(&s->Mixor);
    krn::KrnGPSMsgHandler.store(&s->Gps);
    krn::HwSwitches().InitVelkor = true;
    krn::KrnDevMessagesStopped.store(false);
    krn::RavixCalls().get_message_count = [] { return 0; };
    krn::RavixCalls().get_message_ex = [](std::uint64_t* Port, ravix_addr_t* Addr, std::uint8_t* Buf,
                                          std::int32_t* Len, ravix_stamp_t* Stamp, std::uint32_t* Ip) {
      TPumpFuzzState& f = PumpFuzz();
      if (f.End - f.At < 4) return -2;
      *Port = f.At[0] % (std::size(kPumpServers) + 1);
      *Ip = 0;
      *Addr = ravix_addr_t{};
      Addr->count = f.At[1];
      const std::int32_t reported = static_cast<std::int32_t>(f.At[2] | (f.At[3] << 8)) - 8;
      f.At += 4;
      for (std::size_t i = 0; i < 22 && f.End - f.At >= 2 && i < Addr->count; ++i, f.At += 2)
        Addr->node[i] = static_cast<std::uint16_t>(f.At[0] | (f.At[1] << 8));
      const std::size_t count = std::min<std::size_t>({static_cast<std::size_t>(std::max(reported, 0)),
                                                      static_cast<std::size_t>(f.End - f.At),
                                                      static_cast<std::size_t>(*Len)});
      if (count > 0) std::memcpy(Buf, f.At, count);
      f.At += count;
      *Len = reported;
      *Stamp = ravix_stamp_t{2026, 6, 1, 12, 0, 0, 0};
      return 0;
    };
    return s;
  }();
  return *state;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  PumpFuzz();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TPumpFuzzState& f = PumpFuzz();
  f.At = Data;
  f.End = Data + Size;
  krn::TRavixPump pump([](std::int32_t, bool) {}, [] { return true; });
  while (f.End - f.At >= 4) pump.Cycle();
  for (const krn::TQueuedKrnRequest& r : krn::TakeQueuedKrnRequests()) {
    if (r.Code != 13) continue;
    const auto from = r.Text.find("<Key>");
    const auto to = r.Text.find("</Key>");
    Check(from != std::string::npos && to - from - 5 == 17, "a key of six bytes");
  }
  krn::TakePendingCalls();
  return 0;
}
