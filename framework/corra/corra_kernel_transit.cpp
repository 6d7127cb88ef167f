#include "framework/corra/corra_kernel_transit.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/format.h"
#include "framework/corra/corra_client.h"
#include "framework/system/qardoa_app.h"
#include "framework/text/conversions.h"

namespace qardoa {

EKenrelTransitFailException::EKenrelTransitFailException(std::uint32_t ATransId,
                                                         krn::TKernelTransitState AState,
                                                         std::uint8_t AVersion,
                                                         std::uint32_t ATargetLink,
                                                         std::int16_t ATargetApp,
                                                         std::uint16_t ATargetCode)
    : fTransId(ATransId),
      fState(AState),
      fTargetLink(ATargetLink),
      fTargetApp(ATargetApp),
      fTargetCode(ATargetCode) {
  (void)AVersion;
}

bool KernelTransit_Send(std::uint32_t TransId, std::uint32_t TargetLink, std::int16_t TargetApp,
                        TCorraMsg& Msg, ICorraMsgSender* Sender) {
  std::uint32_t innerLength = 0;
  const std::uint8_t* inner = Msg.GetBuffer(innerLength);
  std::uint8_t bare[TCorraMsg::THeader::kSize];
  if (inner == nullptr) {  // a message without a buffer travels as its bare header
    TCorraMsg::THeader{Msg.Code(), 0}.Write(bare);
    inner = bare;
    innerLength = sizeof bare;
  }
  TCorraMsg envelope;
  envelope.New(kKernelTransitCode, 17 + innerLength, true);
  envelope.PutCardinal(TransId, "trans.id")
      .PutCardinal(TargetLink, "target.link")
      .PutSmallInt(TargetApp, "target.app")
      .PutSmallInt(static_cast<std::int16_t>(Msg.Code()), "code")
      .PutByte(kKernelTransitVersion, "ver")
      .PutInteger(0, "ext.len")
      .PutData(inner, innerLength, "msg", Msg.Descr());
  if (Sender != nullptr) return Sender->Send(envelope);
  return CorraClient_KernelSend(envelope);
}

namespace {

bool Unpack(TCorraMsg& Msg, TCorraMsg& Inner, std::uint32_t& SenderLink, std::int16_t& SenderApp) {
  const std::uint32_t transId = Msg.GetCardinal(0, "trans.id");
  const std::int32_t state = Msg.GetInteger(-1, "state");
  const std::uint8_t version = Msg.GetByte(0, "ver");
  if (state != krn::ktsMsg) {
    const std::uint32_t targetLink = Msg.GetCardinal(0, "target.link");
    const std::int16_t targetApp = Msg.GetSmallInt(0, "target.app");
    const std::uint16_t targetCode = Msg.GetWord(0, "target.code");
    throw EKenrelTransitFailException(transId,
                                      static_cast<krn::TKernelTransitState>(state & 0xFF),
                                      version, targetLink, targetApp, targetCode);
  }
  SenderLink = Msg.GetCardinal(0, "sender.link");
  SenderApp = Msg.GetSmallInt(0, "sender.app");
  const std::int64_t ip = Msg.GetLongInt(0, "sender.ip");
  const std::int32_t port = Msg.GetInteger(0, "sender.port");
  const std::int32_t extension = Msg.GetInteger(0, "ext.len");
  if (extension < 0) return false;  // a malformed envelope
  Msg.Skip(extension);

  bool loaded = false;
  if (Msg.HasRemaining()) {
    const std::uint32_t length = Msg.Length();
    auto* block = static_cast<std::uint8_t*>(std::malloc(length));
    if (block == nullptr) throw std::bad_alloc();
    if (!Msg.GetData(block, length, "msg")) {
      std::free(block);
      return false;
    }
    loaded = Inner.Load(block, length, true);
    if (!loaded) std::free(block);
  }
  Inner.SetComment(Format("kernel-transit#%u from %s link#%u (%s:%u)", transId,
                          HQardoAId(SenderApp).ToString(), SenderLink,
                          IPv4ToStr(static_cast<std::uint32_t>(ip)), port));
  return loaded;
}

// An empty message: no buffer, code 0, a new id.
void Empty(TCorraMsg& Msg) {
  Msg = TCorraMsg();
  Msg.Reset();
}

}  // namespace

bool KernelTransit_Unpack(TCorraMsg& Msg, TCorraMsg& Inner, std::uint32_t& SenderLink,
                          std::int16_t& SenderApp) {
  Empty(Inner);
  try {
    if (Unpack(Msg, Inner, SenderLink, SenderApp)) return true;
    Empty(Inner);
    return false;
  } catch (...) {
    Empty(Inner);
    throw;
  }
}

}  // namespace qardoa
