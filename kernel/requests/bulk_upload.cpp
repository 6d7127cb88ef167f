#include "kernel/requests/bulk_upload.h"

#include <algorithm>
#include <atomic>

namespace qardoa::krn {

namespace {

std::atomic<std::uint32_t> gLongDataBufferLimit{kLongDataBufferDefaultLimit};

void Clear(TKrnMemoryStream& Buffer) {
  Buffer.Bytes.clear();
  Buffer.Bytes.shrink_to_fit();
  Buffer.Position = 0;
}

}  // namespace

void SetLongDataBufferLimit(std::uint32_t Bytes) { gLongDataBufferLimit.store(Bytes); }

std::uint32_t LongDataBufferLimit() { return gLongDataBufferLimit.load(); }

bool IsBulkEndMarker(std::span<const std::uint8_t> Data) {
  return Data.size() == kBulkEndMarker.size() && std::equal(Data.begin(), Data.end(), kBulkEndMarker.begin());
}

TBulkPart AddBulkPart(TKrnMemoryStream& Buffer, bool& Discarded, std::span<const std::uint8_t> Data,
                      std::size_t Limit) {
  if (IsBulkEndMarker(Data)) {
    if (!Discarded) return TBulkPart::End;
    Discarded = false;
    Clear(Buffer);
    return TBulkPart::EndDropped;
  }
  if (Discarded) return TBulkPart::Dropped;
  if (Data.size() > Limit || Buffer.Bytes.size() > Limit - Data.size()) {
    Discarded = true;
    Clear(Buffer);
    return TBulkPart::Overflowed;
  }
  Buffer.Bytes.insert(Buffer.Bytes.end(), Data.begin(), Data.end());
  Buffer.Position = Buffer.Bytes.size();
  return TBulkPart::Appended;
}

}  // namespace qardoa::krn
