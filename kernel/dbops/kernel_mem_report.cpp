#include "kernel/dbops/kernel_mem_report.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
std::string GetKernelMemAndQueueInfo(std::int32_t Mode) {
  NotePendingCall("GetKernelMemAndQueueInfo", {Mode});
  return PendingAnswer("GetKernelMemAndQueueInfo").Text;
}

}  // namespace qardoa::krn
