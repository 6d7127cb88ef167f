// The two mediator threads: text queues of requests that other threads hand over and that
// run on the mediator's own database connection, one request per pass.
// TKrnMediatorHandler sends SMS texts at most one per 7 seconds and builds device commands
// for threads that must not; TKrnAlarmMediatorHandler runs the alarm statements of the
// database module off the caller's transaction.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "framework/base/date_time.h"
#include "kernel/core/database_thread.h"

namespace qardoa::krn {

// The most entries a mediator list holds.
inline constexpr std::int32_t kMediatorListLimit = 24575;

enum : std::int32_t {
  xmlMediatorBuildAndRunCommand = 0,
  xmlMediatorSendSMS = 1,
  xmlMediatorSendSMSToCar = 2,
};
enum : std::int32_t { xmlAlarmMediatorAlarm = 0 };

// What both mediators share: the list of (body, code) under the thread's lock.
class TKrnMediatorQueue : public TGlobalThread {
 public:
  ~TKrnMediatorQueue() override;

  // Appends the request; false, logged, when the list is full or closed.
  bool AddQuery(const std::string& QueryStr, std::int32_t xmlCode);
  std::int32_t Count() const;
  // Closes the connection and ends the thread.
  void Suspend();
  // Connects, retrying every 2000 ms until connected or asked to end.
  void Resume();

 protected:
  TKrnMediatorQueue(const TDM_44& MainDatabase, const std::string& Name, std::atomic<std::int32_t>& Published);

  // Takes the first entry; false when the list is empty.
  bool TakeFirst(std::string& Text, std::int32_t& Code);
  void Publish() { fPublished.store(Count()); }
  void Pause(std::int32_t Ms);
  // The "неправильный код" line.
  static void LogWrongCode(const std::string& Text, std::int32_t Code);

 private:
  const std::string fName;
  std::atomic<std::int32_t>& fPublished;
  mutable std::mutex fListLock;
  std::deque<std::pair<std::string, std::int32_t>> fQueryList;
  std::atomic<std::int64_t> fLastRefusalLog{0};
};

class TKrnMediatorHandler : public TKrnMediatorQueue {
 public:
  explicit TKrnMediatorHandler(const TDM_44& MainDatabase, void* AOwner = nullptr);
  // Time of the last SMS sent.
  std::atomic<TDateTime> TimeSendSMSLast{0};

 protected:
  void Execute() override;

 private:
  void RunOne(const std::string& Text, std::int32_t Code);
  void RunSms(const std::string& Text, std::int32_t Code);
};

class TKrnAlarmMediatorHandler : public TKrnMediatorQueue {
 public:
  explicit TKrnAlarmMediatorHandler(const TDM_44& MainDatabase, void* AOwner = nullptr);

 protected:
  void Execute() override;
};

// The published entry counts, read by diagnostics.
extern std::atomic<std::int32_t> KrnMediatorQueueLength;
extern std::atomic<std::int32_t> KrnAlarmMediatorQueueLength;

namespace mediator {
// Queues a mediator request (the thread is started on first use); false while the kernel
// stops, without a main database module, or when the list refused it.
bool KrnQueueQuery(const std::string& QueryStr, std::int32_t xmlCode);
}  // namespace mediator
namespace alarm_mediator {
bool KrnQueueQuery(const std::string& QueryStr, std::int32_t xmlCode);
}  // namespace alarm_mediator

// The kernel start: starts each thread unless it runs.
void InitKrnMediatorHandler();
void InitKrnAlarmMediatorHandler();
// The kernel stop: each queue refuses further requests, then both threads end; entries
// left are counted in a log line.
void CloseKrnMediatorQueue();
void CloseKrnAlarmMediatorQueue();
void DoneKrnMediatorThreads();
// Calls Visit with the mediator thread of that class name under the slot's lock; false
// when it does not run.
bool VisitKrnMediatorThread(std::string_view Name, const std::function<void(TGTforGlobal&)>& Visit);

}  // namespace qardoa::krn
