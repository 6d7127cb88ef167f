// A bulk request on one link: a series of messages of one code whose data the handler
// collects in its long data buffer until a message of exactly the 14 bytes
// "<XMLIMPORTEND>" ends it. The buffer is capped: an upload that would grow past the cap
// is discarded whole, and its remaining parts and its end marker are dropped, so a cut
// upload never takes effect.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kernel/globals/compressed_frame.h"

namespace qardoa::krn {

inline constexpr std::string_view kBulkEndMarker = "<XMLIMPORTEND>";
inline constexpr std::uint32_t kLongDataBufferDefaultLimit = 64u << 20;

// The cap of the long data buffer (the KERNEL setting LongDataBufferLimit).
void SetLongDataBufferLimit(std::uint32_t Bytes);
std::uint32_t LongDataBufferLimit();

enum class TBulkPart {
  Appended,    // collected
  Overflowed,  // this part passed the cap: the upload was discarded
  Dropped,     // a part of an upload discarded before
  End,         // the end marker of a whole upload: the buffer holds it
  EndDropped,  // the end marker of a discarded upload: the buffer is empty again
};

// True for data of exactly the end marker's 14 bytes.
bool IsBulkEndMarker(std::span<const std::uint8_t> Data);

// Takes one message's data into Buffer; Discarded is the link's mark of a discarded upload,
// cleared by the end marker.
TBulkPart AddBulkPart(TKrnMemoryStream& Buffer, bool& Discarded, std::span<const std::uint8_t> Data,
                      std::size_t Limit);

}  // namespace qardoa::krn
