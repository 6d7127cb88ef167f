#include "kernel/core/worker_thread_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "kernel/core/tests/thread_test_support.h"
#include "kernel/core/thread_without_database.h"
#include "kernel/globals/date_number_formats.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::KernelThreadTest;
using testing::MainLog;
using testing::Occurrences;
using testing::WaitUntil;

void* Item(std::uintptr_t Value) { return reinterpret_cast<void*>(Value); }

// A thread whose body only waits to be told to end: the test drives the base itself.
class TIdleThread : public TGlobalThreadNotBD {
 public:
  explicit TIdleThread(const std::string& Name) : TGlobalThreadNotBD(nullptr, Name) {}

 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

// A consumer that drains its ring in its own body and adds up what it took.
class TSummingThread : public TGlobalThreadNotBD {
 public:
  explicit TSummingThread(const std::string& Name) : TGlobalThreadNotBD(nullptr, Name) {}
  std::atomic<std::uint64_t> Sum{0};
  std::atomic<std::uint64_t> Taken{0};

 protected:
  void Execute() override {
    fLongDelay = 1;
    fShortDelay = 0;
    while (!Terminated()) {
      bool found = false;
      void* msg = nullptr;
      while (GetGTMsgFromBuffer(msg)) {
        found = true;
        Sum += reinterpret_cast<std::uintptr_t>(msg);
        ++Taken;
      }
      DoSleep(found, 0);
    }
  }
};

// A descendant whose constructor takes its time: its body must see the whole object.
class TSlowlyBuiltThread : public TGlobalThreadNotBD {
 public:
  TSlowlyBuiltThread() : TGlobalThreadNotBD(nullptr, "SlowBuilt") {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fMark = 77;
  }
  std::atomic<int> Seen{0};

 protected:
  void Execute() override { Seen = fMark; }

 private:
  int fMark = 0;
};

using WorkerThreadBase = KernelThreadTest;

TEST_F(WorkerThreadBase, BodyStartsAfterTheWholeConstruction) {
  auto thread = TThread::Create<TSlowlyBuiltThread>();
  ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));
  EXPECT_EQ(thread->Seen.load(), 77);
}

TEST_F(WorkerThreadBase, RingHoldsOneItemLessThanItsSlots) {
  auto thread = TThread::Create<TIdleThread>("RingCap");
  EXPECT_EQ(thread->GetGTMsgBufferCount(), 0);
  void* msg = nullptr;
  EXPECT_FALSE(thread->GetGTMsgFromBuffer(msg));
  for (std::uintptr_t i = 1; i <= 0x5FFF; ++i) {
    void* item = Item(i);
    ASSERT_TRUE(thread->PutGTMsgOntoBuffer(item)) << i;
  }
  EXPECT_EQ(thread->GetGTMsgBufferCount(), 0x5FFF);
  void* refused = Item(0x6000);
  EXPECT_FALSE(thread->PutGTMsgOntoBuffer(refused));
  ASSERT_TRUE(thread->GetGTMsgFromBuffer(msg));
  EXPECT_EQ(msg, Item(1));
  void* one = Item(0x6001);
  EXPECT_TRUE(thread->PutGTMsgOntoBuffer(one));
  void* two = Item(0x6002);
  EXPECT_FALSE(thread->PutGTMsgOntoBuffer(two));
  EXPECT_EQ(thread->GetGTMsgBufferCount(), 0x5FFF);
}

TEST_F(WorkerThreadBase, CountStaysRightAcrossTheWrap) {
  auto thread = TThread::Create<TIdleThread>("RingWrap");
  void* msg = nullptr;
  // Move both indices to 10 below the end, then across it.
  for (std::uintptr_t i = 1; i <= 0x6000 - 10; ++i) {
    void* item = Item(i);
    ASSERT_TRUE(thread->PutGTMsgOntoBuffer(item));
    ASSERT_TRUE(thread->GetGTMsgFromBuffer(msg));
  }
  EXPECT_EQ(thread->GetGTMsgBufferCount(), 0);
  for (std::uintptr_t i = 1; i <= 25; ++i) {
    void* item = Item(i);
    ASSERT_TRUE(thread->PutGTMsgOntoBuffer(item));
  }
  EXPECT_EQ(thread->GetGTMsgBufferCount(), 25);  // head 15, tail 0x5FF6
  for (std::uintptr_t i = 1; i <= 25; ++i) {
    ASSERT_TRUE(thread->GetGTMsgFromBuffer(msg));
    EXPECT_EQ(msg, Item(i));
    EXPECT_EQ(thread->GetGTMsgBufferCount(), static_cast<std::int32_t>(25 - i));
  }
  EXPECT_FALSE(thread->GetGTMsgFromBuffer(msg));
  EXPECT_EQ(msg, Item(25));  // left as it was
}

TEST_F(WorkerThreadBase, QueueingDisabledRefusesAndDropEmpties) {
  auto thread = TThread::Create<TIdleThread>("RingOff");
  thread->SetQueueingEnabled(false);
  void* item = Item(7);
  EXPECT_FALSE(thread->PutGTMsgOntoBuffer(item));
  EXPECT_EQ(thread->GetGTMsgBufferCount(), 0);
  thread->SetQueueingEnabled(true);
  EXPECT_TRUE(thread->PutGTMsgOntoBuffer(item));
  EXPECT_TRUE(thread->PutGTMsgOntoBuffer(item));
  thread->DropGTMsgBuffer();
  EXPECT_EQ(thread->GetGTMsgBufferCount(), 0);
  void* msg = nullptr;
  EXPECT_FALSE(thread->GetGTMsgFromBuffer(msg));
}

TEST_F(WorkerThreadBase, SeveralProducersLoseNothing) {
  auto consumer = TThread::Create<TSummingThread>("RingSum");
  constexpr std::uintptr_t kPerProducer = 30000;
  constexpr int kProducers = 4;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&consumer] {
      for (std::uintptr_t i = 1; i <= kPerProducer; ++i) {
        void* item = Item(i);
        while (!consumer->PutGTMsgOntoBuffer(item)) std::this_thread::yield();
      }
    });
  }
  for (auto& producer : producers) producer.join();
  ASSERT_TRUE(WaitUntil([&] { return consumer->Taken.load() == kProducers * kPerProducer; }));
  EXPECT_EQ(consumer->Sum.load(), kProducers * kPerProducer * (kPerProducer + 1) / 2);
  EXPECT_EQ(consumer->GetGTMsgBufferCount(), 0);
}

TEST_F(WorkerThreadBase, DoSleepStampsAndWaitsOnTheKernelClock) {
  auto thread = TThread::Create<TIdleThread>("Sleeper");
  KrnSetManualClock(EncodeDateTime(2026, 3, 1, 10, 0, 0, 0));
  EXPECT_FALSE(thread->CheckIsAlive());  // never slept, however young
  const TDateTime start = KrnNow();
  thread->fShortDelay = 0;
  thread->fLongDelay = 70;
  thread->DoSleep(true, 0);
  EXPECT_EQ(KrnNow(), start);
  EXPECT_EQ(thread->dtCheck(), start);
  thread->DoSleep(false, 250);
  EXPECT_EQ(MilliSecondsBetween(start, KrnNow()), 250);
  thread->DoSleep(false, 0);
  EXPECT_EQ(MilliSecondsBetween(start, KrnNow()), 320);
  EXPECT_EQ(thread->dtCheck(), KrnNow());
}

TEST_F(WorkerThreadBase, DoSleepSleepsForRealOnTheSystemClock) {
  auto thread = TThread::Create<TIdleThread>("RealSleeper");
  thread->fShortDelay = 0;
  const auto start = std::chrono::steady_clock::now();
  thread->DoSleep(true, 250);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_TRUE(thread->CheckIsAlive());
}

TEST_F(WorkerThreadBase, AliveLimitIsStrict) {
  auto thread = TThread::Create<TIdleThread>("Alive");
  KrnSetManualClock(EncodeDateTime(2026, 3, 1, 10, 0, 0, 0));
  thread->DoSleep(true, 0);
  KrnAdvanceClock(49999);
  EXPECT_TRUE(thread->IsAlive());
  KrnAdvanceClock(1);
  EXPECT_FALSE(thread->IsAlive());
}

TEST_F(WorkerThreadBase, StallOfMoreThanAMinuteIsLoggedOnceAndRearms) {
  KrnSetManualClock(EncodeDateTime(2026, 3, 1, 10, 0, 0, 0));
  auto thread = TThread::Create<TIdleThread>("Stall");
  const std::string head = "    !!!!! Поток Stall проспал больше минуты c ";
  thread->DoLogError("p1");
  KrnAdvanceClock(59000);
  thread->DoLogError("p2");
  EXPECT_EQ(Occurrences(MainLog("app"), head), 0);
  const TDateTime from = KrnNow();
  KrnAdvanceClock(61000);
  thread->DoLogError("p3");
  const std::string line = head + DateTimeToLogStr(from) + " по " + DateTimeToLogStr(KrnNow()) +
                           " в позиции: p3";
  EXPECT_EQ(Occurrences(MainLog("app"), line), 1);
  KrnAdvanceClock(1000);
  thread->DoLogError("p4");
  EXPECT_EQ(Occurrences(MainLog("app"), head), 1);
}

TEST_F(WorkerThreadBase, NamesAndThreadLogLines) {
  {
    auto thread = TThread::Create<TIdleThread>("Named");
    EXPECT_EQ(thread->FullName(), "Named" + thread->ParentCompName());
    EXPECT_THAT(testing::ThreadLog(), HasSubstr("+++++++ Поток БД : " + thread->FullName()));
  }
  EXPECT_THAT(testing::ThreadLog(), HasSubstr("------- Поток БД : Named"));
}

}  // namespace
}  // namespace qardoa::krn
