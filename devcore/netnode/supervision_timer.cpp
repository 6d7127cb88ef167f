#include "devcore/netnode/supervision_timer.h"

namespace qardoa::devcore::netnode {

// pending: Supervision timer
void create_supervision_timer() {}
// pending: Supervision timer
void delete_supervision_timer() {}
// pending: Supervision timer
void arm_availability_timer() {}

}  // namespace qardoa::devcore::netnode
