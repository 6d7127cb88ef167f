// The scheduled-task thread as the data-change applier sees it: reloads of changed tasks
// and runs asked for at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// One changed task: 0 added, 1 changed, 2 deleted.
struct TTimerTaskChange {
  std::int32_t TaskId = 0;
  std::int32_t Change = 0;
};

// pending: timed tasks and reports
class TTimerTasksEventHandler {
 public:
  virtual ~TTimerTasksEventHandler() = default;
  // Reloads those tasks into the thread's list.
  virtual void UpdateTimerTasksInList(const std::vector<TTimerTaskChange>& arrParamLoad) = 0;
  // Queues the task for an immediate run on behalf of the link.
  virtual bool AddManualRunTask(std::int32_t idTask, std::uint64_t link, TDateTime expByDt) = 0;
};

// The thread's single instance; null when it does not run.
extern std::atomic<TTimerTasksEventHandler*> KrnTimerTasks;

}  // namespace qardoa::krn
