#include "kernel/gprs/tcp_channels.h"

#include <span>

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<std::int32_t> KrnVideoClientChannel{-1};

// pending: GPRS object units and telematics links
std::int32_t qzephSend(std::int32_t Channel, const void* Data, std::int32_t Size) {
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(Data),
                                            Data != nullptr && Size > 0 ? static_cast<std::size_t>(Size) : 0);
  NotePendingCall("qzephSend", {Channel, Size}, ArrToHexStr(bytes));
  return static_cast<std::int32_t>(PendingAnswer("qzephSend", -1).Value);
}

// pending: GPRS object units and telematics links
void qzephStop(std::int32_t Channel) { NotePendingCall("qzephStop", {Channel}); }

}  // namespace qardoa::krn
