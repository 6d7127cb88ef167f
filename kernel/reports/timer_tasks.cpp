#include "kernel/reports/timer_tasks.h"

namespace qardoa::krn {

// pending: timed tasks and reports
std::atomic<TTimerTasksEventHandler*> KrnTimerTasks{nullptr};

}  // namespace qardoa::krn
