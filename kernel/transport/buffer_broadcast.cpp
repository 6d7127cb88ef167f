#include "kernel/transport/buffer_broadcast.h"

#include <mutex>

#include "kernel/transport/client_broadcast.h"

namespace qardoa::krn {
namespace {

constexpr std::size_t kSentBuffersKept = 1024;

std::mutex SentBuffersLock;
std::vector<TSentClientBuffer> SentBuffers;

}  // namespace

void SendBufMSDataToClients2(std::span<const std::uint8_t> Buf, std::uint16_t Code,
                             std::string_view EndTag, bool EventsOnly) {
  {
    const std::lock_guard lock(SentBuffersLock);
    if (SentBuffers.size() >= kSentBuffersKept) SentBuffers.erase(SentBuffers.begin());
    SentBuffers.push_back({std::vector<std::uint8_t>(Buf.begin(), Buf.end()), Code, std::string(EndTag)});
  }
  SendBufMSDataToClients2(Buf.data(), static_cast<std::int32_t>(Buf.size()), static_cast<std::int16_t>(Code),
                          std::string(EndTag), EventsOnly);
}

std::vector<TSentClientBuffer> TakeSentClientBuffers() {
  const std::lock_guard lock(SentBuffersLock);
  std::vector<TSentClientBuffer> taken;
  taken.swap(SentBuffers);
  return taken;
}

}  // namespace qardoa::krn
