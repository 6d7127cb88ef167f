// Kernel transit (message code 64): a program reaches other clients of the kernel by
// asking the kernel to forward a wrapped message to one of its links, and receives
// messages that the kernel forwards to it, or the kernel's report that a transit failed.
//
// Outgoing envelope (to the kernel):
//   u32 transaction id, u32 target link, i16 target application (-1: none named),
//   u16 inner code, u8 envelope version (1), i32 extension length (0),
//   then the inner message as on the wire: its 6-byte header and its body.
// Incoming envelope (from the kernel), with the names of the field trace:
//   "trans.id" u32, "state" i32 (TKernelTransitState; -1 when the body ends here), "ver" u8;
//   state not 0: "target.link" u32, "target.app" i16, "target.code" u16;
//   state 0: "sender.link" u32, "sender.app" i16, "sender.ip" i64 (IPv4 in the low 32 bits,
//   first octet lowest), "sender.port" i32, "ext.len" i32 extension bytes to skip, then the
//   inner message (header and body) to the end of the body.
#pragma once

#include <cstdint>

#include "framework/base/exceptions.h"
#include "framework/corra/corra_handler.h"
#include "framework/corra/kernel_transit_state.h"

namespace qardoa {

inline constexpr std::uint16_t kKernelTransitCode = 64;
inline constexpr std::uint8_t kKernelTransitVersion = 1;

// The kernel could not forward a message; no message text.
class EKenrelTransitFailException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EKenrelTransitFailException)
  EKenrelTransitFailException(std::uint32_t ATransId, krn::TKernelTransitState AState,
                              std::uint8_t AVersion, std::uint32_t ATargetLink,
                              std::int16_t ATargetApp, std::uint16_t ATargetCode);

  std::uint32_t fTransId;
  krn::TKernelTransitState fState;
  std::uint32_t fTargetLink;
  std::int16_t fTargetApp;
  std::uint16_t fTargetCode;
};

// Wraps Msg (it stays the caller's) and sends the envelope on Sender, or on the kernel
// link when Sender is none; the send result.
bool KernelTransit_Send(std::uint32_t TransId, std::uint32_t TargetLink, std::int16_t TargetApp,
                        TCorraMsg& Msg, ICorraMsgSender* Sender);

// Reads a forwarded message into Inner (emptied first) with the sending link and
// application. False when no inner message arrived or the envelope is malformed (Inner
// then empty); the kernel's failure report raises EKenrelTransitFailException.
bool KernelTransit_Unpack(TCorraMsg& Msg, TCorraMsg& Inner, std::uint32_t& SenderLink,
                          std::int16_t& SenderApp);

}  // namespace qardoa
