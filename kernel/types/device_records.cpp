#include "kernel/types/device_records.h"

#include <algorithm>

namespace qardoa::krn {

std::span<const std::uint16_t> addr_t::UsedNodes() const noexcept {
  return std::span<const std::uint16_t>(address).first(std::min<std::size_t>(size, kMaxNodes));
}

std::span<const std::uint8_t> TRavixMsgRec::UsedBuffer() const noexcept {
  const std::size_t used = std::clamp<std::int32_t>(len, 0, static_cast<std::int32_t>(buffer.size()));
  return std::span<const std::uint8_t>(buffer).first(used);
}

}  // namespace qardoa::krn
