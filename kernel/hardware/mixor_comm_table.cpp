#include "kernel/hardware/mixor_comm_table.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: controller loading and controller services
bool DoLoadMixorCommTable(std::int32_t Id, bool EmptyTable) {
  NotePendingCall("DoLoadMixorCommTable", {Id, EmptyTable ? 1 : 0});
  return PendingAnswer("DoLoadMixorCommTable", 1).Value != 0;
}

}  // namespace qardoa::krn
