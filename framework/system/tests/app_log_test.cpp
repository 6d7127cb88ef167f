#include "framework/system/app_log.h"

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"

namespace qardoa {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

std::string MakeTempFolder() {
  char tmpl[] = "/tmp/qrd-applog-XXXXXX";
  return ::mkdtemp(tmpl);
}

// The registry of loggers is process-wide: every facade of this program logs into one folder.
std::string& LogFolderSlot() {
  static std::string folder;
  return folder;
}

const std::string& LogFolder() {
  if (LogFolderSlot().empty()) LogFolderSlot() = MakeTempFolder();
  return LogFolderSlot();
}

class LogFolderCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!LogFolderSlot().empty()) DeleteTree(LogFolderSlot(), true);
  }
};

const auto* const Cleanup = ::testing::AddGlobalTestEnvironment(new LogFolderCleanup);

using test::ReadFile;

// Today's file of a logger titled Title (the facade puts each day into a dated folder).
std::string LogText(const std::string& Folder, const std::string& Title) {
  const std::string day = FormatDT("yyyymmdd", Now());
  return ReadFile(Folder + "/" + day + "/" + Title + "_" + day + ".log");
}

class AppLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fLog.Init(LogFolder());
    TLog::SetLevel(llRelease);
  }
  void TearDown() override {
    SetFatalErrorSink(nullptr);  // the sink points at this test's facade
    TLog::SetLevel(llRelease);
    TLog::Mute("*", LoggerMuteOff);
  }
  // A text no other test writes.
  std::string Unique(const std::string& Text) {
    return Text + " #" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  TLog fLog{"", EncodeDateTime(2026, 3, 5, 14, 5, 9, 0)};
};

TEST(AppLogBeforeInitTest, WritesNothingAndSendsErrorsToTheFatalReport) {
  const std::string crashDir = MakeTempFolder();
  SetLogDir(crashDir);
  TLog log("", Now());
  log.Info("quiet");
  EXPECT_EQ(log.Info("x=%d", {1}), "");
  log.Attn("quiet");
  log.Warn("quiet");
  log.Cfg(ldaRead, llRelease, "/etc/x/F", "K", "V", "S");
  EXPECT_EQ(log.New("topic"), nullptr);

  log.Err("lost before init", "Module.Start");  // reported, and the program goes on
  DIR* dir = ::opendir(crashDir.c_str());
  ASSERT_NE(dir, nullptr);
  std::string report;
  while (const dirent* entry = ::readdir(dir))
    if (std::string(entry->d_name).rfind("!FATAL!", 0) == 0)
      report = ReadFile(crashDir + "/" + entry->d_name);
  ::closedir(dir);
  EXPECT_THAT(report, HasSubstr("Module.Start\nException\nlost before init\n"));
  SetLogDir("");
  DeleteTree(crashDir, true);
}

TEST_F(AppLogTest, LevelledLinesCarryTheirPrefixesAndObeyTheLevel) {
  EXPECT_EQ(fLog.Info(Unique("50%"), {}), Unique("50%"));
  fLog.Attn(Unique("attention"));
  fLog.Warn(Unique("warning"));
  EXPECT_EQ(fLog.Info("%d%% done", {50}, llRelease), "50% done");
  EXPECT_EQ(fLog.Info(Unique("debug line"), {}, llDebug), "");
  TLog::SetLevel(llDebug);
  fLog.Info(Unique("debug now"), llDebug);
  fLog.Info(Unique("bad format %d"), {"text"});  // kept as it is, nothing raised
  const std::string app = LogText(LogFolder(), "app");
  EXPECT_THAT(app, HasSubstr(" " + Unique("50%") + "\n"));
  EXPECT_THAT(app, HasSubstr(" [*] " + Unique("attention") + "\n"));
  EXPECT_THAT(app, HasSubstr(" [!] " + Unique("warning") + "\n"));
  EXPECT_THAT(app, HasSubstr(" 50% done\n"));
  EXPECT_THAT(app, Not(HasSubstr(Unique("debug line"))));
  EXPECT_THAT(app, HasSubstr(" " + Unique("debug now") + "\n"));
  EXPECT_THAT(app, HasSubstr(Unique("bad format %d")));
}

TEST_F(AppLogTest, ErrorLinesGoToTheErrorLogAtEveryLevel) {
  const Exception error("disk gone");
  fLog.Err(Unique("plain"));
  fLog.Err(Unique("text"), "TWorker.Run");
  fLog.Err(&error, Unique("TWorker.Run"));
  fLog.Err(&error, "TWorker", Unique("Run"));
  fLog.Err(nullptr, Unique("Nil"));
  const std::string err = LogText(LogFolder(), "err");
  EXPECT_THAT(err, HasSubstr(" " + Unique("plain") + "\n"));
  EXPECT_THAT(err, HasSubstr(" TWorker.Run " + Unique("text") + "\n"));
  EXPECT_THAT(err, HasSubstr(" Exception on " + Unique("TWorker.Run") + ": disk gone\n"));
  EXPECT_THAT(err, HasSubstr(" Exception on TWorker." + Unique("Run") + ": disk gone\n"));
  EXPECT_THAT(err, HasSubstr(" <nil> on " + Unique("Nil") + ": <nil>\n"));
}

TEST_F(AppLogTest, FatalReportsReachTheErrorLog) {
  WriteFatal(Exception(Unique("fatal")), "Main.Loop", "", {}, true);
  EXPECT_THAT(LogText(LogFolder(), "err"),
              HasSubstr("!FATAL!Exception (Main.Loop): " + Unique("fatal")));
}

TEST_F(AppLogTest, ConfigurationLinesNameFileActionSectionKeyAndValue) {
  fLog.Cfg(ldaRead, llRelease, "/etc/x/F", Unique("K"), "V", "S");
  fLog.Cfg(ldaWrite, llRelease, "main.conf", Unique("DbPassword"), "secret", "DB");
  fLog.Cfg(ldaAny, llTrace, "main.conf", Unique("Hidden"), "1", "DB");
  const std::string app = LogText(LogFolder(), "app");
  EXPECT_THAT(app, HasSubstr(" F|R: [S] " + Unique("K") + "=V\n"));
  EXPECT_THAT(app, HasSubstr(" main.conf|W: [DB] " + Unique("DbPassword") + "=********\n"));
  EXPECT_THAT(app, Not(HasSubstr("secret")));
  EXPECT_THAT(app, Not(HasSubstr(Unique("Hidden"))));
}

TEST_F(AppLogTest, NamedLoggersAreSharedByTitleAndRunOnlyOnesLieInTheRunFolder) {
  const auto a = fLog.New("topic");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(fLog.New("topic"), a);
  EXPECT_EQ(a->Mute(), LoggerMuteTerm);
  const auto run = fLog.New("topic", true);
  EXPECT_NE(run, a);
  EXPECT_EQ(fLog.Run(), "!run!050326140509");
  EXPECT_EQ(run->Name(), "!run!050326140509/topic");
  EXPECT_THAT(TLog::List(","), HasSubstr("app"));
  EXPECT_THAT(TLog::List(","), HasSubstr("!run!050326140509/topic"));
}

TEST_F(AppLogTest, MuteByTitleAndForAll) {
  TLog::Mute("err", LoggerMuteFile);
  EXPECT_EQ(TLog::Mute("err"), LoggerMuteFile);
  EXPECT_EQ(TLog::Mute("app"), LoggerMuteOff);
  TLog::Mute("*", LoggerMuteFull);
  EXPECT_EQ(TLog::Mute("app"), LoggerMuteFull);
  EXPECT_EQ(TLog::Mute("err"), LoggerMuteFull);
  fLog.Info(Unique("silenced"));
  fLog.Err(Unique("silenced"));
  EXPECT_THAT(LogText(LogFolder(), "app"), Not(HasSubstr(Unique("silenced"))));
  EXPECT_THAT(LogText(LogFolder(), "err"), Not(HasSubstr(Unique("silenced"))));
  try {
    TLog::Mute("nosuch");
    FAIL() << "an unknown title was accepted";
  } catch (const ELoggerNotFoundException& E) {
    EXPECT_STREQ(E.what(), "nosuch");
    EXPECT_EQ(E.Name(), "nosuch");
  }
  EXPECT_THROW(TLog::Mute("nosuch", LoggerMuteOff), ELoggerNotFoundException);
}

TEST_F(AppLogTest, OnlyTheFirstInitCounts) {
  const std::string other = MakeTempFolder();
  fLog.Init(other);
  EXPECT_EQ(fLog.Path(), LogFolder());
  DeleteTree(other, true);
}

TEST_F(AppLogTest, FreeIsRefused) {
  try {
    fLog.Free();
  } catch (const EIllegalInvocationException& E) {
    EXPECT_STREQ(E.what(), "TLog.Free");
  }
}

TEST(AppLogLevelTest, LevelSwitchNeedsTheExactLowerCaseValue) {
  struct Case {
    std::vector<std::string> Args;
    TLogLevel Level;
  };
  const Case cases[] = {
      {{}, llRelease},
      {{"-loglevel:debug"}, llDebug},
      {{"-LOGLEVEL:trace"}, llTrace},
      {{"-loglevel:Trace"}, llRelease},
      {{"-logleveltrace"}, llTrace},
      {{"-loglevel::trace"}, llRelease},
      {{"/loglevel:trace"}, llRelease},
      {{"-x", "-LogLevel:debug"}, llDebug},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TLog::LevelFromArgs(c.Args), c.Level) << (c.Args.empty() ? "" : c.Args.back());
  }
  TLog::SetLevel(llTrace);
  EXPECT_EQ(TLog::Level(), "trace");
  EXPECT_TRUE(TLog::IsLevel(llDebug));
  TLog::SetLevel(llRelease);
  EXPECT_EQ(TLog::Level(), "release");
  EXPECT_FALSE(TLog::IsLevel(llDebug));
  EXPECT_EQ(TLog::IfThen(true, llTrace, llDebug), llTrace);
  EXPECT_EQ(TLog::IfThen(false, llTrace, llDebug), llDebug);
}

}  // namespace
}  // namespace qardoa
