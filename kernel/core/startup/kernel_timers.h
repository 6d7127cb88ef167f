// The three kernel timers: the client-update timer (every second), the information timer
// (every 10 s) and the connection-test timer (every 60 s while the database is lost). Each
// is a periodic task thread calling one handler of the one TTimersForKernel object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/thread_base.h"
#include "framework/workers/task_processor.h"

namespace qardoa::krn {

class TCfg;
class TCorraNetServerMsgHandler;
class TkrnTimer;

using TKrnTimerEvent = std::function<void(TkrnTimer* Sender)>;

class TkrnTimer : public ATaskProcessor {
 public:
  explicit TkrnTimer(TKrnTimerEvent OnKrnTimerEvent);

  bool Cycled() const noexcept { return fCycled.load(); }
  void SetCycled(bool Value) noexcept { fCycled.store(Value); }
  std::int32_t Interval() const noexcept { return fInterval.load(); }
  void SetInterval(std::int32_t Value) noexcept { fInterval.store(Value); }
  bool Enabled() const noexcept { return fEnabled.load(); }
  void SetEnabled(bool Value) noexcept { fEnabled.store(Value); }

  // One tick, as the thread runs it.
  bool Task(bool Forced) override;

 protected:
  void OnError(const std::exception& E, const std::string& Method) override;
  std::uint32_t Timeout() override;

 private:
  std::atomic<bool> fCycled{true};
  std::atomic<std::int32_t> fInterval{1000};
  std::atomic<bool> fEnabled{false};
  const TKrnTimerEvent fKrnTimerEvent;
};

// Where the client-update timer hands an event-update notice; the handler's own queue
// unless a test replaces it.
using TEvUpdateSink =
    std::function<void(TCorraNetServerMsgHandler& Handler, std::uint64_t Link, std::uint8_t Notice)>;

class TTimersForKernel {
 public:
  TTimersForKernel() { SetDefOptionValue(); }

  void SetDefOptionValue();
  void IncObjChangeCountLast() { ++ObjChangeCountLast; }
  void IncCardChangeCountLast() { ++CardChangeCountLast; }
  void IncKeysChangeCountLast() { ++KeysChangeCountLast; }
  void AddInfoInXML(std::string& xml);

  void UpdateClientsTimer(TkrnTimer* Sender);
  void TimerInfoTimer(TkrnTimer* Sender);
  void TimerTestConnectTimer(TkrnTimer* Sender);

  // Step 10 of the client update: the notice for every chosen link's handler.
  void NotifyLinksOfEvents(bool Forced, bool Pending, const TEvUpdateSink& Sink);

  std::atomic<std::int32_t> ObjChangeCountFirst{0};
  std::atomic<std::int32_t> ObjChangeCountLast{0};
  std::atomic<std::int32_t> CardChangeCountFirst{0};
  std::atomic<std::int32_t> CardChangeCountLast{0};
  std::atomic<std::int32_t> KeysChangeCountFirst{0};
  std::atomic<std::int32_t> KeysChangeCountLast{0};
  std::atomic<std::int32_t> UpdateMemInfoCount{153};
  // The kernel settings the handlers read; the defaults until the start sets them.
  std::atomic<const TCfg*> Settings{nullptr};

 private:
  const TCfg& Cfg() const;
  void RefreshServices();
  void ReportDiskSpace();
  void CloseQueuedLinks();
};

// The notice a link of application code AppType gets, or -1 when it is not chosen: bit 0
// pending events (kept only for codes 4, 24, 25 and 99), bit 1 a forced refresh.
std::int32_t EvUpdateNotice(std::int32_t AppType, bool Forced, bool Pending);

// The stamps of the client-update timer, relative to the program's load time.
struct TKrnTimerStamps {
  std::atomic<TDateTime> NextServiceRefresh{0};
  std::atomic<TDateTime> LastCarStatSave{0};
  std::atomic<TDateTime> LastDiskReport{0};
  std::atomic<TDateTime> LastForcedRefresh{0};
};
TKrnTimerStamps& KrnTimerStamps();
// Sets the stamps as the program's load does.
void ResetKrnTimerStamps(TDateTime LoadTime);

extern std::unique_ptr<TTimersForKernel> TimersForKernel;
extern TThreadPtr<TkrnTimer> UpdateClients;
extern TThreadPtr<TkrnTimer> TimerInfo;
extern TThreadPtr<TkrnTimer> TimerTestConnect;

// Creates the owner and the three timers (anew unless KeepTimers), then sets them up.
void InitKernelTimers(bool KeepTimers);
// Disables the timers; unless KeepTimers, frees them (the owner stays). Never called on a
// timer's own thread.
void DoneKernelTimers(bool KeepTimers);

// A reconnection at most this long after the loss is a short outage.
inline constexpr std::int64_t kShortOutageMs = 3 * 60 * 1000;

}  // namespace qardoa::krn
