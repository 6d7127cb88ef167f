// The filling of a message record from the object tree, for a sender and message bytes from
// the input: the terminal lookup and the zone-object, loop and slave rules of every
// connection kind and zone-object subtype in the tree.
// Invariants: the result is one the filler gives; nothing is read beyond the given
// length (the bytes are copied into a buffer of exactly that size) and nothing raises.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/intake_fuzz_state.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  qardoa::fuzz::IntakeFuzz();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  auto& f = qardoa::fuzz::IntakeFuzz();
  krn::TKrnMsgHandlerRec r = qardoa::fuzz::IntakeFuzzRecord(Data[0], Data[1]);
  const std::vector<std::uint8_t> bytes(Data + 2, Data + Size);
  const auto length = static_cast<std::int64_t>(bytes.size());
  f.Handler->GetUtInfo(r, bytes.data(), length);
  krn::TKrnMsgHandlerRec again = r;
  const std::int32_t result = f.Handler->FillNonPrepareMHR(again, bytes.data(), length);
  Check(result == 2 || result == 1 || result == -1 || result == -2 || result == -3 || result == r.MHExResult,
        "a result the filler does not give");
  f.Handler->FillZoneInfo(again, (Data[1] & 0x40) != 0);
  f.Handler->CheckOperatorCmdAnswer(again, (Data[1] & 0x20) != 0, Data[0]);
  f.Handler->ResolveZorviModuleZone(again);
  f.Handler->FindVekraSubDevice(again);
  f.AfterRun();
  return 0;
}
