// The client-side parameters sent to the workstations after every parameter update.
#pragma once

#include <string>

namespace qardoa::krn {

// The document for the clients of application codes 4, 24, 25, 29 and 30.
std::string ParamsBroadcastText();
// The document for the clients of application code 12.
std::string ParamsBroadcastText2();
// Sends both documents and the 4-byte notice 1639 of parAuthUseUSBReader to all clients.
void BroadcastParams();

}  // namespace qardoa::krn
