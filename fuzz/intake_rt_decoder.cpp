// The general, RT and second-level RT decoders and the unknown-message writer called
// directly with message bytes of any length, as the other decoders of the subsystem call
// them.
// Invariants: nothing is read beyond the given length (the bytes are copied into a buffer of
// exactly that size); a negative length reads nothing; nothing raises.
#include <cstdint>
#include <string>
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
  const std::vector<std::uint8_t> bytes(Data + 3, Data + Size);
  const auto length = (Data[2] & 0x80) != 0 ? -static_cast<std::int64_t>(Data[2]) : static_cast<std::int64_t>(bytes.size());
  krn::addr_t chain{};
  chain.size = Data[2];
  chain.address[1] = 2;
  switch (Data[2] % 4) {
    case 0:
      f.Handler->xGeneralMessageParser(r.ComDevId, r, length, bytes.data(), chain);
      break;
    case 1:
      f.Handler->xRTMsgParser(r, bytes.data(), length);
      break;
    case 2:
      f.Handler->xRTMMsgParser_Level2(r, bytes.data(), length);
      break;
    default: {
      const std::string extra = "fuzz";
      f.Handler->UnknownMsgToLog(r, bytes.data(), length, (Data[1] & 0x40) != 0 ? &extra : nullptr);
      break;
    }
  }
  const std::int32_t logged = r.LoggedEventCount;
  Check(logged >= 0, "a negative count of events");
  f.AfterRun();
  return 0;
}
