// The location, fire-danger, technical-loop and loop-check messages (codes 182 to 185 and
// 187 to 190). The handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/globals/vurera_location.h"

namespace qardoa::krn {

// The text of a location error of the mobile device.
std::string LocationErrorText(std::int32_t Code);

// The LOCATION element handed to the operator: latitude, longitude and, when there is one,
// the address, escaped so that the device cannot add elements.
std::string LocationXml(const TVurERA_Location& Location);

}  // namespace qardoa::krn
