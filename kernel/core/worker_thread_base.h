// TGTforGlobal: the common base of the kernel's long-running worker threads. It gives a
// thread its name, a bounded ring of work items that producers fill and the thread itself
// drains, a pair of idle intervals with a sleep that stamps the last-alive time, the
// liveness test and a stall detector. Threads derive from TGlobalThread (with a database
// module) or TGlobalThreadNotBD (without); they are built through TThread::Create, so the
// body starts only once the whole object is constructed.
//
// A work item is a pointer the producer allocated. A successful put hands it to the ring,
// a take hands it to the thread, which releases it; after a failed put the producer keeps
// it, releases it and logs the failure itself.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/thread_base.h"

namespace qardoa::krn {

inline constexpr std::int32_t kGTMsgBufferSlots = 0x6000;
using TGTforGlobalMsgBuffer = std::array<void*, kGTMsgBufferSlots>;
static_assert(sizeof(TGTforGlobalMsgBuffer) == 196608);

class TGTforGlobal : public ASelftitledThread {
 public:
  ~TGTforGlobal() override;

  // Puts the item into the ring; false when queueing is off or the ring is full (one slot
  // always stays empty, so 0x5FFF items at most). Any thread.
  bool PutGTMsgOntoBuffer(void*& msg);
  // Takes the oldest item; false and msg unchanged when the ring is empty. The owning
  // thread only.
  bool GetGTMsgFromBuffer(void*& msg);
  // Empties the ring; only while the owning thread is idle.
  void DropGTMsgBuffer();
  std::int32_t GetGTMsgBufferCount() const;

  // The idle wait of one cycle: SleepValue ms when above 0, else the short or long delay
  // (nothing for 0 or less); stamps the last-alive time in every case.
  void DoSleep(bool UseShortDelay, std::int32_t SleepValue);
  // True when less than 50 seconds have passed since the last DoSleep.
  bool CheckIsAlive() const;
  bool IsAlive() const { return CheckIsAlive(); }
  // Stall check: logs a gap of more than a minute since the previous call, with the
  // position text s.
  void DoLogError(const std::string& s);

  bool EnableExecWoDBConnect() const noexcept { return FEnableExecWoDBConnect.load(); }
  // Wakes the gates, which read it.
  void SetEnableExecWoDBConnect(bool Value) noexcept;
  bool QueueingEnabled() const noexcept { return FQueueingEnabled.load(); }
  void SetQueueingEnabled(bool Value) noexcept { FQueueingEnabled.store(Value); }
  std::int32_t ExecPosition() const noexcept { return FExecPosition.load(); }
  void SetExecPosition(std::int32_t Value) noexcept { FExecPosition.store(Value); }

  std::string NameThr() const;
  // What the liveness report adds after the thread's position; empty unless a thread says.
  virtual std::string LivenessNote() const { return {}; }
  const std::string& ParentCompName() const noexcept { return fParentCompName; }
  // NameThr directly followed by the host name.
  std::string FullName() const;
  TDateTime dtCheck() const noexcept { return fdtCheck.load(); }

  std::atomic<std::int32_t> fLongDelay{50};
  std::atomic<std::int32_t> fShortDelay{5};

 protected:
  // AOwner is accepted and not used.
  TGTforGlobal(void* AOwner, const std::string& NameThread);

  void SetNameThr(std::string Value);
  // Wakes the gates' waits as soon as the thread is asked to end.
  void TerminatedSet() override;

  std::atomic<bool> FEnableExecWoDBConnect{false};

 private:
  std::atomic<TDateTime> fdtError;
  std::atomic<TDateTime> fdtCheck{0};
  std::atomic<std::int32_t> FExecPosition{0};
  std::atomic<bool> FQueueingEnabled{true};
  mutable std::mutex fNameLock;
  std::string fNameThr;
  const std::string fParentCompName;
  std::mutex fCritSect;
  std::unique_ptr<TGTforGlobalMsgBuffer> fGTMsgBuf;
  std::atomic<std::int32_t> fGTMsgBuf_Head{0};
  std::atomic<std::int32_t> fGTMsgBuf_Tail{0};
};

}  // namespace qardoa::krn
