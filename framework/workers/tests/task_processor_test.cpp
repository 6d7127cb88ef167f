#include "framework/workers/task_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qardoa {
namespace {

constexpr auto kDeadline = std::chrono::seconds(10);

// What a probe task did, kept apart from the task because the task frees itself.
struct TProbe {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<bool> steps;            // Forced of each Task call
  std::vector<std::string> errors;    // method texts given to OnError
  std::vector<std::string> events;    // "finish", "destroy" in order
  int timeouts = 0;                   // Timeout calls so far
  bool inStep = false;
  // Gates: the task thread stops inside Task / inside the given Timeout call until
  // the test opens them.
  bool holdStep = false;
  int holdTimeoutCall = 0;
  bool inTimeoutHold = false;
  std::vector<std::uint32_t> timeoutPlan;  // answers of Timeout, the last one repeats
  bool runAtStart = false;
  bool answer = true;                 // what Task returns
  bool raiseInTask = false;
  std::function<void()> onTimeout;    // runs on the task thread inside Timeout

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
  std::vector<bool> Steps() {
    std::lock_guard guard(lock);
    return steps;
  }
};

class TProbeTask : public ATaskProcessor {
 public:
  explicit TProbeTask(std::shared_ptr<TProbe> Probe) : fProbe(std::move(Probe)) {}
  ~TProbeTask() override {
    fProbe->Set([this] { fProbe->events.push_back("destroy"); });
  }
  using ATaskProcessor::MethodText;

 protected:
  bool RunAtStart() override { return fProbe->runAtStart; }
  void OnFinish() override {
    fProbe->Set([this] { fProbe->events.push_back("finish"); });
  }
  void OnError(const std::exception&, const std::string& Method) override {
    fProbe->Set([&] { fProbe->errors.push_back(Method); });
  }
  bool Task(bool Forced) override {
    std::unique_lock guard(fProbe->lock);
    fProbe->steps.push_back(Forced);
    fProbe->inStep = true;
    fProbe->changed.notify_all();
    fProbe->changed.wait(guard, [this] { return !fProbe->holdStep; });
    fProbe->inStep = false;
    fProbe->changed.notify_all();
    if (fProbe->raiseInTask) throw std::runtime_error("step failed");
    return fProbe->answer;
  }
  std::uint32_t Timeout() override {
    std::function<void()> hook;
    std::uint32_t answer;
    {
      std::unique_lock guard(fProbe->lock);
      const int call = ++fProbe->timeouts;
      fProbe->changed.notify_all();
      if (call == fProbe->holdTimeoutCall) {
        fProbe->inTimeoutHold = true;
        fProbe->changed.notify_all();
        fProbe->changed.wait(guard, [&] { return fProbe->holdTimeoutCall != call; });
        fProbe->inTimeoutHold = false;
      }
      const auto& plan = fProbe->timeoutPlan;
      answer = plan.empty() ? INFINITE
                            : plan[std::min<std::size_t>(call - 1, plan.size() - 1)];
      hook = std::exchange(fProbe->onTimeout, nullptr);
    }
    if (hook) hook();
    return answer;
  }

 private:
  std::shared_ptr<TProbe> fProbe;
};

bool Ended(TProbe& Probe) {
  return Probe.WaitUntil([&] {
    return Probe.events == std::vector<std::string>{"finish", "destroy"};
  });
}

TEST(TaskProcessorTest, ForceWhileWaitingIsServedOnceWithForcedTrue) {
  auto probe = std::make_shared<TProbe>();
  auto* task = TThread::CreateFreeing<TProbeTask>(probe);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 1; }));
  EXPECT_TRUE(task->Force());
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 2; }));
  EXPECT_EQ(probe->Steps(), std::vector<bool>{true});
  task->Free();
  EXPECT_TRUE(Ended(*probe));
  EXPECT_EQ(probe->Steps(), std::vector<bool>{true});
}

TEST(TaskProcessorTest, ForceDuringAStepIsRefusedAndQueuesNothing) {
  auto probe = std::make_shared<TProbe>();
  probe->holdStep = true;
  auto* task = TThread::CreateFreeing<TProbeTask>(probe);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 1; }));
  ASSERT_TRUE(task->Force());
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->inStep; }));
  EXPECT_FALSE(task->Force());
  probe->Set([&] { probe->holdStep = false; });
  // Back in the wait with no limit: only a new Force starts a step.
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 2; }));
  EXPECT_TRUE(task->Force());
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 3; }));
  EXPECT_EQ(probe->Steps(), (std::vector<bool>{true, true}));
  task->Free();
  EXPECT_TRUE(Ended(*probe));
}

TEST(TaskProcessorTest, ForceRightAfterAStepBeforeTheWaitIsNotLost) {
  auto probe = std::make_shared<TProbe>();
  auto* task = TThread::CreateFreeing<TProbeTask>(probe);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 1; }));
  // The second Timeout call comes after the step ended and before the wait began.
  bool accepted = false;
  probe->Set([&] { probe->onTimeout = [&] { accepted = task->Force(); }; });
  ASSERT_TRUE(task->Force());
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->steps.size() == 2; }));
  EXPECT_TRUE(accepted);
  EXPECT_EQ(probe->Steps(), (std::vector<bool>{true, true}));
  task->Free();
  EXPECT_TRUE(Ended(*probe));
}

TEST(TaskProcessorTest, ForcesRightAfterConstructionAreServedByTheFirstStepOnce) {
  auto probe = std::make_shared<TProbe>();
  probe->holdTimeoutCall = 1;
  auto* task = TThread::CreateFreeing<TProbeTask>(probe);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->inTimeoutHold; }));
  EXPECT_TRUE(task->Force());
  EXPECT_TRUE(task->Force());
  probe->Set([&] { probe->holdTimeoutCall = 0; });
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 2; }));
  EXPECT_EQ(probe->Steps(), std::vector<bool>{true});
  task->Free();
  EXPECT_TRUE(Ended(*probe));
  EXPECT_EQ(probe->Steps(), std::vector<bool>{true});
}

TEST(TaskProcessorTest, APausedCycleConsumesTheForce) {
  auto probe = std::make_shared<TProbe>();
  probe->timeoutPlan = {INFINITE, 1};
  probe->holdTimeoutCall = 2;
  auto* task = TThread::CreateFreeing<TProbeTask>(probe);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 1; }));
  task->Pause();
  EXPECT_TRUE(task->Force());
  // The woken cycle ran without a step and is asking for the next wait.
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->inTimeoutHold; }));
  EXPECT_TRUE(probe->Steps().empty());
  task->Play();
  probe->Set([&] { probe->holdTimeoutCall = 0; });
  ASSERT_TRUE(probe->WaitUntil([&] { return !probe->steps.empty(); }));
  EXPECT_FALSE(probe->Steps().front());
  task->Free();
  EXPECT_TRUE(Ended(*probe));
}

TEST(TaskProcessorTest, FreeDuringAStepLetsItFinishAndEndsWithoutAnotherStep) {
  auto probe = std::make_shared<TProbe>();
  probe->holdStep = true;
  auto* task = TThread::CreateFreeing<TProbeTask>(probe);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 1; }));
  ASSERT_TRUE(task->Force());
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->inStep; }));
  task->Free();  // Timeout answers INFINITE: the end must not wait for it
  probe->Set([&] { probe->holdStep = false; });
  EXPECT_TRUE(Ended(*probe));
  EXPECT_EQ(probe->Steps(), std::vector<bool>{true});
}

TEST(TaskProcessorTest, FreeDuringTheWaitEndsWithoutAStepAndRunsOnFinish) {
  auto probe = std::make_shared<TProbe>();
  auto* task = TThread::CreateFreeing<TProbeTask>(probe);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 1; }));
  task->Free();
  EXPECT_TRUE(Ended(*probe));
  EXPECT_TRUE(probe->Steps().empty());
}

TEST(TaskProcessorTest, TaskAnsweringFalseEndsTheThreadAfterOnFinish) {
  auto probe = std::make_shared<TProbe>();
  probe->answer = false;
  probe->timeoutPlan = {1};
  TThread::CreateFreeing<TProbeTask>(probe);
  EXPECT_TRUE(Ended(*probe));
  EXPECT_EQ(probe->Steps(), std::vector<bool>{false});
}

TEST(TaskProcessorTest, RunAtStartStepsAtOnceAfterOneTimeoutCall) {
  auto probe = std::make_shared<TProbe>();
  probe->runAtStart = true;
  probe->holdStep = true;
  auto* task = TThread::CreateFreeing<TProbeTask>(probe);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->inStep; }));
  EXPECT_EQ(probe->timeouts, 1);
  probe->Set([&] { probe->holdStep = false; });
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 2; }));
  EXPECT_EQ(probe->Steps(), std::vector<bool>{false});
  task->Free();
  EXPECT_TRUE(Ended(*probe));
}

TEST(TaskProcessorTest, AnErrorInTaskIsReportedWithClassNameAndProcessAndTheCycleGoesOn) {
  auto probe = std::make_shared<TProbe>();
  probe->raiseInTask = true;
  auto* task = TThread::CreateFreeing<TProbeTask>(probe);
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 1; }));
  ASSERT_TRUE(task->Force());
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 2; }));
  ASSERT_TRUE(task->Force());
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 3; }));
  {
    std::lock_guard guard(probe->lock);
    EXPECT_EQ(probe->errors, (std::vector<std::string>{"TProbeTaskProcess", "TProbeTaskProcess"}));
    EXPECT_EQ(probe->steps.size(), 2u);
  }
  task->Free();
  EXPECT_TRUE(Ended(*probe));
}

namespace inner {
template <class T>
class TNamedTask : public TProbeTask {
 public:
  using TProbeTask::TProbeTask;
};
}  // namespace inner

TEST(TaskProcessorTest, MethodTextIsTheClassNameWithoutScopesFollowedByTheMethod) {
  auto probe = std::make_shared<TProbe>();
  auto named = TThread::Create<inner::TNamedTask<std::string>>(probe);
  const std::string text = named->MethodText("Execute");
  EXPECT_EQ(text.rfind("TNamedTask<", 0), 0u) << text;
  EXPECT_EQ(text.find('.'), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 8), ">Execute");
  auto plain = TThread::Create<TProbeTask>(probe);
  EXPECT_EQ(plain->MethodText("Force"), "TProbeTaskForce");
}

TEST(TaskProcessorTest, AnOwnedTaskStopsWhenItsPointerIsDropped) {
  auto probe = std::make_shared<TProbe>();
  {
    auto task = TThread::Create<TProbeTask>(probe);
    ASSERT_TRUE(probe->WaitUntil([&] { return probe->timeouts == 1; }));
  }
  std::lock_guard guard(probe->lock);
  EXPECT_EQ(probe->events, (std::vector<std::string>{"finish", "destroy"}));
  EXPECT_TRUE(probe->steps.empty());
}

}  // namespace
}  // namespace qardoa
