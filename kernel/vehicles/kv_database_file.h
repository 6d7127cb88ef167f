// The communication-server database file that a device takes whole.
#pragma once

namespace qardoa::krn {

class TDM_44;
struct TCorraNetMessage;

// pending: vehicles, maps and miscellaneous database operations
// Writes the communication-server database file and sends it to the device whose id the
// message's buffer holds; answers the message's link. Records the call.
void xSendKVDB(TDM_44& DM, const TCorraNetMessage& Msg);

}  // namespace qardoa::krn
