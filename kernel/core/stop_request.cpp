#include "kernel/core/stop_request.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

std::atomic<int> RequestedStopCode{-1};
std::mutex StopHookLock;
std::function<void()> StopHook;

}  // namespace

void KrnRequestStop(int ExitCode) {
  int none = -1;
  if (!RequestedStopCode.compare_exchange_strong(none, ExitCode)) return;
  KrnLogInfo("Запрошена остановка ядра (код " + std::to_string(ExitCode) + ")");
  std::function<void()> hook;
  {
    std::lock_guard lock(StopHookLock);
    hook = StopHook;
  }
  if (hook) hook();
}

int KrnRequestedStopCode() { return RequestedStopCode.load(); }

void KrnClearStopRequest() { RequestedStopCode.store(-1); }

void SetKrnStopRequestHook(std::function<void()> Hook) {
  std::lock_guard lock(StopHookLock);
  StopHook = std::move(Hook);
}

}  // namespace qardoa::krn
