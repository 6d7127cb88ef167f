// Damaged trees and concurrent use: walks over parent links that meet a cycle end, and
// readers, nested readers and a writer finish together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kernel/objcache/index_trace.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

// Runs each job on its own thread; a job still running at the deadline means a hang, which
// ends the test binary rather than blocking the run.
void RunWithDeadline(const std::vector<std::function<void()>>& Jobs, std::chrono::seconds Deadline) {
  std::mutex lock;
  std::condition_variable finished;
  std::size_t done = 0;
  std::vector<std::thread> threads;
  for (const auto& job : Jobs) {
    threads.emplace_back([&, job] {
      job();
      const std::lock_guard guard(lock);
      ++done;
      finished.notify_all();
    });
  }
  std::unique_lock guard(lock);
  if (!finished.wait_for(guard, Deadline, [&] { return done == Jobs.size(); })) {
    std::fprintf(stderr, "object cache threads still running after the deadline\n");
    std::_Exit(3);
  }
  guard.unlock();
  for (std::thread& thread : threads) thread.join();
}

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
  std::size_t count = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++count;
  return count;
}

class WalksAndLocking : public CacheTest {};

TEST_F(WalksAndLocking, TwoNodeCycleEndsEveryWalkAndIsLoggedOnce) {
  AddAll({Node(901).Par(902).Type(157), Node(902).Par(901).Type(157).La(1), Node(903).Par(901).Type(162).La(2)});
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(cache->Get_ParentObjectByNCN(903, 152, "t"), nullptr);
    EXPECT_EQ(cache->Get_ParentIdWithSections(903, "t"), 0);
    EXPECT_EQ(cache->Get_ChildByType(901, 500, 0, "t"), nullptr);
    EXPECT_EQ(cache->Get_ChildsIdsByObjIDandType(901, 157, "t"), Tabc{});
  }
  // A walk that finds what it looks for before the cycle still answers.
  EXPECT_EQ(cache->Get_ParentObjectByNCN(903, 157, "t")->id, 901);
  EXPECT_EQ(cache->Get_ChildByType(901, 157, 0, "t")->id, 902);
  EXPECT_EQ(Occurrences(testing::ErrorLog(), "Круговая ссылка в дереве объектов!!!(Id=90"), 1u);
}

TEST_F(WalksAndLocking, NodeThatIsItsOwnParentEndsTheWalk) {
  AddAll({Node(911).Par(911).Type(157), Node(912).Par(911).Type(162)});
  EXPECT_EQ(cache->Get_ParentObjectByNCN(912, 152, "t"), nullptr);
  EXPECT_EQ(cache->Get_ParentIdWithSections(912, "t"), 0);
  EXPECT_EQ(cache->Get_ChildByType(911, 500, 0, "t"), nullptr);
}

TEST_F(WalksAndLocking, WalksStopAfterSixtyFourLevels) {
  Add(Node(2000).Type(152));
  for (std::int32_t id = 2001; id < 2070; ++id) Add(Node(id).Par(id - 1).Type(157));
  EXPECT_EQ(cache->Get_ParentObjectByNCN(2069, 152, "t"), nullptr);
  EXPECT_EQ(cache->Get_ParentObjectByNCN(2040, 152, "t")->id, 2000);
  EXPECT_EQ(cache->Get_ChildsIdsByObjIDandType(2000, 157, "t"), Tabc{});
  EXPECT_EQ(cache->Get_ChildsIdsByObjIDandType(2030, 157, "t").size(), 40u);
  EXPECT_THAT(testing::ErrorLog(), ::testing::HasSubstr("TkrnObjCh.Get_ParentObjectByNCN Ветвь дерева "
                                                        "объектов глубже 64 уровней!!!(Id=2005)"));
}

TEST_F(WalksAndLocking, ReadersRunWhileAWriterAddsAndRemoves) {
  AddAll({Node(1).Type(152), Node(2).Par(1).Type(154)});
  std::atomic<bool> writing{true};
  std::atomic<int> badCopies{0};
  const auto reader = [&] {
    auto copy = std::make_unique<TKrnConfigTreeNodeRec2>();
    while (writing.load()) {
      for (std::int32_t id = 100; id < 140; ++id) {
        if (cache->Get_ObjectById2(id, copy.get(), "reader") && (copy->id != id || copy->parID != 2)) {
          ++badCopies;
        }
        const PKrnConfigTreeNodeRec2 top = cache->Get_ParentObjectByNCN(id, 152, "reader");
        if (top != nullptr && top->id != 1) ++badCopies;
      }
      for (const std::int32_t id : cache->Get_ChildsIdsByObjID(2, true, "reader")) {
        if (id < 100 || id >= 140) ++badCopies;
      }
      // Readers come first on this lock; a pause between passes lets the writer in.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  const auto writer = [&] {
    for (int round = 0; round < 10; ++round) {
      for (std::int32_t id = 100; id < 140; ++id) cache->iAddObject(*testing::MakeRec(Node(id).Par(2).La(id)), "w");
      const SyncWriteGuard guard(cache->Store().Lock());
      for (std::int32_t id = 100; id < 140; id += 2) cache->iDelObject(id, "w");
    }
    writing = false;
  };
  RunWithDeadline({reader, reader, reader, writer}, std::chrono::seconds(120));
  EXPECT_EQ(badCopies.load(), 0);
  EXPECT_EQ(cache->Get_ChildCount(2, "t"), 20);
}

TEST_F(WalksAndLocking, NestedReadWhileAWriterWaits) {
  AddAll({Node(1).Type(152), Node(2).Par(1).Type(157).Cust(5), Node(3).Par(2).Type(162)});
  std::atomic<bool> writerStarted{false};
  std::thread writerThread;
  PKrnConfigTreeNodeRec2 found = nullptr;
  const auto inspect = [&](std::int32_t, std::int32_t) {
    // Under the read lock: a writer queues up, then this thread reads again, twice nested.
    writerThread = std::thread([&] {
      writerStarted = true;
      cache->iAddObject(*testing::MakeRec(Node(4).Par(2).Type(162)), "writer");
    });
    while (!writerStarted.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    found = cache->Get_ParentObjectByNCN(3, 152, "nested");
    return true;
  };
  RunWithDeadline({[&] { cache->Get_ObjectByCustIdAndFunc(5, inspect, "outer"); }},
                  std::chrono::seconds(60));
  writerThread.join();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id, 1);
  EXPECT_NE(cache->Get_ObjectById(4, "t"), nullptr);
}

TEST_F(WalksAndLocking, CallbackUnderTheReadLockCannotWrite) {
  AddAll({Node(1).Cust(5)});
  PKrnConfigTreeNodeRec2 added = nullptr;
  RunWithDeadline({[&] {
                    cache->Get_ObjectByCustIdAndFunc(5, [&](std::int32_t, std::int32_t) {
                      added = cache->iAddObject(*testing::MakeRec(Node(2)), "callback");
                      return true;
                    }, "outer");
                  }},
                  std::chrono::seconds(60));
  EXPECT_EQ(added, nullptr);
  EXPECT_EQ(cache->Get_ObjectById(2, "t"), nullptr);
  EXPECT_THAT(testing::ErrorLog(), ::testing::HasSubstr("Запись в кэш объектов во время чтения отклонена (Id=2)"));
  EXPECT_NE(cache->iAddObject(*testing::MakeRec(Node(2)), "after"), nullptr);
}

TEST_F(WalksAndLocking, FailingCallbackIsLoggedAndLetsGoOfTheLock) {
  AddAll({Node(1).Cust(5), Node(2).Par(1)});
  const auto failing = [](std::int32_t, std::int32_t) -> bool { throw std::runtime_error("callback broke"); };
  EXPECT_EQ(cache->Get_ObjectByCustIdAndFunc(5, failing, "t"), nullptr);
  EXPECT_EQ(cache->Get_ChildsByFunction(1, failing, true, "t"), Tabc{});
  EXPECT_EQ(cache->Get_ParentIdWithTypeSubtypeById(2, failing, false, "t"), -1);
  const std::string log = testing::ErrorLog();
  EXPECT_THAT(log, ::testing::HasSubstr("TkrnObjCh.Get_ObjectByCustIdAndFunc callback broke"));
  EXPECT_THAT(log, ::testing::HasSubstr("TkrnObjCh.Get_ChildsByFunction callback broke"));
  EXPECT_THAT(log, ::testing::HasSubstr("TkrnObjCh.Get_ParentIdWithTypeSubtypeById callback broke"));
  EXPECT_FALSE(TObjReadGuard::ThreadReads());
  RunWithDeadline({[&] { EXPECT_NE(cache->iAddObject(*testing::MakeRec(Node(3)), "after"), nullptr); }},
                  std::chrono::seconds(60));
}

TEST_F(WalksAndLocking, IndexTraceLinesWhenSwitchedOn) {
  Add(Node(7));
  auto copy = std::make_unique<TKrnConfigTreeNodeRec2>();
  KrnObjIdxTrace = true;
  cache->Get_ObjectById2(7, copy.get(), "TraceThread");
  cache->Get_ObjectByLUID(3, "TraceThread");
  KrnObjIdxTrace = false;
  cache->Get_ObjectById2(7, copy.get(), "QuietThread");
  std::string trace;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::TestLogFolder())) {
    if (entry.path().filename().string().starts_with("ObjIdxSynchro")) trace += test::ReadFile(entry.path());
  }
  EXPECT_THAT(trace, ::testing::HasSubstr("TraceThread:Get_ObjectById2 ---> Id=7"));
  EXPECT_THAT(trace, ::testing::HasSubstr("TraceThread:Get_ObjectById2 <--- Id=7"));
  EXPECT_THAT(trace, ::testing::HasSubstr("TraceThread:Get_ObjectByLUID ---> LUID=3"));
  EXPECT_THAT(trace, ::testing::Not(::testing::HasSubstr("QuietThread")));
  EXPECT_LT(trace.find("Get_ObjectById2 --->"), trace.find("Get_ObjectById2 <---"));
}

}  // namespace
}  // namespace qardoa::krn
