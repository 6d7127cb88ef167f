#include "kernel/globals/kernel_log_calls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/system/app_log.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The program's one log facade, writing into a private folder for this binary.
class KernelLogCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Folder = testing::TestLogFolder(); }
  void SetUp() override { KrnOutOfMemory = false; }
  void TearDown() override { TLog::SetLevel(llRelease); }

  static std::string LogText(const std::string& Title) {
    const std::string day = FormatDT("yyyymmdd", Now());
    return test::ReadFile(Folder + "/" + day + "/" + Title + "_" + day + ".log");
  }

  static inline std::string Folder;
};

TEST_F(KernelLogCalls, ErrorLineAndOutOfMemoryFlag) {
  KrnLogError("X.Y", "EOutOfMemory: Out of memory while packing");
  EXPECT_THAT(LogText("err"), HasSubstr("X.Y EOutOfMemory: Out of memory while packing"));
  EXPECT_TRUE(KrnOutOfMemory);

  KrnOutOfMemory = false;
  KrnLogError("X.Z", "out of memory, OUT OF MEMORY, Out of  memory");
  EXPECT_THAT(LogText("err"), HasSubstr("X.Z out of memory"));
  EXPECT_FALSE(KrnOutOfMemory);
}

TEST_F(KernelLogCalls, InfoLineAtEveryLevel) {
  for (const TLogLevel level : {llRelease, llDebug, llTrace}) {
    TLog::SetLevel(level);
    const std::string text = "krn info line at " + TLog::Level();
    KrnLogInfo(text);
    EXPECT_THAT(LogText("app"), HasSubstr(text));
  }
  EXPECT_THAT(LogText("app"), Not(HasSubstr("[*] krn info")));
  EXPECT_THAT(LogText("app"), Not(HasSubstr("[!] krn info")));
}

}  // namespace
}  // namespace qardoa::krn
