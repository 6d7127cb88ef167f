// Bounded reading of a device message: a byte the message lacks reads as 0, never as what
// lies beyond it. The decoders see at most 16,384 bytes; a negative length counts as 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/types/channel_packets.h"

namespace qardoa::krn {

class TMsgBytes {
 public:
  TMsgBytes(const std::uint8_t* Data, std::int64_t Length) noexcept
      : fData(Data),
        fCount(Data == nullptr ? 0
                               : static_cast<std::size_t>(std::clamp<std::int64_t>(
                                     Length, 0, static_cast<std::int64_t>(kDevPacketDataSize)))) {}

  std::uint8_t operator[](std::size_t Index) const noexcept { return Index < fCount ? fData[Index] : 0; }
  std::size_t size() const noexcept { return fCount; }
  std::span<const std::uint8_t> Bytes() const noexcept { return {fData, fCount}; }

 private:
  const std::uint8_t* fData;
  std::size_t fCount;
};

}  // namespace qardoa::krn
