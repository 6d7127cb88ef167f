#include "kernel/globals/kernel_flags.h"

#include <condition_variable>
#include <mutex>

#include "kernel/globals/kernel_clock.h"

namespace qardoa::krn {

TKrnFlag KrnStopping{false};
TKrnFlag KrnRunning{false};
TKrnFlag KrnThreadsDBAllowed{true};
TKrnFlag KrnDBLost{false};
std::atomic<TDateTime> KrnDBLostTime{0};
TKrnFlag KrnDBDefragmenting{false};
TKrnFlag KrnDefragWaiting{false};
std::atomic<bool> KrnWorkDuringDefrag{true};
std::atomic<TDateTime> KrnThreadsHeldOffSince{0};
std::atomic<std::int32_t> NewCardEventsCount{0};
std::atomic<bool> KrnExecWoDBConnect{false};
std::atomic<std::int32_t> KrnUseConnPool{1};
TKrnFlag KrnIsWorking{false};
std::atomic<bool> RavixInited{false};
std::atomic<bool> RavixStarted{false};
std::atomic<bool> RAVIXEnableMSGKrn{false};

namespace {

struct TFlagWaiters {
  std::mutex Lock;
  std::condition_variable Changed;
};

TFlagWaiters& FlagWaiters() {
  static TFlagWaiters waiters;
  return waiters;
}

}  // namespace

void KrnNotifyFlagWaiters() noexcept {
  TFlagWaiters& waiters = FlagWaiters();
  // Taking the lock orders the change before a waiter's next look at its condition.
  { std::lock_guard lock(waiters.Lock); }
  waiters.Changed.notify_all();
}

void TKrnFlag::store(bool Value) noexcept {
  fValue.store(Value, std::memory_order_release);
  KrnNotifyFlagWaiters();
}

bool KrnWaitForFlags(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
  TFlagWaiters& waiters = FlagWaiters();
  std::unique_lock lock(waiters.Lock);
  return waiters.Changed.wait_for(lock, Timeout, Done);
}

void KrnSetDBLost() {
  TDateTime unset = 0;
  KrnDBLostTime.compare_exchange_strong(unset, KrnNow());
  KrnDBLost.store(true);
}

}  // namespace qardoa::krn
