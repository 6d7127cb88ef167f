#include "framework/base/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/base/tests/thread_state.h"

namespace qardoa {
namespace {

using testing::ThisThreadTid;
using testing::WaitUntilSet;
using testing::WaitUntilSleeping;

TEST(TSyncMREW, ReaderTakesReadAgainWhileWriterWaits) {
  TSyncMREW sync("Test");
  sync.BeginRead();
  std::atomic<pid_t> writerTid{0};
  std::atomic<bool> writerIn{false};
  std::thread writer([&] {
    writerTid = ThisThreadTid();
    sync.BeginWrite();
    writerIn = true;
    sync.EndWrite();
  });
  while (writerTid.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(WaitUntilSleeping(writerTid.load()));

  // Would deadlock on a lock that prefers waiting writers.
  sync.BeginRead();
  EXPECT_FALSE(writerIn.load());
  sync.EndRead();
  EXPECT_FALSE(writerIn.load());
  sync.EndRead();
  writer.join();
  EXPECT_TRUE(writerIn.load());
}

TEST(TSyncMREW, SecondBeginWriteRaisesTheDeadlockError) {
  TSyncMREW sync("Test");
  sync.BeginWrite();
  try {
    sync.BeginWrite();
    FAIL() << "a second BeginWrite must raise";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), EDEADLK);
    EXPECT_NE(std::string(e.what()).find("pthread_rwlock_wrlock(Test)"), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(sync.BeginRead(), ESystemException);
  sync.EndWrite();
  // Still usable by others afterwards.
  std::thread([&] {
    SyncWriteGuard guard(sync);
  }).join();
}

TEST(TSyncMREW, WriterWaitsForReaders) {
  TSyncMREW sync("Test");
  sync.BeginRead();
  std::atomic<bool> written{false};
  std::atomic<pid_t> writerTid{0};
  std::thread writer([&] {
    writerTid = ThisThreadTid();
    SyncWriteGuard guard(sync);
    written = true;
  });
  while (writerTid.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(WaitUntilSleeping(writerTid.load()));
  EXPECT_FALSE(written.load());
  sync.EndRead();
  writer.join();
  EXPECT_TRUE(written.load());
}

TEST(TSyncSection, WriteOwnerMayReadWithoutBlocking) {
  TSyncSection sync("Test");
  sync.BeginWrite();
  sync.BeginRead();
  sync.BeginRead();
  EXPECT_EQ(sync.ReadHolds(), 2u);
  sync.EndRead();
  sync.EndRead();
  sync.EndWrite();
  EXPECT_EQ(sync.ReadHolds(), 0u);
  EXPECT_EQ(sync.WriteOwner(), 0u);
}

TEST(TSyncSection, OtherReaderWaitsForEndWrite) {
  TSyncSection sync("Test");
  sync.BeginWrite();
  std::atomic<bool> started{false};
  std::atomic<bool> read{false};
  std::thread reader([&] {
    started = true;
    SyncReadGuard guard(sync);
    read = true;
  });
  ASSERT_TRUE(WaitUntilSet(started));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(read.load());
  sync.EndWrite();
  reader.join();
  EXPECT_TRUE(read.load());
}

TEST(TSyncSection, WriterWaitsForEveryReadHold) {
  TSyncSection sync("Test");
  sync.BeginRead();
  sync.BeginRead();
  std::atomic<bool> written{false};
  std::atomic<pid_t> writerTid{0};
  std::thread writer([&] {
    writerTid = ThisThreadTid();
    SyncWriteGuard guard(sync);
    written = true;
  });
  while (writerTid.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(WaitUntilSleeping(writerTid.load()));
  sync.EndRead();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(written.load());
  sync.EndRead();
  writer.join();
  EXPECT_TRUE(written.load());
}

TEST(TSyncSection, UnbalancedEndsAreAbsorbed) {
  TSyncSection sync("Test");
  sync.EndRead();
  EXPECT_EQ(sync.ReadHolds(), 0u);
  sync.BeginWrite();
  // EndWrite clears the owner whoever calls.
  std::thread([&] { sync.EndWrite(); }).join();
  EXPECT_EQ(sync.WriteOwner(), 0u);
  sync.BeginWrite();
  sync.EndWrite();
}

TEST(TSyncSection, WriteOwnerAskingAgainRaisesInsteadOfHanging) {
  TSyncSection sync("Test");
  sync.BeginWrite();
  try {
    sync.BeginWrite();
    FAIL() << "a second BeginWrite must raise";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), EDEADLK);
  }
  EXPECT_EQ(sync.WriteOwner(), CurrentThreadSyncId());
  sync.EndWrite();
}

TEST(TSyncSection, WritersTakeTurns) {
  TSyncSection sync("Test");
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        SyncWriteGuard guard(sync);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 4000);
}

TEST(ExecThreadSafe, ExceptionReachesCallerAndReleasesTheSection) {
  EXPECT_THROW(ExecThreadSafe([] { throw std::runtime_error("boom"); }), std::runtime_error);
  auto other = std::async(std::launch::async, [] {
    bool ran = false;
    ExecThreadSafe([&] { ran = true; });
    return ran;
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

TEST(ExecThreadSafe, NestedCallsDoNotBlock) {
  int depth = 0;
  ExecThreadSafe([&] { ExecThreadSafe([&] { depth = 2; }); });
  EXPECT_EQ(depth, 2);
}

TEST(ExecThreadSafe, RunsOneRoutineAtATime) {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        ExecThreadSafe([&] {
          const int now = ++inside;
          int seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          --inside;
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(most.load(), 1);
}

}  // namespace
}  // namespace qardoa
