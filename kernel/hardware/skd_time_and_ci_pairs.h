// The tester's two hand-over slots: the time setting of the access-control controllers
// (through the Mixor thread, with an awaited event) and the line test of paired Contact ID
// communicators (through the awaited-event thread).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// The partner's number as the test call dials it: blanks trimmed, at most 15 characters,
// padded with "F" to 16.
std::string CIDialString(std::string_view Phone);
// The name of the awaited line-test event: 16 times "0" and the dial string.
std::string CIAwaitedEventName(std::string_view Phone);
// Whole minutes from 03.01.2005 00:00:00 local time to Now: the controllers' clock value.
std::int32_t SkdControllerMinutes(TDateTime Now);

}  // namespace qardoa::krn
