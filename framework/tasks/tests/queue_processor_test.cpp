#include "framework/tasks/queue_processor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qardoa {
namespace {

constexpr auto kDeadline = std::chrono::seconds(10);

// What a probe queue did; items are ids, owned as unique_ptr so a leak or a double
// release shows under the sanitizer.
struct TProbe {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> processed;
  std::map<int, int> finalized;  // id -> times finalized
  std::vector<std::string> errors;
  int cycles = 0;
  int holdId = 0;  // Process waits while it handles this id
  bool inHold = false;
  int raiseId = 0;       // Process raises for this id
  int raiseFinalizeId = 0;
  bool stopRequested = false;

  bool WaitUntil(const std::function<bool()>& Condition) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, kDeadline, Condition);
  }
  void Set(const std::function<void()>& Change) {
    {
      std::lock_guard guard(lock);
      Change();
    }
    changed.notify_all();
  }
};

using TItem = std::unique_ptr<int>;

class TProbeQueue : public AQueueProcessor<TItem> {
 public:
  TProbeQueue(std::shared_ptr<TProbe> Probe, std::uint32_t Sleeptime, bool FinallyFree = false)
      : AQueueProcessor(10, Sleeptime, FinallyFree), fProbe(std::move(Probe)) {}

 protected:
  void OnError(const std::exception& E, const std::string& Method) override {
    fProbe->Set([&] { fProbe->errors.push_back(Method + ": " + E.what()); });
  }
  void OnCycle() override {
    fProbe->Set([&] { ++fProbe->cycles; });
  }
  void Process(TItem& Item) override {
    std::unique_lock guard(fProbe->lock);
    fProbe->processed.push_back(*Item);
    if (*Item == fProbe->holdId) {
      fProbe->inHold = true;
      fProbe->changed.notify_all();
      fProbe->changed.wait(guard, [&] { return fProbe->holdId != *Item; });
      fProbe->inHold = false;
    }
    fProbe->changed.notify_all();
    if (*Item == fProbe->raiseId) throw std::runtime_error("bad item");
  }
  void OnItemFinalize(TItem& Item) override {
    const int id = *Item;
    Item.reset();
    fProbe->Set([&] { ++fProbe->finalized[id]; });
    if (id == fProbe->raiseFinalizeId) throw std::runtime_error("finalize failed");
  }
  void TerminatedSet() override {
    AQueueProcessor::TerminatedSet();
    fProbe->Set([&] { fProbe->stopRequested = true; });
  }

 private:
  std::shared_ptr<TProbe> fProbe;
};

TItem Item(int Id) { return std::make_unique<int>(Id); }

std::map<int, int> Once(std::initializer_list<int> Ids) {
  std::map<int, int> result;
  for (int id : Ids) result[id] = 1;
  return result;
}

TEST(QueueProcessorTest, ItemsOfOneProducerAreProcessedInOrderAndFinalizedOnce) {
  auto probe = std::make_shared<TProbe>();
  auto queue = TThread::Create<TProbeQueue>(probe, 0);
  std::vector<int> expected;
  for (int id = 1; id <= 200; ++id) {
    ASSERT_TRUE(queue->Put(Item(id)));
    expected.push_back(id);
  }
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->finalized.size() == 200; }));
  std::lock_guard guard(probe->lock);
  EXPECT_EQ(probe->processed, expected);
  for (const auto& [id, times] : probe->finalized) EXPECT_EQ(times, 1) << id;
  EXPECT_TRUE(probe->errors.empty());
}

TEST(QueueProcessorTest, StopDropsQueuedItemsAndRefusesPutUntilProceed) {
  auto probe = std::make_shared<TProbe>();
  probe->holdId = 1;
  auto queue = TThread::Create<TProbeQueue>(probe, 0);
  ASSERT_TRUE(queue->Put(Item(1)));
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->inHold; }));
  ASSERT_TRUE(queue->Put(Item(2)));
  ASSERT_TRUE(queue->Put(Item(3)));
  queue->Stop();
  {
    std::lock_guard guard(probe->lock);
    EXPECT_EQ(probe->finalized, Once({2, 3}));
  }
  TItem refused = Item(4);
  EXPECT_FALSE(queue->Put(std::move(refused)));
  ASSERT_NE(refused, nullptr);  // still the caller's
  EXPECT_EQ(*refused, 4);
  probe->Set([&] { probe->holdId = 0; });
  queue->Proceed();
  ASSERT_TRUE(queue->Put(Item(5)));
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->finalized.count(5) == 1; }));
  std::lock_guard guard(probe->lock);
  EXPECT_EQ(probe->processed, (std::vector<int>{1, 5}));
  EXPECT_EQ(probe->finalized, Once({1, 2, 3, 5}));
}

TEST(QueueProcessorTest, AFailingItemIsReportedFinalizedAndTheNextOneFollows) {
  auto probe = std::make_shared<TProbe>();
  probe->holdId = 1;
  probe->raiseId = 1;
  auto queue = TThread::Create<TProbeQueue>(probe, 0);
  ASSERT_TRUE(queue->Put(Item(1)));
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->inHold; }));
  ASSERT_TRUE(queue->Put(Item(2)));
  probe->Set([&] { probe->holdId = 0; });
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->finalized.count(2) == 1; }));
  std::lock_guard guard(probe->lock);
  EXPECT_EQ(probe->processed, (std::vector<int>{1, 2}));
  EXPECT_EQ(probe->finalized, Once({1, 2}));
  EXPECT_EQ(probe->errors, std::vector<std::string>{"Execute: bad item"});
}

TEST(QueueProcessorTest, AFailingFinalizerIsReportedAndNoItemIsFinalizedTwice) {
  auto probe = std::make_shared<TProbe>();
  probe->holdId = 1;
  probe->raiseFinalizeId = 3;
  auto queue = TThread::Create<TProbeQueue>(probe, 0);
  ASSERT_TRUE(queue->Put(Item(1)));
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->inHold; }));
  for (int id : {2, 3, 4}) ASSERT_TRUE(queue->Put(Item(id)));
  queue->Clear();
  queue->Clear();
  probe->Set([&] { probe->holdId = 0; });
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->finalized.count(1) == 1; }));
  std::lock_guard guard(probe->lock);
  EXPECT_EQ(probe->finalized, Once({1, 2, 3, 4}));
  EXPECT_EQ(probe->errors, std::vector<std::string>{"Clear: finalize failed"});
}

TEST(QueueProcessorTest, FreeingTheQueueFinishesTheItemInProcessAndFinalizesTheRest) {
  auto probe = std::make_shared<TProbe>();
  probe->holdId = 1;
  auto queue = TThread::Create<TProbeQueue>(probe, 0);
  ASSERT_TRUE(queue->Put(Item(1)));
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->inHold; }));
  ASSERT_TRUE(queue->Put(Item(2)));
  ASSERT_TRUE(queue->Put(Item(3)));
  std::thread dropper([&] { queue.reset(); });
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->stopRequested; }));
  probe->Set([&] { probe->holdId = 0; });
  dropper.join();
  std::lock_guard guard(probe->lock);
  EXPECT_EQ(probe->processed, std::vector<int>{1});
  EXPECT_EQ(probe->finalized, Once({1, 2, 3}));
  EXPECT_TRUE(probe->errors.empty());
}

TEST(QueueProcessorTest, AnIdleQueueWakesAtEachSleeptimeAndCallsOnCycle) {
  auto probe = std::make_shared<TProbe>();
  auto queue = TThread::Create<TProbeQueue>(probe, 5);
  EXPECT_TRUE(probe->WaitUntil([&] { return probe->cycles >= 3; }));
  std::lock_guard guard(probe->lock);
  EXPECT_TRUE(probe->processed.empty());
}

TEST(QueueProcessorTest, APutWakesAQueueWithoutSleepLimit) {
  auto probe = std::make_shared<TProbe>();
  auto queue = TThread::Create<TProbeQueue>(probe, 0);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->cycles == 1; }));
  ASSERT_TRUE(queue->Put(Item(7)));
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->finalized.count(7) == 1; }));
}

TEST(QueueProcessorTest, FinallyFreeMustMatchHowTheQueueIsCreated) {
  auto probe = std::make_shared<TProbe>();
  EXPECT_THROW(TThread::Create<TProbeQueue>(probe, 0, true), EIllegalInvocationException);
  EXPECT_THROW(TThread::CreateFreeing<TProbeQueue>(probe, 0, false),
               EIllegalInvocationException);
}

}  // namespace
}  // namespace qardoa
