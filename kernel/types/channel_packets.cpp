#include "kernel/types/channel_packets.h"

namespace qardoa::krn {

std::span<const std::uint8_t> TkrnDEVPacketHandler::Payload() const noexcept {
  if (DataLen <= 0) return {};
  if (static_cast<std::uint64_t>(DataLen) <= kDevPacketDataSize) {
    return std::span<const std::uint8_t>(data, static_cast<std::size_t>(DataLen));
  }
  if (AuxBuf == nullptr) return {};
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(AuxBuf),
                                       static_cast<std::size_t>(DataLen));
}

}  // namespace qardoa::krn
