// The timer-task thread: the scheduled tasks of the station, among them script runs.
// pending: timed tasks and reports
#pragma once

#include <atomic>
#include <cstdint>

namespace qardoa::krn {

class TTimerTasksEventHandler {
 public:
  virtual ~TTimerTasksEventHandler() = default;
  // The number of tasks the thread holds.
  virtual std::int32_t TaskCount();
  // The number of script-execution tasks among them.
  std::atomic<std::int32_t> fScriptExecTaskCount{0};
};

// The timer-task thread; null while it does not run.
extern std::atomic<TTimerTasksEventHandler*> KrnTimerTasks;

}  // namespace qardoa::krn
