// Support of the thread tests: the log folder of this binary, reading the main and thread
// logs, waiting on a condition with a deadline, and the kernel flags put back after a test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/globals/tests/wait_until.h"

namespace qardoa::krn::testing {

inline std::string MainLog(const std::string& Title) {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(TestLogFolder() + "/" + day + "/" + Title + "_" + day + ".log");
}

inline std::string ThreadLog() { return test::ReadFile(GetDatedLogFileName("thread", "log", -1)); }

inline int Occurrences(const std::string& Text, const std::string& Part) {
  int count = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
    ++count;
  return count;
}

// Every test starts with the kernel's flags at their start values, the system clock and
// the thread log on.
class KernelThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestLogFolder();
    ResetKernelState();
    KrnLogThreadInfo = true;
  }
  void TearDown() override { ResetKernelState(); }

  static void ResetKernelState() {
    KrnStopping.store(false);
    KrnRunning.store(false);
    KrnThreadsDBAllowed.store(true);
    KrnDBLost.store(false);
    KrnDBDefragmenting.store(false);
    KrnUseConnPool.store(1);
    KrnUseSystemClock();
  }
};

}  // namespace qardoa::krn::testing
