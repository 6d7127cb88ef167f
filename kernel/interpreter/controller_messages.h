// The controller messages (codes 40, 46, 47, 50 and 51): a device test, a controller's reset,
// stop and test, and the loss of data at a device's power-up. A controller's program state
// lives in its states: 108 while it runs its program, 109 once it lost it, with the
// equipment alarm of pot 13. The handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The start reasons of a power-up data loss (the low byte of the code value), each followed
// by a blank, lowest bit first; PowerOn is set when the power-on bit is among them.
std::string DataLossReasonsText(std::uint8_t Reasons, bool& PowerOn);

}  // namespace qardoa::krn
