// The not-armed and arming-failed messages (codes 8 and 9): a device did not go under
// guard, or its arming failed on a broken loop; code 9 also supervises repeated arming
// attempts. The handlers are pmNotArmed and pmArmingFailed of message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The text of a failed arming attempt with Left tries still awaited: the number of tries
// made so far (the allowed tries less Left), at least 1; empty when Left exceeds the
// allowed tries.
std::string ArmingAttemptText(std::int32_t AllowedTries, std::int32_t Left);

}  // namespace qardoa::krn
