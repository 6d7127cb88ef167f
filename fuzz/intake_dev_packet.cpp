// A device message of the main family through the handler thread's queue and its routing to
// the general decoder: the protocol byte, the sender, a chain address that may claim more
// than 22 nodes, a length that may be negative, longer than the inline area or longer than
// the bytes given.
// Invariants: a queued copy holds no more than its bytes; the working record reads 0 beyond
// the message; nothing is read outside the record and no exception leaves the handler.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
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
  if (Size < 6) return 0;
  auto& f = qardoa::fuzz::IntakeFuzz();
  auto packet = std::make_unique<krn::TkrnDEVPacketHandler>();
  const std::uint8_t ptypes[] = {0x00, 0xC8, 0xC9, 0x01};
  packet->ptype = ptypes[Data[0] % 4];
  packet->MHR = qardoa::fuzz::IntakeFuzzRecord(Data[1], Data[2]);
  // The chain address: a claimed count and as many words as follow.
  packet->ad.size = Data[3];
  std::size_t at = 4;
  for (std::size_t i = 0; i < krn::addr_t::kMaxNodes && at + 1 < Size && i < Data[3]; ++i, at += 2)
    packet->ad.address[i] = static_cast<std::uint16_t>(Data[at] | (Data[at + 1] << 8));
  if (at + 2 > Size) return 0;
  const auto claimed = static_cast<std::int16_t>(Data[at] | (Data[at + 1] << 8));
  at += 2;
  const std::size_t given = Size - at;
  std::memcpy(packet->data, Data + at, std::min(given, krn::kDevPacketDataSize));
  // A long message names its own block; the record claims no more than that block holds.
  std::vector<std::uint8_t> block;
  if (claimed > static_cast<std::int64_t>(krn::kDevPacketDataSize)) {
    block.assign(static_cast<std::size_t>(claimed), 0);
    std::memcpy(block.data(), Data + at, std::min(given, block.size()));
    packet->AuxBuf = block.data();
  }
  packet->DataLen = claimed;

  Check(f.Handler->AddRavixMsg(*packet), "a message refused by an empty queue");
  const krn::TDevBatchResult batch = f.Handler->DoBatch();
  Check(batch.Handled == 1 && batch.EndCount == 0, "the message not handled once");
  const krn::TkrnDEVPacketHandler& w = f.Handler->WorkingCopy();
  const std::size_t length = static_cast<std::size_t>(std::clamp<std::int64_t>(claimed, 0, krn::kDevPacketDataSize));
  for (std::size_t i = length; i < std::min<std::size_t>(length + 64, krn::kDevPacketDataSize); ++i)
    Check(w.data[i] == 0, "the working record holds bytes beyond the message");
  Check(w.AuxBuf == nullptr, "a long message's block kept after decoding");
  f.AfterRun();
  return 0;
}
