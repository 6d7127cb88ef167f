#include "kernel/requests/client_msg_handler.h"

#include <exception>

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/transport/corra_calls.h"

namespace qardoa::krn {

std::atomic<TCorraNetClientMsgHandler*> CorraClientHandler{nullptr};

std::int32_t ClientSendMsg2(std::uint64_t Link, const TCorraNetMessage& Msg) {
  if (Link == 0 || Link == ~std::uint64_t{0}) return 0;
  try {
    if (Msg.len < 0 || static_cast<std::size_t>(Msg.len) > kCorraMsgBufferSize) {
      KrnLogError("ClientSendMsg2", "len=" + std::to_string(Msg.len));
      return -1;
    }
    return corra_lib::ClientSendMsg(Link, &Msg, static_cast<std::uint32_t>(Msg.len) + 6);
  } catch (const std::exception& E) {
    KrnLogError("ClientSendMsg2", E.what());
    return -1;
  }
}

// pending: client request server
void TCorraNetClientMsgHandler::AddMsgByBuffer(const std::uint8_t* Data, std::int32_t Length,
                                               std::uint64_t Link) {
  if (Data == nullptr || Length <= 0) return;
  std::lock_guard lock(fLock);
  fReceived.push_back({std::vector<std::uint8_t>(Data, Data + Length), Link});
}

std::vector<TCorraNetClientMsgHandler::TReceived> TCorraNetClientMsgHandler::Received() const {
  std::lock_guard lock(fLock);
  return fReceived;
}

}  // namespace qardoa::krn
