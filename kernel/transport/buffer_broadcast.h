// Binary data messages to every ready workstation link, in the form the alarm tables use,
// with a copy of every call kept for the checks of those units (the latest 1,024 calls).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa::krn {

// SendBufMSDataToClients2 of Buf, closed by EndTag; with EventsOnly only to links that take
// events.
void SendBufMSDataToClients2(std::span<const std::uint8_t> Buf, std::uint16_t Code,
                             std::string_view EndTag, bool EventsOnly);

struct TSentClientBuffer {
  std::vector<std::uint8_t> Bytes;
  std::uint16_t Code = 0;
  std::string EndTag;
};
std::vector<TSentClientBuffer> TakeSentClientBuffers();

}  // namespace qardoa::krn
