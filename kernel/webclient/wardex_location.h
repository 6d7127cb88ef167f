// The answers to a web client's request for the position of a mobile device.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// pending: web-client protocol
// Answers the web request of the message id with a location error; nothing when no such
// request waits.
void WardexLocationFailReply(std::int32_t MsgId, std::int32_t ErrorCode);
// pending: web-client protocol
// Answers the web request of the message id with the position.
void WardexLocationReply(std::int32_t MsgId, const std::string& Address, double Latitude, double Longitude,
                         TDateTime Time, double Bearing, double Speed, double Accuracy);

}  // namespace qardoa::krn
