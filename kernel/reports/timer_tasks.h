// The timer-task thread: the scheduled tasks of the station, among them script runs, as the
// data-change applier and the hardware tester see it.
// pending: timed tasks and reports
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

class TTimerTasksEventHandler {
 public:
  virtual ~TTimerTasksEventHandler() = default;
  // Reloads those tasks into the thread's list.
  virtual void UpdateTimerTasksInList(const std::vector<TTimerTaskChange>& arrParamLoad);
  // Queues the task for an immediate run on behalf of the link.
  virtual bool AddManualRunTask(std::int32_t idTask, std::uint64_t link, TDateTime expByDt);
  // The number of tasks the thread holds.
  virtual std::int32_t TaskCount();
  // The number of script-execution tasks among them.
  std::atomic<std::int32_t> fScriptExecTaskCount{0};
};

// The thread's single instance; null while it does not run.
extern std::atomic<TTimerTasksEventHandler*> KrnTimerTasks;

}  // namespace qardoa::krn
