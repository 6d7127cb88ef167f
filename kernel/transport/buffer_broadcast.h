// Binary data messages to every connected workstation link.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa::krn {

// Sends Buf as one data message of code Code, closed by EndTag, to every connected
// workstation link; with EventsOnly only to links that take events.
void SendBufMSDataToClients2(std::span<const std::uint8_t> Buf, std::uint16_t Code,
                             std::string_view EndTag, bool EventsOnly);

// pending: Client transport and change propagation
// One call of SendBufMSDataToClients2, kept until the client links exist.
struct TSentClientBuffer {
  std::vector<std::uint8_t> Bytes;
  std::uint16_t Code = 0;
  std::string EndTag;
};
std::vector<TSentClientBuffer> TakeSentClientBuffers();

}  // namespace qardoa::krn
