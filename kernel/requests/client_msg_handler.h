// The kernel's handler of its own client links to peer servers, and the send of one
// message over such a link.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kernel/types/corra_messages.h"

namespace qardoa::krn {

// Sends [kod][len][len bytes of buffer] over a client link: the library's result; 0 for
// link 0 or -1; -1 when the call fails (logged) or len lies outside the buffer.
std::int32_t ClientSendMsg2(std::uint64_t Link, const TCorraNetMessage& Msg);

// pending: client request server
// Records the frames it is handed; no thread yet.
class TCorraNetClientMsgHandler {
 public:
  struct TReceived {
    std::vector<std::uint8_t> Bytes;
    std::uint64_t Link = 0;
  };

  void AddMsgByBuffer(const std::uint8_t* Data, std::int32_t Length, std::uint64_t Link);
  std::vector<TReceived> Received() const;

 private:
  mutable std::mutex fLock;
  std::vector<TReceived> fReceived;
};

// The kernel's client link handler; none until the start creates it.
extern std::atomic<TCorraNetClientMsgHandler*> CorraClientHandler;

}  // namespace qardoa::krn
