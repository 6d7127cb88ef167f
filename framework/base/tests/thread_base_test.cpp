#include "framework/base/thread_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "framework/base/exceptions.h"

namespace qardoa {
namespace {

using namespace std::chrono_literals;

// Waits, with a generous deadline, until Condition holds.
template <class F>
bool WaitUntil(F Condition) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Sleeps until asked to stop; the stop hook wakes it.
class TWaitingThread : public ASelftitledThread {
 public:
  explicit TWaitingThread(bool CreateSuspended = false) : ASelftitledThread(CreateSuspended) {
    // Work in the descendant's constructor: the thread must not run before it ends.
    std::this_thread::sleep_for(5ms);
    fConstructed = true;
  }

  bool SawWholeObject() const { return fSawWholeObject; }
  int StopHookCalls() const { return fStopHookCalls; }
  std::thread::id StopHookThread() const { return fStopHookThread; }
  bool Ran() const { return fRan; }

 protected:
  void Execute() override {
    fRan = true;
    fSawWholeObject = fConstructed && Describe() == "waiting";
    std::unique_lock lock(fMutex);
    fWake.wait(lock, [this] { return Terminated(); });
    SetReturnValue(42);
  }

  void TerminatedSet() override {
    std::lock_guard lock(fMutex);
    ++fStopHookCalls;
    fStopHookThread = std::this_thread::get_id();
    fWake.notify_all();
  }

  virtual std::string Describe() const { return "waiting"; }

 private:
  std::mutex fMutex;
  std::condition_variable fWake;
  bool fConstructed = false;
  std::atomic<bool> fSawWholeObject{false};
  std::atomic<bool> fRan{false};
  int fStopHookCalls = 0;
  std::thread::id fStopHookThread;
};

TEST(ThreadBase, StartsOnlyAfterTheWholeConstruction) {
  for (int i = 0; i < 20; ++i) {
    auto thread = TThread::Create<TWaitingThread>();
    ASSERT_TRUE(WaitUntil([&] { return thread->Ran(); }));
    thread->Terminate();
    EXPECT_EQ(thread->WaitFor(), 42);
    EXPECT_TRUE(thread->SawWholeObject());
  }
}

TEST(ThreadBase, TerminateSetsFlagAndCallsHookOnRequestingThread) {
  auto thread = TThread::Create<TWaitingThread>();
  EXPECT_FALSE(thread->Terminated());
  thread->Terminate();
  EXPECT_TRUE(thread->Terminated());
  EXPECT_EQ(thread->StopHookThread(), std::this_thread::get_id());
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
  EXPECT_EQ(thread->StopHookCalls(), 1);
}

TEST(ThreadBase, DroppingTheOwnerStopsAndWaitsThroughTheHook) {
  // Without the stop hook reaching the descendant, this would never end.
  auto thread = TThread::Create<TWaitingThread>();
  ASSERT_TRUE(WaitUntil([&] { return thread->Ran(); }));
  thread.reset();
  SUCCEED();
}

TEST(ThreadBase, SuspendedThreadRunsAfterStart) {
  auto thread = TThread::Create<TWaitingThread>(true);
  EXPECT_FALSE(thread->Started());
  EXPECT_FALSE(thread->Ran());
  thread->Start();
  EXPECT_THROW(thread->Start(), EIllegalInvocationException);
  ASSERT_TRUE(WaitUntil([&] { return thread->Ran(); }));
  thread->Terminate();
  thread->WaitFor();
  EXPECT_TRUE(thread->Ran());
}

TEST(ThreadBase, NeverStartedThreadIsDestroyedQuietly) {
  auto thread = TThread::Create<TWaitingThread>(true);
  thread.reset();
  SUCCEED();
}

class TFailingThread : public ASelftitledThread {
 public:
  explicit TFailingThread(bool CreateSuspended) : ASelftitledThread(CreateSuspended) {}

 protected:
  void Execute() override { throw std::runtime_error("boom"); }
};

TEST(ThreadBase, TerminateNotificationRunsOnceAfterExecuteEvenWhenItRaises) {
  auto thread = TThread::Create<TFailingThread>(true);
  int calls = 0;
  std::thread::id on;
  bool finishedDuringNotification = true;
  thread->SetOnTerminate([&](TThread& sender) {
    ++calls;
    on = std::this_thread::get_id();
    finishedDuringNotification = sender.Finished();
  });
  thread->Start();
  thread->WaitFor();
  EXPECT_EQ(calls, 1);
  EXPECT_NE(on, std::this_thread::get_id());
  EXPECT_FALSE(finishedDuringNotification);
  ASSERT_TRUE(thread->FatalException());
  EXPECT_THROW(std::rethrow_exception(thread->FatalException()), std::runtime_error);
}

TEST(ThreadBase, TerminatedBeforeStartSkipsExecute) {
  auto thread = TThread::Create<TWaitingThread>(true);
  thread->Terminate();
  thread->Start();
  thread->WaitFor();
  EXPECT_FALSE(thread->Ran());
}

// Ends on its own and reports its own destruction.
class TSelfFreeingThread : public ASelftitledThread {
 public:
  TSelfFreeingThread(std::promise<void>& Gone, bool& NotifiedFirst)
      : ASelftitledThread(false), fGone(Gone), fNotifiedFirst(NotifiedFirst) {
    SetOnTerminate([this](TThread&) { fNotified = true; });
  }
  ~TSelfFreeingThread() override {
    fNotifiedFirst = fNotified;
    fGone.set_value();
  }

 protected:
  void Execute() override {}

 private:
  std::promise<void>& fGone;
  bool& fNotifiedFirst;
  bool fNotified = false;
};

TEST(ThreadBase, FreeOnTerminateDestroysItselfAfterTheNotification) {
  std::promise<void> gone;
  bool notifiedFirst = false;
  TSelfFreeingThread* thread = TThread::CreateFreeing<TSelfFreeingThread>(gone, notifiedFirst);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(gone.get_future().wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(notifiedFirst);
}

TEST(ThreadBase, WaitForOnAFreeingThreadRaises) {
  std::promise<void> gone;
  auto future = gone.get_future();
  bool notifiedFirst = false;
  auto thread = TThread::Create<TSelfFreeingThread>(gone, notifiedFirst);
  thread->WaitFor();
  thread->SetFreeOnTerminate(true);
  EXPECT_THROW(thread->WaitFor(), EIllegalInvocationException);
  thread->SetFreeOnTerminate(false);
}

}  // namespace
}  // namespace qardoa
