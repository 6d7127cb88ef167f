#include "kernel/channels/mixor_handler.h"

namespace qardoa::krn {

std::atomic<TMixorMsgHandler*> MixorMsgHandler{nullptr};

// pending: controller, radio and access-control channels
std::int32_t TMixorMsgHandler::DoRegister(std::uint64_t) { return -1; }

// pending: controller, radio and access-control channels
std::int32_t TMixorMsgHandler::ChangeFlag(std::uint64_t, std::int32_t, std::int32_t) { return -1; }

}  // namespace qardoa::krn
