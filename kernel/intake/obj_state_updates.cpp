#include "kernel/intake/obj_state_updates.h"

namespace qardoa::krn {

// pending: device message intake and customer state machine
void PushObjStateUpdate(std::int32_t, std::int32_t) {}

}  // namespace qardoa::krn
