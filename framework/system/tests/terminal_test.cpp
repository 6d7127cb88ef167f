#include "framework/system/terminal.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"
#include "framework/text/regex.h"

namespace qardoa {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using test::TempFolder;

using test::ReadFile;

bool FileExists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0;
}

// What a run hands back, shared with the worker that may outlive the call.
struct Collected {
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<std::string> Lines;
  bool Exited = false;
  int Status = -1;

  TTerminalOutputProc Output(bool GoOn = true) {
    return [this, GoOn](const std::string& Line) {
      std::lock_guard lock(Lock);
      Lines.push_back(Line);
      return GoOn;
    };
  }
  TTerminalExitProc Exit() {
    return [this](int AStatus) {
      {
        std::lock_guard lock(Lock);
        Exited = true;
        Status = AStatus;
      }
      Changed.notify_all();
    };
  }
  bool WaitExit() {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, std::chrono::seconds(30), [this] { return Exited; });
  }
  std::vector<std::string> Got() {
    std::lock_guard lock(Lock);
    return Lines;
  }
};

class TerminalTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ApplyTerminalSwitches({});
    SetLogDir("");
  }
  TempFolder fDir;
};

TEST_F(TerminalTest, InlineRunDeliversLinesInOrder) {
  auto got = std::make_shared<Collected>();
  std::string shown;
  EXPECT_TRUE(RunTerminalCommand("printf", R"('a\n\nb')", got->Output(), 0,
                                 [&](const std::string& Line) { shown = Line; }));
  EXPECT_THAT(got->Got(), ElementsAre("a", "", "b"));
  EXPECT_EQ(shown, R"(printf 'a\n\nb')");
}

TEST_F(TerminalTest, BytesAboveAsciiArriveOneCharacterPerByte) {
  auto got = std::make_shared<Collected>();
  RunTerminalCommand("printf", R"('caf\351 \377\n')", got->Output(), 0);
  EXPECT_THAT(got->Got(), ElementsAre("caf\u00e9 \u00ff"));
}

TEST_F(TerminalTest, MissingProgramStartsTheShellWhoseComplaintIsOutput) {
  auto got = std::make_shared<Collected>();
  EXPECT_TRUE(RunTerminalCommand("/no/such/program", "-x", got->Exit(), got->Output(), 0));
  ASSERT_EQ(got->Got().size(), 1u);
  EXPECT_THAT(got->Got()[0], HasSubstr("not found"));
  EXPECT_EQ(WEXITSTATUS(got->Status), 127);
}

TEST_F(TerminalTest, FalseAnswerStopsDeliveryAndTheProgramIsStillAwaited) {
  auto got = std::make_shared<Collected>();
  // The program may write into the closed pipe; it ignores SIGPIPE so its status stays its own.
  EXPECT_TRUE(RunTerminalCommand("sh", R"(-c 'trap "" PIPE; echo 1; echo 2; exit 3')", got->Exit(),
                                 got->Output(false), 0));
  EXPECT_THAT(got->Got(), ElementsAre("1"));
  EXPECT_TRUE(got->Exited);
  EXPECT_EQ(WEXITSTATUS(got->Status), 3);
}

TEST_F(TerminalTest, CallbackErrorReachesTheCallerAsPlainException) {
  try {
    RunTerminalCommand("echo", "x", [](const std::string&) -> bool { throw Exception("bad line"); },
                       0);
    FAIL() << "the callback's error was lost";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "bad line");
    EXPECT_STREQ(E.ClassName(), "Exception");
  }
}

TEST(TerminalExceptionsTest, MessagesNameTheCommand) {
  EXPECT_STREQ(ETerminalRunException("df", "-T x", 24).what(), "[0x00000018] df -T x");
  EXPECT_STREQ(ETerminalRunException("df", "-T x", 0).what(), "df -T x");
  const ETerminalWaitException wait("cat", "f", wrAbandoned);
  EXPECT_STREQ(wait.what(), "Abandoned. cat f");
  EXPECT_EQ(wait.WaitResult(), wrAbandoned);
}

TEST_F(TerminalTest, SteadyOutputIsNotCutByTheIdleTimeout) {
  auto got = std::make_shared<Collected>();
  // Runs about 1.5 s, printing every 0.1 s, under a 1 s idle time-out.
  EXPECT_TRUE(RunTerminalCommand(
      "sh", R"(-c 'for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do echo $i; sleep 0.1; done')",
      got->Output(), 1000));
  EXPECT_EQ(got->Got().size(), 15u);
}

TEST_F(TerminalTest, SilentProgramRaisesTimeoutWithTermthrunWatching) {
  ApplyTerminalSwitches({"-TERMTHRUN"});
  const std::string fifo = fDir.Path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto got = std::make_shared<Collected>();
  try {
    RunTerminalCommand("cat", fifo, got->Exit(), got->Output(), 0);  // watched at 100 ms
    FAIL() << "no time-out";
  } catch (const ETerminalWaitException& E) {
    EXPECT_EQ(E.WaitResult(), wrTimeout);
    EXPECT_EQ(std::string(E.what()), "Timeout. cat " + fifo);
  }
  // Let the program end, and the worker with it.
  const int fd = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(got->WaitExit());
}

TEST_F(TerminalTest, DetachedRunReturnsAtOnce) {
  const std::string file = fDir.Path() + "/made";
  EXPECT_TRUE(RunTerminalCommand("touch", ShellQuote(file), nullptr, 1000));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!FileExists(file) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(FileExists(file));
}

TEST_F(TerminalTest, ShellQuoteKeepsEveryValueOneWord) {
  EXPECT_EQ(ShellQuote("abc"), "'abc'");
  EXPECT_EQ(ShellQuote("a'b"), R"('a'\''b')");
  EXPECT_EQ(ShellQuote(""), "''");
  const std::string canary = fDir.Path() + "/canary";
  const std::vector<std::string> values = {"$(touch " + canary + ")", "`touch " + canary + "`",
                                           "a; touch " + canary, "it's \"quoted\" \\ $HOME",
                                           "line\nbreak"};
  for (const std::string& value : values) {
    auto got = std::make_shared<Collected>();
    RunTerminalCommand("printf", "%s " + ShellQuote(value), got->Output(), 0);
    std::string joined;
    for (const auto& line : got->Got()) joined += (joined.empty() ? "" : "\n") + line;
    EXPECT_EQ(joined, value);
  }
  EXPECT_FALSE(FileExists(canary));
}

TEST_F(TerminalTest, TraceLogsEveryStepWithSecretsMasked) {
  SetLogDir(fDir.Path());
  ApplyTerminalSwitches({"-TermLog"});
  StartTerminalTrace();
  const std::string secret = "pa'ss";
  const TTerminalSecret guard(secret);
  const std::string args = "-user SYSDBA -password " + ShellQuote(secret);

  std::string shown;
  auto got = std::make_shared<Collected>();
  RunTerminalCommand("echo", args, got->Output(), 0, [&](const std::string& L) { shown = L; });
  EXPECT_THAT(got->Got(), ElementsAre("-user SYSDBA -password " + secret));  // the program got it
  EXPECT_EQ(shown, "echo -user SYSDBA -password '********'");

  try {
    RunTerminalCommand("echo", args,
                       [&](const std::string& Line) -> bool { throw Exception("failed: " + Line); },
                       0);
  } catch (const Exception& E) {
    EXPECT_EQ(std::string(E.what()), "failed: -user SYSDBA -password ********");
  }
  const std::string fifo = fDir.Path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto silent = std::make_shared<Collected>();
  try {
    RunTerminalCommand("sh", R"(-c 'read x < "$0"' )" + ShellQuote(fifo) + " " + args,
                       silent->Exit(), silent->Output(), 100);
    FAIL() << "no time-out";
  } catch (const ETerminalWaitException& E) {
    EXPECT_THAT(std::string(E.what()), HasSubstr("-password '********'"));
    EXPECT_THAT(std::string(E.what()), Not(HasSubstr("pa'")));
  }
  const int fd = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(silent->WaitExit());

  const std::string trace = ReadFile(
      fDir.Path() + "/" +
      Format("%s%d~term_%s.log", AppName(), GetPid(), FormatDT("yyyymmdd", Now())));
  EXPECT_THAT(trace, Not(HasSubstr("pa'ss")));
  EXPECT_THAT(trace, Not(HasSubstr(R"(pa'\''ss)")));
  for (const char* step : {":\\> echo -user SYSDBA -password '********'\n", "!start\n",
                           "handle=", "> -user SYSDBA -password ********\n", "!end\n",
                           "result=1\n"}) {
    EXPECT_TRUE(TRegex(R"(\d\d:\d\d:\d\d\.\d{3} 1\|[0-9A-F]{10} )" + std::string("\\Q") + step +
                       "\\E")
                    .IsMatch(trace))
        << step << "\n" << trace;
  }
  EXPECT_THAT(trace, HasSubstr("wait=100\n"));
  EXPECT_THAT(trace, HasSubstr("timeout\n"));
}

}  // namespace
}  // namespace qardoa
