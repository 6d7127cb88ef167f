#include "kernel/reports/timer_tasks.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TTimerTasksEventHandler*> KrnTimerTasks{nullptr};

// pending: timed tasks and reports
std::int32_t TTimerTasksEventHandler::TaskCount() {
  return static_cast<std::int32_t>(PendingAnswer("TTimerTasksEventHandler.TaskCount").Value);
}

}  // namespace qardoa::krn
