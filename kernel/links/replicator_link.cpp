#include "kernel/links/replicator_link.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Access-control, workstation, database-manager and replicator links
std::int32_t SendReplicatorReadyForDefrag() {
  NotePendingCall("SendReplicatorReadyForDefrag", {});
  return 1;
}

}  // namespace qardoa::krn
