#include "kernel/hardware/web_service_devices.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: device library binding and hardware start-up
void InitWebServiceDevices(TDM_44* DM) { NotePendingCall("InitWebServiceDevices", {DM != nullptr ? 1 : 0}); }

}  // namespace qardoa::krn
