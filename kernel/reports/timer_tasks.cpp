#include "kernel/reports/timer_tasks.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TTimerTasksEventHandler*> KrnTimerTasks{nullptr};

// pending: timed tasks and reports
void TTimerTasksEventHandler::UpdateTimerTasksInList(const std::vector<TTimerTaskChange>& arrParamLoad) {
  for (const TTimerTaskChange& c : arrParamLoad)
    NotePendingCall("TTimerTasksEventHandler.UpdateTimerTasksInList", {c.TaskId, c.Change});
}

// pending: timed tasks and reports
bool TTimerTasksEventHandler::AddManualRunTask(std::int32_t idTask, std::uint64_t link, TDateTime) {
  NotePendingCall("TTimerTasksEventHandler.AddManualRunTask", {idTask, static_cast<std::int64_t>(link)});
  return PendingAnswer("TTimerTasksEventHandler.AddManualRunTask", 1).Value != 0;
}

// pending: timed tasks and reports
std::int32_t TTimerTasksEventHandler::TaskCount() {
  return static_cast<std::int32_t>(PendingAnswer("TTimerTasksEventHandler.TaskCount").Value);
}

}  // namespace qardoa::krn
