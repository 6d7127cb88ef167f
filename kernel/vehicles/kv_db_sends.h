// The key-value database exchange a workstation asks for with code 874.
#pragma once

#include "kernel/types/corra_messages.h"

namespace qardoa::krn {

class TDM_44;

// pending: vehicles, maps and miscellaneous database operations
// Serves the request message and answers its link. Records the call.
void xSendKVDB(TDM_44& DM, const TCorraNetMessage& Msg);

}  // namespace qardoa::krn
