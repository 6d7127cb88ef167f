// A kernel transit envelope (code 64) as the kernel forwards it: the input is the body.
// Invariants: an unpacked inner message has a buffer or is a bare code; a refused or
// failed envelope leaves the inner message empty; the outer message stays usable.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/corra/corra_kernel_transit.h"
#include "framework/corra/corra_msg.h"
#include "fuzz/fuzz_support.h"

using qardoa::TCorraMsg;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::size_t length = TCorraMsg::THeader::kSize + Size;
  auto* block = static_cast<std::uint8_t*>(std::malloc(length));
  TCorraMsg::THeader{qardoa::kKernelTransitCode, static_cast<std::uint32_t>(Size)}.Write(block);
  if (Size) std::memcpy(block + TCorraMsg::THeader::kSize, Data, Size);
  TCorraMsg msg;
  if (!msg.Load(block, static_cast<std::uint32_t>(length), true)) std::abort();

  TCorraMsg inner;
  std::uint32_t link = 0;
  std::int16_t app = 0;
  bool unpacked = false;
  try {
    unpacked = qardoa::KernelTransit_Unpack(msg, inner, link, app);
  } catch (const qardoa::EKenrelTransitFailException& e) {
    e.what();
  }
  if (unpacked) {
    inner.ToString();
    inner.ToByteString();
    Check(inner.Remaining().size() == inner.Length(), "inner length disagrees");
  } else {
    Check(!inner.HasBuffer() && inner.Code() == 0, "a refused envelope left an inner message");
  }
  msg.Reload();
  msg.ToString();
  return 0;
}
