#include "framework/log/logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"
#include "framework/text/regex.h"

namespace qardoa {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string Bom = "\xEF\xBB\xBF";
const std::string Separator = "\n" + std::string(80, '=') + "\n";

using test::TempFolder;

using test::ReadFile;

void WriteFile(const std::string& Path, const std::string& Content) {
  std::ofstream(Path, std::ios::binary) << Content;
}

bool Exists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& Path) {
  struct stat st {};
  ::stat(Path.c_str(), &st);
  return st.st_mode & 07777;
}

// 5 March 2026, 14:05:09.042 unless moved.
struct FixedClock {
  TDateTime Value = EncodeDateTime(2026, 3, 5, 14, 5, 9, 42);
  TLoggerClock Get() {
    return [this] { return Value; };
  }
};

class LoggerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TLogger::SetOutput(nullptr);
    TLogger::SetHeader(nullptr);
    ApplyLoggerSwitches({});
  }
  TempFolder fDir;
  FixedClock fClock;
};

TEST_F(LoggerTest, WritesDailyFileWithBomAndStampedLines) {
  TLogger log("term", fDir.Path());
  log.SetClock(fClock.Get());
  log.Write("first line");
  log.Write("a\nb");
  const std::string file = fDir.Path() + "/term_20260305.log";
  EXPECT_EQ(ReadFile(file), Bom + "14:05:09.042 first line\n14:05:09.042 a\nb\n");
  EXPECT_EQ(ModeOf(file), 0664u);
}

// The clock moves on to the next day while a line is being written: the line goes to the
// file of the day its time stamp shows.
TEST_F(LoggerTest, LineStampedBeforeMidnightLandsInThatDaysFile) {
  TLogger log("term", fDir.Path());
  const TDateTime reads[] = {EncodeDateTime(2026, 3, 5, 23, 59, 59, 999),
                             EncodeDateTime(2026, 3, 6, 0, 0, 0, 0)};
  std::size_t next = 0;
  log.SetClock([&] { return reads[std::min<std::size_t>(next++, 1)]; });
  log.Write("last of the day");
  EXPECT_EQ(ReadFile(fDir.Path() + "/term_20260305.log"), Bom + "23:59:59.999 last of the day\n");
  EXPECT_FALSE(Exists(fDir.Path() + "/term_20260306.log"));
}

TEST_F(LoggerTest, PrependDateMakesDatedFolderNotWorldWritable) {
  TLogger log("term", fDir.Path(), true);
  log.SetClock(fClock.Get());
  log.Write("x");
  EXPECT_TRUE(Exists(fDir.Path() + "/20260305/term_20260305.log"));
  EXPECT_EQ(ModeOf(fDir.Path() + "/20260305"), 0775u);
  EXPECT_EQ(ModeOf(fDir.Path()), 0700u);  // the logger's own folder keeps its mode
}

TEST_F(LoggerTest, ReopeningWritesSeparatorWithoutSecondBom) {
  struct Case {
    const char* Name;
    bool Create;
    std::string Before;
    std::string After;
  };
  const std::string line = "14:05:09.042 new\n";
  const Case cases[] = {
      {"with content", true, Bom + "14:00:00.000 old\n",
       Bom + "14:00:00.000 old\n" + Separator + line},
      {"empty file", true, "", Bom + Separator + line},
      {"new file", false, "", Bom + line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    const std::string file = dir.Path() + "/app_20260305.log";
    if (c.Create) WriteFile(file, c.Before);
    TLogger log("app", dir.Path());
    log.SetClock(fClock.Get());
    log.Write("new");
    EXPECT_EQ(ReadFile(file), c.After);
  }
}

TEST_F(LoggerTest, HeaderFollowsSeparatorAndGetsPartNumber) {
  std::vector<std::int32_t> parts;
  TLogger::SetHeader([&](std::int32_t Part, TLogWriter& Writer) {
    parts.push_back(Part);
    Writer.WriteLine("/* header */");
  });
  const std::string file = fDir.Path() + "/app_20260305.log";
  WriteFile(file, "old\n");
  TLogger log("app", fDir.Path());
  log.SetClock(fClock.Get());
  log.Write("new");
  EXPECT_EQ(ReadFile(file), "old\n" + Separator + "/* header */\n14:05:09.042 new\n");
  EXPECT_THAT(parts, ElementsAre(0));
}

TEST_F(LoggerTest, FailingHeaderSkipsThePart) {
  TLogger::SetHeader([](std::int32_t Part, TLogWriter&) {
    if (Part == 0) throw Exception("no header");
  });
  TLogger log("app", fDir.Path());
  log.SetClock(fClock.Get());
  log.Write("line");
  EXPECT_EQ(ReadFile(fDir.Path() + "/app_20260305~00001.log"), Bom + "14:05:09.042 line\n");
}

TEST_F(LoggerTest, RollsOverIntoNumberedPartsPastTheSizeLimit) {
  ApplyLoggerSwitches({"-loggersize:1000"});
  TLogger log("app", fDir.Path());
  log.SetClock(fClock.Get());
  const std::string text(300 - 14, 'x');  // 300 bytes with stamp and line end
  for (int i = 0; i < 5; ++i) log.Write(text);
  const std::string part0 = ReadFile(fDir.Path() + "/app_20260305.log");
  EXPECT_EQ(part0.size(), 3u + 4 * 300);
  EXPECT_EQ(ReadFile(fDir.Path() + "/app_20260305~00001.log").size(), 3u + 300);
}

TEST_F(LoggerTest, RestartSameDayContinuesInFirstPartWithinLimit) {
  ApplyLoggerSwitches({"-loggersize:100"});
  WriteFile(fDir.Path() + "/app_20260305.log", Bom + std::string(200, 'x') + "\n");
  TLogger log("app", fDir.Path());
  log.SetClock(fClock.Get());
  log.Write("next");
  // Part 0 got its separator, was over the limit, and the line went to part 1.
  EXPECT_THAT(ReadFile(fDir.Path() + "/app_20260305.log"), HasSubstr(Separator));
  EXPECT_EQ(ReadFile(fDir.Path() + "/app_20260305~00001.log"), Bom + "14:05:09.042 next\n");
}

TEST_F(LoggerTest, MidnightStartsPartZeroOfTheNewDay) {
  ApplyLoggerSwitches({"-loggersize:10"});
  TLogger log("app", fDir.Path());
  log.SetClock(fClock.Get());
  for (int i = 0; i < 8; ++i) log.Write("line of the old day");
  EXPECT_TRUE(Exists(fDir.Path() + "/app_20260305~00007.log"));
  fClock.Value = EncodeDateTime(2026, 3, 6, 0, 0, 0, 5);
  log.Write("new day");
  EXPECT_EQ(ReadFile(fDir.Path() + "/app_20260306.log"), Bom + "00:00:00.005 new day\n");
  EXPECT_FALSE(Exists(fDir.Path() + "/app_20260305~00008.log"));
}

TEST_F(LoggerTest, MuteModesRouteBetweenConsoleAndFile) {
  struct Case {
    std::uint8_t Mute;
    bool Console;
    bool File;
  };
  const Case cases[] = {{LoggerMuteOff, true, true},
                        {LoggerMuteTerm, false, true},
                        {LoggerMuteFile, true, false},
                        {LoggerMuteFull, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Mute));
    TempFolder dir;
    std::vector<std::string> echoed;
    TLogger::SetOutput([&](const std::string& Alias, const std::string& Text, TLoggerChannel Ch) {
      echoed.push_back(Alias + "|" + Text + "|" + std::to_string(Ch));
    });
    TLogger log("a/x~srv", dir.Path(), false, lchCh1, c.Mute);
    log.SetClock(fClock.Get());
    log.Write("text");
    EXPECT_EQ(echoed.size(), c.Console ? 1u : 0u);
    if (c.Console) {
      EXPECT_EQ(echoed[0], "SRV|text|4");
    }
    EXPECT_EQ(Exists(dir.Path() + "/a/x~srv_20260305.log"), c.File);
  }
}

TEST_F(LoggerTest, EmptyTextIsSkippedUnlessAskedButAlwaysReachesTheListener) {
  int echoes = 0;
  TLogger::SetOutput([&](const std::string&, const std::string&, TLoggerChannel) { ++echoes; });
  TLogger log("app", fDir.Path());
  log.SetClock(fClock.Get());
  log.Write("");
  EXPECT_EQ(echoes, 0);
  EXPECT_FALSE(Exists(fDir.Path() + "/app_20260305.log"));
  log.SetSkipEmtpy(false);
  log.Write("");
  EXPECT_EQ(echoes, 1);
  EXPECT_EQ(ReadFile(fDir.Path() + "/app_20260305.log"), Bom + "14:05:09.042 \n");

  struct Recorder : ILogger {
    std::vector<std::string> Texts;
    void Write(const std::string& AText) override { Texts.push_back(AText); }
  };
  auto recorder = std::make_shared<Recorder>();
  TLogger other("other", fDir.Path());
  other.SetListener(recorder);
  other.Write("");
  other.Write("x");
  EXPECT_THAT(recorder->Texts, ElementsAre("", "x"));
  EXPECT_FALSE(Exists(fDir.Path() + "/other_20260305.log"));
}

TEST_F(LoggerTest, NameIsCleanedAndAliasIsTheShortUpperName) {
  struct Case {
    const char* Name;
    const char* Clean;
    const char* Alias;
  };
  const Case cases[] = {
      {"x/term~abc", "x/term~abc", "ABC"}, {"ab~term", "ab~term", "TERM"},
      {"~x", "~x", "~X"},                  {"a\tb", "a_b", "A_B"},
      {"Dir/Mixed", "Dir/Mixed", "MIXED"},
  };
  for (const auto& c : cases) {
    TLogger log(c.Name, fDir.Path());
    EXPECT_EQ(log.Name(), c.Clean) << c.Name;
    EXPECT_EQ(log.Alias(), c.Alias) << c.Name;
  }
  TLogger tabbed("t\tb", fDir.Path());
  tabbed.SetClock(fClock.Get());
  tabbed.Write("x");
  EXPECT_TRUE(Exists(fDir.Path() + "/t_b_20260305.log"));
}

TEST_F(LoggerTest, DuplicateNameInSameFolderIsRefusedUntilTheFirstIsGone) {
  auto first = std::make_unique<TLogger>("dup", fDir.Path());
  EXPECT_THROW(TLogger("dup", fDir.Path()), EDuplicateLoggerDefinitionException);
  try {
    TLogger third("dup", fDir.Path() + "/");
    FAIL() << "a third logger with the same key was accepted";
  } catch (const EDuplicateLoggerDefinitionException& E) {
    EXPECT_EQ(std::string(E.what()), fDir.Path() + "/dup");
  }
  EXPECT_NO_THROW(TLogger("dup", fDir.Path() + "/other"));
  first.reset();
  EXPECT_NO_THROW(TLogger("dup", fDir.Path()));
}

TEST_F(LoggerTest, FormattedFormsBuildTheirTexts) {
  std::vector<std::string> lines;
  TLogger::SetOutput(
      [&](const std::string&, const std::string& Text, TLoggerChannel) { lines.push_back(Text); });
  TLogger log("forms", fDir.Path(), false, lchDefault, LoggerMuteFile);
  const Exception error("boom");
  const int object = 0;
  const TLogSender sender(&object);
  const std::string hash = Format("%.8x", sender.HashCode());
  EXPECT_EQ(log.Write("50%", {}), "50%");
  EXPECT_EQ(log.Write("%d%%", {50}), "50%");
  log.Write("Pre", "%s=%d", {"k", 7});
  log.Write(nullptr, "Run");
  log.Write(&error, "Cls", "Run");
  log.Write(sender, "Cls", "Run");
  log.Write(sender, "Cls", "Run", "msg");
  log.Write(sender, &error, "Cls", "Run");
  log.Write(std::uint64_t{42}, "Cls", "Run");
  log.Write(std::uint64_t{42}, "Cls", "Run", "msg");
  log.Write(std::uint64_t{42}, static_cast<const std::exception*>(nullptr), "Cls", "Run");
  log.Write(sender, std::uint64_t{42}, "Cls", "Run");
  log.Write(sender, std::uint64_t{42}, "Cls", "Run", "msg");
  log.Write(sender, std::uint64_t{42}, &error, "Cls", "Run");
  log.Write(std::vector<std::string>{"a", "b"}, "> ");
  EXPECT_THAT(lines, ElementsAre("50%", "50%", "Pre: k=7", "<nil> on Run: <nil>",
                                 "Exception on Cls.Run: boom", "[0x" + hash + "] Cls.Run",
                                 "[0x" + hash + "] Cls.Run: msg",
                                 "[0x" + hash + "] Exception (Exception) on Cls.Run: boom",
                                 "[0000000042] Cls.Run", "[0000000042] Cls.Run: msg",
                                 "[0000000042] Exception (<nil>) on Cls.Run: <nil>",
                                 "[0x" + hash + ":0000000042] Cls.Run",
                                 "[0x" + hash + ":0000000042] Cls.Run: msg",
                                 "[0x" + hash +
                                     ":0000000042] Exception (Exception) on Cls.Run: boom",
                                 "> a", "> b"));
}

TEST_F(LoggerTest, WriteIfEvaluatesTextsOnlyWhenTheConditionHolds) {
  std::vector<std::string> lines;
  TLogger::SetOutput(
      [&](const std::string&, const std::string& Text, TLoggerChannel) { lines.push_back(Text); });
  TLogger log("cond", fDir.Path(), false, lchDefault, LoggerMuteFile);
  int evaluated = 0;
  const auto text = [&] {
    ++evaluated;
    return std::string("made");
  };
  log.WriteIf([] { return false; }, text);
  log.WriteIf([] { return false; }, std::uint64_t{1}, "C", "M", text);
  EXPECT_EQ(evaluated, 0);
  log.WriteIf([] { return true; }, text);
  log.WriteIf([] { return true; }, std::uint64_t{1}, "C", "M", text);
  log.WriteIf([] { return true; }, "%d", {5});
  EXPECT_EQ(evaluated, 2);
  EXPECT_THAT(lines, ElementsAre("made", "[0000000001] C.M: made", "5"));
}

TEST_F(LoggerTest, ConcurrentWritersNeverMixLinesAcrossParts) {
  ApplyLoggerSwitches({"-loggersize:20000", "-loggerbuffer:16"});
  TLogger log("busy", fDir.Path());
  log.SetClock(fClock.Get());
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&log, t] {
      for (int i = 0; i < 250; ++i) log.Write(Format("writer %d line %.3d of a longer text", t, i));
    });
  for (auto& w : writers) w.join();
  std::string all;
  for (int part = 0; Exists(log.FileName(20260305, static_cast<std::uint16_t>(part))); ++part) {
    const std::string text = ReadFile(log.FileName(20260305, static_cast<std::uint16_t>(part)));
    ASSERT_EQ(text.substr(0, 3), Bom);
    all += text.substr(3);
  }
  std::istringstream lines(all);
  int count = 0;
  const TRegex shape(R"(^14:05:09\.042 writer [0-3] line \d{3} of a longer text$)");
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_TRUE(shape.IsMatch(line)) << line;
  EXPECT_EQ(count, 1000);
  EXPECT_TRUE(Exists(log.FileName(20260305, 1)));
}

TEST(LoggerSwitchesTest, SizeAndBufferSwitchesAreReadInAnyCase) {
  ApplyLoggerSwitches({"-x", "-LOGGERSIZE52428800", "-loggerBuffer:256"});
  EXPECT_EQ(LoggerSizeLimit(), 52428800u);
  EXPECT_EQ(LoggerBufferSize(), 256u);
  ApplyLoggerSwitches({});
  EXPECT_EQ(LoggerSizeLimit(), LoggerDefaultSizeLimit);
  EXPECT_EQ(LoggerBufferSize(), LoggerDefaultBufferSize);
  for (const char* bad : {"-loggersize:12a", "-loggersize", "-loggerbuffer:-5",
                          "-loggersize:99999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ApplyLoggerSwitches({bad}), EConvertError);
  }
  try {
    ApplyLoggerSwitches({"-loggersize:12a"});
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "'12a' is not a valid integer value");
  }
  ApplyLoggerSwitches({});
}

// Runs this test program with extra arguments; answers its exit code and standard error.
int RunSelf(const std::string& Args, std::string& Stderr) {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  TempFolder dir;
  const std::string err = dir.Path() + "/stderr";
  const int status = std::system(
      ("'" + std::string(self, n) + "' " + Args + " --gtest_list_tests >/dev/null 2>'" + err + "'")
          .c_str());
  Stderr = ReadFile(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LoggerSwitchesTest, BadSwitchValueStopsTheProgramAtStart) {
  std::string stderrText;
  EXPECT_EQ(RunSelf("-loggersize:50MB", stderrText), 1);
  EXPECT_THAT(stderrText, HasSubstr("'50MB' is not a valid integer value"));
  EXPECT_EQ(RunSelf("-loggerbuffer:4096", stderrText), 0);
}

TEST(LoggerDeathTest, NoOpenableFileReportsPrinterFailedAndExitsWithOne) {
  TempFolder dir;
  const std::string blocker = dir.Path() + "/file";
  WriteFile(blocker, "not a folder");
  EXPECT_EXIT(
      {
        SetLogDir(dir.Path());
        TLogger log("app", blocker + "/logs");
        // The sink writes into the failing logger itself: that write is dropped, no loop.
        SetFatalErrorSink([&log](const std::string& Text) {
          log.Write(Text);
          std::fputs(Text.c_str(), stderr);
        });
        log.Write("line");
      },
      ::testing::ExitedWithCode(1), "Printer failed");
}

}  // namespace
}  // namespace qardoa
