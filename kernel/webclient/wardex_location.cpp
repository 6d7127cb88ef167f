#include "kernel/webclient/wardex_location.h"

#include <cmath>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: web-client protocol
void WardexLocationFailReply(std::int32_t MsgId, std::int32_t ErrorCode) {
  NotePendingCall("WardexLocationFailReply", {MsgId, ErrorCode});
}

// pending: web-client protocol
void WardexLocationReply(std::int32_t MsgId, const std::string& Address, double Latitude, double Longitude,
                         TDateTime Time, double Bearing, double Speed, double Accuracy) {
  const auto micro = [](double Value) { return static_cast<std::int64_t>(std::llround(Value * 1e6)); };
  NotePendingCall("WardexLocationReply",
                  {MsgId, micro(Latitude), micro(Longitude), micro(Time), micro(Bearing), micro(Speed), micro(Accuracy)},
                  Address);
}

}  // namespace qardoa::krn
