// What ravixup.so reads from a connection server: confio replies.
// Input: one reply packet as ravix.so hands it over.
// Invariants: a decoded reply's fields lie inside the packet; a read piece carries exactly
// the bytes its result counts and never more than one piece.
#include <cstdint>

#include "devcore/bip/le_bytes.h"
#include "fuzz/fuzz_support.h"
#include "platform/ravixup/confio_frames.h"

namespace up = qardoa::ravixup;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 4) return 0;
  const auto reply = up::DecodeReply(Data, Size, qardoa::devcore::get_le32(Data));
  if (!reply) return 0;
  Check(reply->Fields.size() + up::kHead + up::kCrc == Size, "fields within the packet");
  if (reply->Fields.size() < 8) return 0;
  const std::uint32_t handle = qardoa::devcore::get_le32(reply->Fields.data());
  const std::uint32_t offset = qardoa::devcore::get_le32(reply->Fields.data() + 4);
  if (const auto piece = up::ReadPiece(reply->Fields, handle, offset)) {
    Check(piece->Data.size() <= up::kPiece, "at most one piece");
    Check(piece->Result <= 0 || piece->Data.size() == static_cast<std::size_t>(piece->Result),
          "the data the result counts");
  }
  up::ReadInformation(reply->Fields, handle);
  up::ReadDigest(reply->Fields, handle);
  up::ReadWritten(reply->Fields, handle, offset);
  return 0;
}
