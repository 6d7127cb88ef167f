#include "kernel/transport/buffer_broadcast.h"

#include <mutex>

namespace qardoa::krn {
namespace {

std::mutex SentBuffersLock;
std::vector<TSentClientBuffer> SentBuffers;

}  // namespace

// pending: Client transport and change propagation
void SendBufMSDataToClients2(std::span<const std::uint8_t> Buf, std::uint16_t Code,
                             std::string_view EndTag, bool) {
  const std::lock_guard lock(SentBuffersLock);
  SentBuffers.push_back(
      {std::vector<std::uint8_t>(Buf.begin(), Buf.end()), Code, std::string(EndTag)});
}

std::vector<TSentClientBuffer> TakeSentClientBuffers() {
  const std::lock_guard lock(SentBuffersLock);
  std::vector<TSentClientBuffer> taken;
  taken.swap(SentBuffers);
  return taken;
}

}  // namespace qardoa::krn
