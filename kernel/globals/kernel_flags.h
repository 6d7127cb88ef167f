// The kernel-wide flags that the start and stop sequences, the timers and the thread gates
// share. Each is read without a lock; every change wakes the threads that wait for the
// flags (KrnWaitForFlags), so a gate answers a change at once rather than at the end of
// its period.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// A boolean flag whose every store wakes the flag waiters.
class TKrnFlag {
 public:
  constexpr explicit TKrnFlag(bool Initial) noexcept : fValue(Initial) {}
  TKrnFlag(const TKrnFlag&) = delete;
  TKrnFlag& operator=(const TKrnFlag&) = delete;

  bool load() const noexcept { return fValue.load(std::memory_order_acquire); }
  void store(bool Value) noexcept;
  operator bool() const noexcept { return load(); }  // NOLINT(google-explicit-constructor)

 private:
  std::atomic<bool> fValue;
};

// Set by the stop sequence when it begins, cleared by the start sequence.
extern TKrnFlag KrnStopping;
// Set once the start sequence has started the kernel's threads.
extern TKrnFlag KrnRunning;
// Threads may use the database.
extern TKrnFlag KrnThreadsDBAllowed;
// The kernel's own database connection is lost.
extern TKrnFlag KrnDBLost;
// The moment the kernel's own connection was lost; 0 while it is not lost.
extern std::atomic<TDateTime> KrnDBLostTime;
// The kernel has let go of the database for a defragmentation run.
extern TKrnFlag KrnDBDefragmenting;
// Set once the kernel has prepared a defragmentation run and waits for the other
// attachments to go.
extern TKrnFlag KrnDefragWaiting;
// Work may go on during such a run; set from the start and never cleared.
extern std::atomic<bool> KrnWorkDuringDefrag;
// Since when threads are held off the database; 0 while they are not.
extern std::atomic<TDateTime> KrnThreadsHeldOffSince;
// Card events written since the client-update timer last looked; the timer takes it with
// an exchange, so no increment is lost.
extern std::atomic<std::int32_t> NewCardEventsCount;
// Database threads may run while the database connection is down; a client link's
// handler takes it when the link connects.
extern std::atomic<bool> KrnExecWoDBConnect;
// Set once the kernel's worker threads are up, cleared at stop; before it, device port
// notices are only logged.
extern TKrnFlag KrnIsWorking;
// The device library binding was started and nothing failed since.
extern std::atomic<bool> RavixInited;
// The device library binding was started at least once.
extern std::atomic<bool> RavixStarted;
// The last switch given to the reception of device messages on all server ports.
extern std::atomic<bool> RAVIXEnableMSGKrn;
// Non-zero: database modules use the pooled connection definition when it is registered.
extern std::atomic<std::int32_t> KrnUseConnPool;

// The loss path of the kernel's own connection: sets KrnDBLost, and KrnDBLostTime to now
// unless it is set already, so a loss reported again keeps its first moment.
void KrnSetDBLost();

// Wakes every flag waiter; for changes that live outside the flags above (a thread's own
// requests, a terminate request).
void KrnNotifyFlagWaiters() noexcept;
// Waits until Done answers true or Timeout has passed; Done is asked under the waiters'
// lock, first before any wait. Answers Done's last answer.
bool KrnWaitForFlags(const std::function<bool()>& Done, std::chrono::milliseconds Timeout);

}  // namespace qardoa::krn
