// An M7 auto message from a sender and record kind of the input, through the whole decoder:
// the dispatch, every case with the object tree, the card cache and the interpreter, and
// the tail's multi-state step.
// Invariants: nothing is read beyond the given length (the bytes are copied into a buffer
// of exactly that size), no exception leaves the decoder, and the record keeps no address
// of the decoder's own mask buffer.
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
  if (Size < 3) return 0;
  auto& f = qardoa::fuzz::IntakeFuzz();
  krn::TKrnMsgHandlerRec r = qardoa::fuzz::IntakeFuzzRecord(Data[0], Data[1]);
  r.MKR_SlaveId = (Data[2] & 1) != 0 ? 1 : 0;
  r.MKR_MasterId = (Data[2] & 2) != 0 ? 1 : 0;
  const bool prepared = (Data[2] & 4) != 0;
  const std::vector<std::uint8_t> bytes(Data + 3, Data + Size);
  f.Handler->xM7MsgParser_Auto2(r, bytes.data(), static_cast<std::int64_t>(bytes.size()), prepared);
  const std::int32_t code = r.MsgCode;
  const bool maskCode = code == 73 || code == 74 || code == 138 || code == 139 || code == 140 || code == 141 ||
                        code == 148;
  Check(!maskCode || r.AER == nullptr, "the record keeps the address of the decoder's mask buffer");
  f.AfterRun();
  return 0;
}
