// The tables under several threads, and the rule that one thread holds one table lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/alarms/request_table.h"
#include "kernel/alarms/tests/tables_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;

constexpr std::int32_t kThreadsEach = 4;
constexpr std::int32_t kRounds = 400;
// Readers stop after as many rounds as writers make: the locks prefer readers, so readers
// that never pause would hold writers off for long.

class TableThreads : public testing::TablesTest {};

TEST_F(TableThreads, TapeWritersAndReaders) {
  TkrnLocalEventsTable tape;
  std::atomic<bool> done{false};
  {
    std::vector<std::jthread> threads;
    for (std::int32_t w = 0; w < kThreadsEach; ++w) {
      threads.emplace_back([&, w] {
        for (std::int32_t i = 0; i < kRounds; ++i) {
          const auto id = static_cast<std::uint32_t>(1 + i * kThreadsEach + w);
          tape.AddEvent(testing::Ev(id, w + 1, i % 9 + 1));
        }
      });
    }
    for (std::int32_t r = 0; r < kThreadsEach; ++r) {
      threads.emplace_back([&, r] {
        const std::vector<std::int32_t> cards{r + 1, r + 5};
        for (std::int32_t i = 0; i < kRounds && !done.load(); ++i) {
          TEventSelection set;
          std::uint32_t last = 0;
          tape.GetLatestEvents(0, set, 1, 99, 20, last);
          tape.GetLatestEventNumber(r + 1, 10, set, 0, 0, 0, 0, 0, {}, 4);
          tape.GetEvents(false, 0, 0, TkrnLocalEventsTable::TIdxType::idxCust, &cards, nullptr, 0,
                         1, 10);
          tape.IsArmedNotLessThan(r + 1, 1);
        }
      });
    }
    for (std::int32_t w = 0; w < kThreadsEach; ++w) threads[w].join();
    done.store(true);
  }
  EXPECT_EQ(tape.EventsTapeCount(), kThreadsEach * kRounds);
  EXPECT_EQ(MaxEventId.load(), static_cast<std::uint32_t>(kThreadsEach * kRounds));
}

TEST_F(TableThreads, AlarmWritersReadersAndSnapshot) {
  TkrnLocalAlarmTable table;
  std::atomic<bool> done{false};
  std::atomic<std::int32_t> stored{0};
  {
    std::vector<std::jthread> threads;
    for (std::int32_t w = 0; w < kThreadsEach; ++w) {
      threads.emplace_back([&, w] {
        for (std::int32_t i = 0; i < kRounds; ++i) {
          const auto id = static_cast<std::uint32_t>(1 + i * kThreadsEach + w);
          table.AddAlarm(testing::Alarm(id, 1 + i % 5, w + 1, i % 7 + 1));
          if (i % 2 == 1) table.DeleteAlarmById(id - kThreadsEach);
          if (i % 3 == 0) table.UpdateAlarmAttrs(id, testing::TaggedFact(i % 4), 15);
        }
      });
    }
    for (std::int32_t r = 0; r < kThreadsEach; ++r) {
      threads.emplace_back([&, r] {
        for (std::int32_t i = 0; i < kRounds && !done.load(); ++i) {
          table.GetAlarmIdsList(r + 1, 0, 0, 0, true);
          table.GetAlarmIdByObjIdGlassIdTag(r + 1, -1, 2, true);
          std::uint32_t prc = 0;
          table.xCheckSpecAlarm(static_cast<std::uint32_t>(r + 1), prc, 0);
          std::vector<std::uint8_t> buf;
          std::int32_t size = 0;
          std::int32_t raw = 0;
          table.GetZippedAlarms(buf, size, raw);
        }
      });
    }
    threads.emplace_back([&] {
      while (!done.load()) {
        table.ToggleAlarmsWrCS(true);
        std::vector<TAlarmRec> all;
        const std::int32_t n = table.GeAllAlarms(all);
        const std::vector<std::uint8_t> packed(static_cast<std::size_t>(n) + 1, 0x5A);
        if (table.SetZippedAlarms(packed, n * 711, false)) stored.fetch_add(1);
        table.ToggleAlarmsWrCS(false);
      }
    });
    for (std::int32_t w = 0; w < kThreadsEach; ++w) threads[w].join();
    // Readers may keep the snapshot thread from the write side while writers run; once the
    // writers are done it stores the final table.
    while (stored.load() == 0) std::this_thread::yield();
    done.store(true);
  }
  EXPECT_EQ(table.AllAlarmCount(), kThreadsEach * kRounds / 2);
  const auto ids = table.IndexIds();
  for (const auto& index : ids) EXPECT_EQ(index.size(), ids[0].size());
}

TEST_F(TableThreads, RequestWritersReadersAndSnapshot) {
  TkrnLocalRequestTable table;
  std::atomic<bool> done{false};
  {
    std::vector<std::jthread> threads;
    for (std::int32_t w = 0; w < kThreadsEach; ++w) {
      threads.emplace_back([&, w] {
        for (std::int32_t i = 0; i < kRounds; ++i) {
          const std::int32_t id = 1 + i * kThreadsEach + w;
          table.AddRequest(testing::Req(id, 1 + i % 2, w + 1, i % 4 == 0 ? kReqClassAutoDrop : 0));
          if (i % 2 == 1) table.DeleteReqById(id - kThreadsEach);
        }
      });
    }
    for (std::int32_t r = 0; r < kThreadsEach; ++r) {
      threads.emplace_back([&, r] {
        for (std::int32_t i = 0; i < kRounds && !done.load(); ++i) {
          table.GetReqIdByCustId(1, r + 1, false);
          table.GetReqIdsList(0, 0, 0, r + 1, 0);
          std::vector<std::uint8_t> buf;
          std::int32_t size = 0;
          std::int32_t raw = 0;
          table.GetZippedReqs(buf, size, raw);
          const std::vector<std::uint8_t> packed(8, static_cast<std::uint8_t>(r));
          table.SetZippedReqs(packed, 789, true);
        }
      });
    }
    for (std::int32_t w = 0; w < kThreadsEach; ++w) threads[w].join();
    done.store(true);
  }
  EXPECT_EQ(table.AllReqCount(), kThreadsEach * kRounds / 2);
}

TEST_F(TableThreads, OneThreadNestsReadsAndReadsInsideItsWrite) {
  TkrnLocalAlarmTable table;
  table.ToggleAlarmsCS(true);
  table.ToggleAlarmsCS(true);
  EXPECT_FALSE(table.GetAlarmIdById(1).has_value());
  table.ToggleAlarmsCS(false);
  table.ToggleAlarmsCS(false);

  table.ToggleAlarmsWrCS(true);
  EXPECT_EQ(table.AllAlarmCount(), 0);
  std::int64_t total = 0;
  EXPECT_FALSE(table.GetMemInfo(total).empty());  // a read inside the write hold
  table.ToggleAlarmsWrCS(false);
  EXPECT_TRUE(table.AddAlarm(testing::Alarm(1, 1, 1, 1)));
}

TEST_F(TableThreads, WriteInsideOwnReadIsRefusedAndTheLockReleased) {
  TkrnLocalAlarmTable table;
  const testing::LogSince errors(testing::ErrorLogPath());
  table.ToggleAlarmsCS(true);
  EXPECT_FALSE(table.AddAlarm(testing::Alarm(1, 1, 1, 1)));
  table.ToggleAlarmsCS(false);
  EXPECT_THAT(errors.Text(), HasSubstr("TkrnLocalAlarmTable.AddAlarm AlaMREWS: write requested"));
  // Another thread can write now.
  std::jthread([&] { EXPECT_TRUE(table.AddAlarm(testing::Alarm(2, 1, 1, 1))); }).join();
  EXPECT_EQ(table.AllAlarmCount(), 1);
}

TEST_F(TableThreads, SecondTableLockOnOneThreadIsCaught) {
  TkrnLocalEventsTable tape;
  TkrnLocalRequestTable requests;
#ifndef NDEBUG
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        requests.ToggleReqCS(true);
        tape.GetEventById(1);
      },
      "ReqMREWS.*fEvMREWS");
#else
  const testing::LogSince errors(testing::ErrorLogPath());
  requests.ToggleReqCS(true);
  tape.GetEventById(1);
  requests.ToggleReqCS(false);
  EXPECT_THAT(errors.Text(), HasSubstr("ReqMREWS"));
#endif
}

}  // namespace
}  // namespace qardoa::krn
