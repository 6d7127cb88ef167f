#include "framework/app/app_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "framework/base/bundle_info.h"
#include "framework/base/root_services.h"
#include "sample_process.h"
#include "framework/testing/test_files.h"

namespace qardoa {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testing::RunSample;
using testing::TSampleFolders;
using testing::TSampleProcess;
using testing::WaitFor;

constexpr const char* SampleGuid = "{5A3F0C1E-2B7D-4E8A-9C61-0D4B7F2E9A13}";

using test::ReadFile;

bool Exists(const std::string& Path) {
  struct stat st {};
  return ::lstat(Path.c_str(), &st) == 0;
}

std::string VersionText() {
  std::int32_t major = 0, minor = 0, release = 0, build = 0;
  BundleInfo::Version(major, minor, release, build);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) + "." +
         std::to_string(build);
}

// ---- the parts, in this process ----

TEST(RunnerPartsTest, TheFirstArgumentIsAVerbOnlyAfterADash) {
  const struct {
    const char* Arg;
    bool Matched;
    const char* Name;
    const char* Value;
  } cases[] = {
      {"-startd", true, "startd", ""},    {"startd", false, "startd", ""},
      {"stopd", false, "stopd", ""},      {"-service=/opt/units/", true, "service", "/opt/units/"},
      {"-service=", true, "service", ""}, {"-telemetry:5", true, "telemetry", ""},
      {"-STRICT", true, "STRICT", ""},
  };
  for (const auto& c : cases) {
    const TRunnerVerb verb = ParseRunnerVerb(c.Arg);
    EXPECT_EQ(verb.Matched, c.Matched) << c.Arg;
    EXPECT_EQ(verb.Name, c.Name) << c.Arg;
    EXPECT_EQ(verb.Value, c.Value) << c.Arg;
  }
}

TEST(RunnerPartsTest, TelemetrySecondsAreAWholeNumberOrOff) {
  const struct {
    std::vector<std::string> Args;
    std::int32_t Seconds;
  } cases[] = {
      {{}, 0},
      {{"-telemetry"}, 0},
      {{"-telemetry:abc"}, 0},
      {{"-telemetry:1.5"}, 0},
      {{"-telemetry:-3"}, 0},
      {{"-telemetry:5"}, 5},
      {{"-TELEMETRY30"}, 30},
      {{"-x", "-Telemetry:7"}, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TelemetryInterval(c.Args), c.Seconds) << ::testing::PrintToString(c.Args);
  EXPECT_TRUE(AliveControl({"-x", "-ALIVECTRL"}));
  EXPECT_FALSE(AliveControl({"-alivectrlx"}));
}

TEST(RunnerPartsTest, TheConfigSwitchIsNotTheDatabasePathSwitch) {
  EXPECT_EQ(ConfigPathOf({"-config:/srv/q.conf"}), "/srv/q.conf");
  EXPECT_EQ(ConfigPathOf({"-CONFIG/srv/etc/"}), "/srv/etc/");
  EXPECT_EQ(ConfigPathOf({"-config_db_path:/db/x.fdb"}), EtcDir());
  EXPECT_EQ(ConfigPathOf({"-config_db_path:/db/x.fdb", "-config:/a"}), "/a");
}

TEST(RunnerPartsTest, LivenessFileNameAndTelemetryLine) {
  EXPECT_EQ(LivenessFileName("tester", EncodeDateTime(2026, 12, 16, 21, 5, 9, 0), 42),
            "tester_161226210509_42.alive");
  TMemoryFigures figures;
  figures.PhysTotal = 3221225472;
  figures.PhysFree = 1610612736;
  EXPECT_EQ(TelemetryLine(0, figures), "");
  EXPECT_EQ(TelemetryLine(1u << miiPhys, figures), "ПАМЯТЬ | физ.своб=1.5GB/3.0GB");
  figures.WorkSet = 512;
  EXPECT_EQ(TelemetryLine((1u << miiWorkSet) | (1u << miiPhys), figures),
            "ПАМЯТЬ | раб=512.0B; физ.своб=1.5GB/3.0GB");
}

TEST(RunnerPartsTest, InstanceGuidsOfTheExclusivePrograms) {
  EXPECT_EQ(InstanceGuidOf(QardoAIdKernel), "{C706CC7D-7B31-4FDF-89C1-37B5B28DA462}");
  EXPECT_EQ(InstanceGuidOf(QardoAIdReplicator), "{6E8A9931-E101-4206-8B64-8FC76764E418}");
  EXPECT_EQ(InstanceGuidOf(QardoAIdRekon), "{3C633921-D0F7-4271-8852-72B39D4A12C2}");
  EXPECT_EQ(InstanceGuidOf(QardoAIdDbhoist), "");
}

// ---- the sample program as a real process ----

class RunnerProcessTest : public ::testing::Test {
 protected:
  TSampleFolders fDirs;
};

TEST_F(RunnerProcessTest, PrintingVerbsPrintAndEndWithZero) {
  const struct {
    std::vector<std::string> Args;
    std::string Output;
  } cases[] = {
      {{"-version"}, VersionText() + "\n"},
      {{"-version", "-SILENT"}, VersionText() + "\n"},
      {{"-alias"}, "qrd_tester\n"},
      {{"-package"}, "orvex/qardoa\n"},
      {{"-info"},
       BundleInfo::CompanyName() + "\n" + BundleInfo::ProductName() + "-" +
           BundleInfo::Version(true) + "\n" + BundleInfo::BuildTimestamp() + "@" +
           BundleInfo::BuildSpec() + "\n" +
           (BundleInfo::HasReleaseNotes() ? BundleInfo::ReleaseNotes() + "\n" : "")},
  };
  for (const auto& c : cases) {
    const auto [code, output] = RunSample(fDirs, c.Args);
    EXPECT_EQ(code, 0) << c.Args[0];
    EXPECT_EQ(output, c.Output) << c.Args[0];
  }
  EXPECT_TRUE(TSampleFolders::FileNames(fDirs.Etc()).empty());  // no configuration touched
}

TEST_F(RunnerProcessTest, UnknownVerbsEndWithElevenOnlyUnderStrict) {
  const struct {
    std::vector<std::string> Args;
    std::string Output;
  } cases[] = {
      {{"-bogus", "-STRICT"}, "\x1b[1;31m\x1b[40mНе найдена команда: bogus\x1b[0m\n"},
      {{"-telemetry:5", "-STRICT"}, "\x1b[1;31m\x1b[40mНе найдена команда: telemetry\x1b[0m\n"},
      {{"-bogus", "-STRICT", "-SILENT"}, ""},
      {{"-bogus", "-STRICT", "-coff"}, "Не найдена команда: bogus\n"},
  };
  for (const auto& c : cases) {
    const auto [code, output] = RunSample(fDirs, c.Args);
    EXPECT_EQ(code, 11) << c.Args[0];
    EXPECT_EQ(output, c.Output) << c.Args[0];
  }
}

// Without STRICT an unknown verb, and stopd without its dash, leave a foreground program.
TEST_F(RunnerProcessTest, UnknownVerbsAreIgnoredWithoutStrict) {
  for (const char* first : {"-bogus", "stopd"}) {
    TSampleProcess process(fDirs, {first}, {}, true);
    ASSERT_TRUE(process.WaitOutput("sample running")) << first << process.Output();
    EXPECT_THAT(process.Output(), HasSubstr("*** Образец ***"));
    EXPECT_THAT(process.Output(), Not(HasSubstr("Остановка демона")));
    process.Send("quit\n");
    EXPECT_EQ(process.Wait(), 0) << first;
  }
}

TEST_F(RunnerProcessTest, ServiceVerbWritesTheUnitWithMode0644) {
  const std::string units = fDirs.Root() + "/units/";
  ::mkdir(units.c_str(), 0755);
  const struct {
    std::vector<std::string> Args;
    std::string Path;
    bool Printed;
  } cases[] = {
      {{"-service"}, fDirs.Cwd() + "/qardoa_sample_app.service", true},
      {{"-service=" + units}, units + "qardoa_sample_app.service", true},
      {{"-service=" + units + "my.unit"}, units + "my.unit", true},
      {{"-service=" + units + "silent.unit", "-SILENT"}, units + "silent.unit", false},
  };
  QardoApp::SetIdentity(403, "Образец", "");
  const std::string exe = fDirs.Cwd() + "/qardoa_sample_app";
  const std::string expected =
      "# " + QardoApp::Info(true) +
      "\n[Unit]\nDescription=qardoa/tester\nAfter=multi-user.target\n\n[Service]\n"
      "Type=forking\nPIDFile=" +
      fDirs.Run() + "/d/qrd_tester\nWorkingDirectory=" + fDirs.Cwd() + "\nUser=" + GetUserName() +
      "\nGroup=" + GetGroupName() + "\nExecStart=" + exe + " -startd -SILENT\nExecStop=" + exe +
      " -stopd -SILENT\nTimeoutSec=300\nRestart=on-failure\nRestartSec=60s\n\n[Install]\n"
      "Alias=qrd_tester.service\nWantedBy=multi-user.target";
  for (const auto& c : cases) {
    const auto [code, output] = RunSample(fDirs, c.Args);
    EXPECT_EQ(code, 0) << c.Path;
    EXPECT_EQ(output, c.Printed ? c.Path + "\n" : "");
    EXPECT_EQ(ReadFile(c.Path), expected);
    struct stat st {};
    ASSERT_EQ(::stat(c.Path.c_str(), &st), 0) << c.Path;
    EXPECT_EQ(st.st_mode & 07777, 0644u) << c.Path;
  }
}

TEST_F(RunnerProcessTest, ForegroundRunAnswersTheConsoleAndQuitEndsThroughTheHalt) {
  TSampleProcess process(fDirs, {}, {}, true);
  ASSERT_TRUE(process.WaitOutput("sample running")) << process.Output();
  const std::string pidFile = fDirs.Run() + "/" + SampleGuid + ".pid";
  EXPECT_EQ(ReadFile(pidFile), std::to_string(process.Pid()));
  process.Send("config ?\n");
  EXPECT_TRUE(process.WaitOutput("> config [save]\n"));
  process.Send("version\n");
  EXPECT_TRUE(process.WaitOutput("> " + BundleInfo::Version(true) + "\n"));
  process.Send("nonsense\n");
  EXPECT_TRUE(process.WaitOutput(
      "> Неизвестная команда\n> Введите \"?\" для просмотра списка доступных команд\n"));
  process.Send("?\n");
  EXPECT_TRUE(process.WaitOutput(
      "> _______\n> Для просмотра формата выполнения команды введите: \"<команда> ?\"\n"))
      << process.Output();
  process.Send("config\n");
  EXPECT_TRUE(process.WaitOutput("> - Приветствие=hello\n"));
  process.Send("quit\n");
  EXPECT_EQ(process.Wait(), 0);
  const std::string app = fDirs.LogText("tester-app");
  EXPECT_THAT(app, HasSubstr("Конфигурация:\n  [Общие]"));
  EXPECT_THAT(app, HasSubstr("Останов..."));
  EXPECT_THAT(app, Not(HasSubstr("sample stopped")));   // "quit" ends at once
  EXPECT_THAT(app, HasSubstr("/* \n * #403 tester/"));  // the log header
  EXPECT_FALSE(Exists(pidFile));
  EXPECT_THAT(process.Output(), HasSubstr("\x1b[1;35m\x1b[40m*** Образец ***\x1b[0m\n"));
}

TEST_F(RunnerProcessTest, ASecondInstanceEndsWithZeroAfterTheNotice) {
  TSampleProcess first(fDirs, {}, {}, true);
  ASSERT_TRUE(first.WaitOutput("sample running")) << first.Output();
  const auto [code, output] = RunSample(fDirs, {});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output, "\x1b[1;31m\x1b[40mПриложение уже запущено (pid: " +
                        std::to_string(first.Pid()) + ")\x1b[0m\n");
  first.Send("quit\n");
  EXPECT_EQ(first.Wait(), 0);
}

TEST_F(RunnerProcessTest, ASignalStopsAForegroundProgramInOrderWithoutColoursUnderCoff) {
  TSampleProcess process(fDirs, {"-coff", "-telemetry:1", "-alivectrl"});
  ASSERT_TRUE(process.WaitOutput("sample running")) << process.Output();
  ASSERT_TRUE(WaitFor(
      [&] { return fDirs.LogText("tester-app").find("ПАМЯТЬ | физ.своб=") != std::string::npos; }));
  std::string alive;
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& name : TSampleFolders::FileNames(fDirs.Cwd()))
      if (name.ends_with("_" + std::to_string(process.Pid()) + ".alive")) alive = name;
    return !alive.empty() && !ReadFile(fDirs.Cwd() + "/" + alive).empty();
  }));
  EXPECT_THAT(alive, MatchesRegex("tester_[0-9]{12}_[0-9]+\\.alive"));
  EXPECT_THAT(ReadFile(fDirs.Cwd() + "/" + alive),
              MatchesRegex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
  ::kill(process.Pid(), SIGTERM);
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_THAT(process.Output(), HasSubstr("*** Образец ***\n"));
  EXPECT_THAT(process.Output(), Not(HasSubstr("\x1b[")));
  const std::string app = fDirs.LogText("tester-app");
  const auto shutdown = app.find("Завершение работы...");
  const auto stopped = app.find("sample stopped");
  const auto halted = app.find("Останов...");
  ASSERT_NE(shutdown, std::string::npos);
  ASSERT_NE(stopped, std::string::npos);
  ASSERT_NE(halted, std::string::npos);
  EXPECT_LT(shutdown, stopped);
  EXPECT_LT(stopped, halted);
}

TEST_F(RunnerProcessTest, AConfigurationThatRaisesEndsWithTen) {
  const auto [code, output] = RunSample(fDirs, {}, {"QARDOA_SAMPLE_CONFIG=raise"});
  EXPECT_EQ(code, 10) << output;
  EXPECT_THAT(fDirs.LogText("tester-err"),
              HasSubstr("Exception on Config.Load: sample settings refused"));
  EXPECT_THAT(fDirs.LogText("tester-app"),
              HasSubstr("Ошибка при чтении конфигурации или применении прочитанных параметров "
                        "(см. лог ошибок)."));
  EXPECT_THAT(fDirs.LogText("tester-app"), Not(HasSubstr("sample running")));
  EXPECT_THAT(fDirs.LogText("!FATAL!"), "");
}

TEST_F(RunnerProcessTest, CfginitEndsWithTen) {
  const auto [code, output] = RunSample(fDirs, {"-cfginit"});
  EXPECT_EQ(code, 10) << output;
  EXPECT_THAT(ReadFile(fDirs.Etc() + "/qardoa.conf"), HasSubstr("Greeting=hello"));
  EXPECT_THAT(fDirs.LogText("tester-app"), HasSubstr("Инициализация параметров конфигурации..."));
}

TEST_F(RunnerProcessTest, OnRunFailuresEndWithTheirCodeAndAConsoleReport) {
  const struct {
    const char* Mode;
    int Code;
    const char* Report;
  } cases[] = {
      {"return5", 5, "!FATAL!EReturnException#5 (QardoApp.Run): sample return"},
      {"raise", 255, "!FATAL!Exception#255 (QardoApp.Run): sample failure"},
  };
  for (const auto& c : cases) {
    const auto [code, output] =
        RunSample(fDirs, {}, {std::string("QARDOA_SAMPLE_ONRUN=") + c.Mode});
    EXPECT_EQ(code, c.Code) << output;
    EXPECT_THAT(output, HasSubstr(std::string("\x1b[1;31m\x1b[40m") + c.Report));
  }
  EXPECT_EQ(fDirs.LogText("!FATAL!"), "");  // shown on the console instead
}

// A fatal report from another thread ends the program through the runner's halt: the pid
// file is released and the exit code is the report's.
TEST_F(RunnerProcessTest, AFatalReportFromAWorkerThreadEndsThroughTheHalt) {
  TSampleProcess process(fDirs, {}, {"QARDOA_SAMPLE_ONRUN=worker7"}, true);
  EXPECT_EQ(process.Wait(), 7) << process.Output();
  EXPECT_FALSE(Exists(fDirs.Run() + "/" + SampleGuid + ".pid"));
  EXPECT_THAT(fDirs.LogText("tester-err"),
              HasSubstr("!FATAL!EReturnException (SampleWorker): worker gave up"));
  EXPECT_THAT(fDirs.LogText("tester-app"), HasSubstr("Останов..."));
}

// ---- daemon mode ----

TEST_F(RunnerProcessTest, StartdWithoutDashAndWithStrictStartsADaemonThatStopdStops) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"startd"}, std::vector<std::string>{"-startd", "-STRICT"}}) {
    SCOPED_TRACE(args[0]);
    const auto [code, output] = RunSample(fDirs, args);
    EXPECT_EQ(code, 0) << output;
    ASSERT_THAT(output, ContainsRegex("Запуск демона\\.\\.\\..*Готово \\(pid: [0-9]+\\)"));
    const std::string pidText = output.substr(output.rfind("pid: ") + 5);
    const std::int32_t daemon = std::stoi(pidText);
    char target[4096] = {};
    ASSERT_GT(::readlink((fDirs.Run() + "/d/qrd_tester").c_str(), target, sizeof target - 1), 0);
    const std::string pidFile = fDirs.Run() + "/" + SampleGuid + ".pid";
    EXPECT_EQ(std::string(target), pidFile);
    EXPECT_EQ(ReadFile(pidFile), std::to_string(daemon));
    EXPECT_TRUE(WaitFor(
        [&] { return fDirs.LogText("tester-app").find("sample running") != std::string::npos; }));

    const auto [stopCode, stopOutput] = RunSample(fDirs, {"-stopd"});
    EXPECT_EQ(stopCode, 0);
    EXPECT_EQ(stopOutput,
              "\x1b[37m\x1b[40mОстановка демона...\x1b[0m"
              "\x1b[1;32m\x1b[40mГотово (pid: " +
                  std::to_string(daemon) + ")\x1b[0m\n");
    EXPECT_TRUE(WaitFor([&] { return !Exists(pidFile); }));
    EXPECT_TRUE(WaitFor(
        [&] { return fDirs.LogText("tester-app").find("Останов...") != std::string::npos; }));
    EXPECT_THAT(fDirs.LogText("tester-app"), HasSubstr("sample stopped"));
    DeleteTree(fDirs.Log(), false);
  }
  const auto [code, output] = RunSample(fDirs, {"-stopd"});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(output,
            "\x1b[37m\x1b[40mОстановка демона...\x1b[0m\x1b[1;31m\x1b[40mДемон не найден\x1b[0m\n");
}

TEST_F(RunnerProcessTest, AFailingDaemonWritesACrashFile) {
  const auto [code, output] = RunSample(fDirs, {"-startd"}, {"QARDOA_SAMPLE_ONRUN=raise"});
  EXPECT_EQ(code, 0) << output;
  std::string report;
  ASSERT_TRUE(
      WaitFor([&] { return !(report = fDirs.LogText("!FATAL!qardoa_sample_app")).empty(); }));
  EXPECT_THAT(report, HasSubstr("\nQardoApp.Run\nException\nsample failure\n\n#255\n"));
  EXPECT_TRUE(WaitFor([&] { return !Exists(fDirs.Run() + "/" + SampleGuid + ".pid"); }));
}

// ---- the one-shot form ----

TEST_F(RunnerProcessTest, InstantRunsOnceAndLogsItsReturn) {
  const auto [versionCode, version] = RunSample(fDirs, {"-Version"}, {"QARDOA_SAMPLE_INSTANT=1"});
  EXPECT_EQ(versionCode, 0);
  EXPECT_EQ(version, VersionText() + "\n");

  const auto [code, output] = RunSample(fDirs, {"-SILENT"}, {"QARDOA_SAMPLE_INSTANT=1"});
  EXPECT_EQ(code, 0) << output;
  EXPECT_EQ(output, "");
  std::string app = fDirs.LogText("tester-app");
  EXPECT_LT(app.find("sample running"), app.find("sample stopped"));
  EXPECT_LT(app.find("sample stopped"), app.find("RETURN 0"));
  ASSERT_NE(app.find("RETURN 0"), std::string::npos);

  DeleteTree(fDirs.Log(), false);
  const auto [failed, failedOutput] =
      RunSample(fDirs, {}, {"QARDOA_SAMPLE_INSTANT=1", "QARDOA_SAMPLE_ONRUN=return5"});
  EXPECT_EQ(failed, 5) << failedOutput;
  EXPECT_THAT(failedOutput, HasSubstr("*** Образец ***"));
  app = fDirs.LogText("tester-app");
  EXPECT_THAT(app, HasSubstr("sample stopped"));
  EXPECT_THAT(app, HasSubstr("RETURN 5"));
}

}  // namespace
}  // namespace qardoa
