// The tester's channel-information polling: multi-channel object devices the station knows
// no channels of, or has not heard for over a day, are asked for their channel state with
// command 78, at most a few per pass.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// Requests sent per pass of the tester.
inline constexpr std::int32_t kChannelRequestsPerPass = 5;
// Silence, in seconds, after which a device with known channels is asked again.
inline constexpr std::int64_t kChannelSilenceSecs = 86401;

}  // namespace qardoa::krn
