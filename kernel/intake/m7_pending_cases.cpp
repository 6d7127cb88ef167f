// The M7 cases built with their own messages: until then each leaves r at -1, and the tail
// writes the message as an unknown-message event.
#include "kernel/intake/m7_decoder.h"

namespace qardoa::krn {

// pending: intake — M7 messages on UT devices, channels, power and device diagnostics
void M7UtChannelPowerCase(TM7Call&) {}

// pending: intake — M7 messages on file transfer, firmware update and protocol switching
void M7FileTransferCase(TM7Call&) {}

// pending: intake — M7 event messages: troubles, power, tests and sensors
void M7TroubleEventCase(TM7Call&) {}

}  // namespace qardoa::krn
