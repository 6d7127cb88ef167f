#include "kernel/types/command_records.h"

#include <algorithm>

namespace qardoa::krn {

std::span<const std::uint8_t> TKrnCmdQueueHandlerRec::UsedCmdBuf() const noexcept {
  const std::size_t used =
      static_cast<std::size_t>(std::clamp<std::int32_t>(CmdSize, 0, static_cast<std::int32_t>(CmdBuf.size())));
  return std::span<const std::uint8_t>(CmdBuf).first(used);
}

}  // namespace qardoa::krn
