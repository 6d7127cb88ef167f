// The kernel's TCP channels of the channel library, as the rest of the kernel uses them.
// pending: GPRS object units and telematics links
#pragma once

#include <atomic>
#include <cstdint>

namespace qardoa::krn {

// The channel index of the video client's connection; -1 while it is not connected.
extern std::atomic<std::int32_t> KrnVideoClientChannel;

// Sends Size bytes on a TCP channel: the number sent, or the library's error code.
std::int32_t qzephSend(std::int32_t Channel, const void* Data, std::int32_t Size);
// Closes a GPRS channel.
void qzephStop(std::int32_t Channel);

}  // namespace qardoa::krn
