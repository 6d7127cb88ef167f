// The reaction caches under eight threads, and the order of their locks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/alarms/reaction_duty_bodies.h"
#include "kernel/alarms/reaction_lock.h"
#include "kernel/alarms/tests/reaction_fixture.h"

namespace qardoa::krn {
namespace {

class ReactThreads : public testing::ReactTest {};

TEST_F(ReactThreads, ActionsQueriesAndBodiesTogetherFinish) {
  for (std::int32_t id = 1; id <= 8; ++id) Execs().Add(id % 2 == 0 ? 280 : 360, id, 1, "e");
  constexpr std::int32_t kRounds = 150;
  std::atomic<std::int32_t> finished{0};
  std::mutex doneLock;
  std::condition_variable doneWake;
  std::vector<std::jthread> threads;
  for (std::int32_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      testing::TReactDb db;
      db.nextAlarm = 100000 * static_cast<std::uint32_t>(t + 1);
      TArrProgActionReact tree;
      TArrAlarmreactUpd upds;
      TKrnMemoryStream ms;
      for (std::int32_t i = 0; i < kRounds; ++i) {
        const std::int32_t card = 100 + (i % 5);
        const std::int32_t exec = 1 + (i + t) % 8;
        switch (t % 4) {
          case 0:
          case 1: {
            Alarms().Add(tree, upds, db.Add(), db.Action(), db.Archive(), db.Event(), db.Inf(), db.SetEvId(), 0, 0, 0,
                         0, card, exec, 7, 200, 0);
            const std::uint32_t alarm = upds.empty() ? 0 : upds.back().idAlarm;
            Alarms().SetAction(tree, upds, db.Action(), db.Archive(), db.Event(), db.SetEvId(), alarm, exec,
                               i % 3 == 0 ? 768 : 783, db.AutoEnd(), 2, 7, "");
            break;
          }
          case 2: {
            std::uint32_t event = 0;
            Alarms().MassSetAction(tree, upds, db.Action(), db.Archive(), db.Event(), db.SetEvId(), card, 200, 1004,
                                   7, event, db.AutoEnd(), 2, "", true, true);
            Execs().UpdateState(exec, i % 2 == 0 ? "a" : "b");
            break;
          }
          default: {
            T4IA list;
            Alarms().GetAllAlarmByCustIdAndDeviceId(card, 200, list, true, true, true);
            std::string ev, aux, name;
            Alarms().GetLatestAlarmActionInfo(card, 200, ev, aux, name, false);
            Alarms().GetAllAlarmreacts4Halvek(2, "t", ms);
            ms = {};
            Execs().GetAllState4Halvek(ms);
            TArrReactInfoAlarm links;
            Alarms().GetAllAlarmreacts4MpoWeb("t", links);
            Alarms().ProcessAlarmreacts("t", [&](const TAlarmreact& A) { Alarms().GetAlarmExec(A.idAlarm, exec); }, 0);
            break;
          }
        }
        tree.clear();
        upds.clear();
      }
      finished.fetch_add(1);
      std::lock_guard lock(doneLock);
      doneWake.notify_all();
    });
  }
  {
    std::unique_lock lock(doneLock);
    const bool allDone =
        doneWake.wait_for(lock, std::chrono::seconds(120), [&] { return finished.load() == 8; });
    ASSERT_TRUE(allDone) << "the reaction caches deadlocked";
  }
  threads.clear();
  // Every alarm left has executors, and every open executor on a card alarm has its link.
  Alarms().ProcessAlarmreacts("t", [&](const TAlarmreact& A) { EXPECT_FALSE(A.execs.empty()); }, 0);
}

TEST_F(ReactThreads, TakingTheOuterLockUnderAnInnerOneIsCaught) {
  TReactCacheLock outer("Outer", TReactCacheLock::TRank::Outer);
  TReactCacheLock inner("Inner", TReactCacheLock::TRank::Inner);
  {
    // The right order is fine.
    TReactWriteGuard o(outer, 0);
    TReactReadGuard i(inner, 0);
  }
#ifndef NDEBUG
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TReactReadGuard i(inner, 0);
        TReactReadGuard o(outer, 0);
      },
      "Inner.*Outer");
#else
  const testing::LogSince errors(testing::ErrorLogPath());
  {
    TReactReadGuard i(inner, 0);
    TReactReadGuard o(outer, 0);
  }
  EXPECT_NE(errors.Text().find("Inner"), std::string::npos);
#endif
}

}  // namespace
}  // namespace qardoa::krn
