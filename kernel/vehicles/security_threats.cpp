#include "kernel/vehicles/security_threats.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Vehicles, maps and miscellaneous database operations
void DoProcessSecurityThreats(TDM_44&) { NotePendingCall("DoProcessSecurityThreats", {}); }

}  // namespace qardoa::krn
