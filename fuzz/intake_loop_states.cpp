// Multi-loop state reports: the tag form with a count and a state list of any length, the
// M7 form with a message of any length, through a relay or not, and the M7 validity test.
// Invariants: no loop reads a state byte outside the bytes given; no exception leaves the
// routines.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/intake_fuzz_state.h"
#include "kernel/intake/loop_states.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  qardoa::fuzz::IntakeFuzz();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 4) return 0;
  auto& f = qardoa::fuzz::IntakeFuzz();
  krn::TKrnMsgHandlerRec r = qardoa::fuzz::IntakeFuzzRecord(Data[0], Data[1] | 2);
  r.MKR_SlaveId = (Data[2] & 1) != 0 ? 1 : 0;
  r.MsgCode = Data[2] >> 1;
  // Copies of exactly the bytes given, so a read past them is caught.
  const std::vector<std::uint8_t> bytes(Data + 4, Data + Size);
  const std::int32_t defaultState = Data[3] & 0x3F;
  if ((Data[3] & 0x80) != 0) {
    const std::int32_t count = Data[2];
    const std::int32_t result = f.Handler->ParseShlStates(r, count, std::span<const std::uint8_t>(bytes), defaultState,
                                                         (Data[3] & 0x40) != 0);
    Check(result >= -2, "an unknown result of the tag report");
  } else {
    const std::int32_t result = f.Handler->MultiShleifStates(r, bytes.data(), static_cast<std::int64_t>(bytes.size()),
                                                            defaultState);
    Check(result == 2 || result == -2 || result == 0, "an unknown result of the M7 report");
    const bool valid = krn::AllLoopStatesValid(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Check(!valid || bytes.size() >= 14, "a short message taken as eight loop states");
  }
  f.AfterRun();
  return 0;
}
