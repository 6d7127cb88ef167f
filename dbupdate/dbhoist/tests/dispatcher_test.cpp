// The command line of the real program: command choice, argument forms, RUN lines, the
// switches that change the exit status, and the password kept out of every log.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbupdate/dbhoist/tests/hoist_run.h"

namespace qardoa::dbup::test {
namespace {

namespace fs = std::filesystem;

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { run.WriteConfig((run.Data() / "db" / "main.fdb").string()); }

  // A library that fails every call: the steps end early and fast.
  THoistResult RunFailing(const std::vector<std::string>& Args) {
    return run.Run(Args, {"QARDOA_FAKE_QRDDBUPDATE_MODE=false"}, THoistRun::FakeLibraryFolder());
  }

  THoistRun run;
};

TEST_F(DispatcherTest, WithoutCommandListsTheCommands) {
  const auto result = run.Run({});
  EXPECT_EQ(result.Code, 0);
  EXPECT_NE(result.Output.find("Доступные команды: dbup.doit, dbup.make, dbup.checkout, "
                               "dbup.dry-run, dbup.copy-update, dbup.swap-commit"),
            std::string::npos)
      << result.Output;
}

struct TExitCase {
  std::vector<std::string> Args;
  int Code;
  const char* Logged;
};

TEST_F(DispatcherTest, CommandsThatRunNothingWarnAndEndAsTheSwitchesSay) {
  const std::vector<TExitCase> cases = {
      {{"DBUP.DOIT"}, 0, "[!] Неизвестная команда: DBUP.DOIT"},
      {{"DBUP.DOIT", "-stdec"}, 0, "[!] Неизвестная команда: DBUP.DOIT"},
      {{"dbup.nothing", "-STDEC"}, 255, "[!] Неизвестная команда: dbup.nothing"},
      {{"dbup.swap-commit", "a", "b"}, 0,
       "[!] Неверные входные параметры, ожидаются: (srcfile, dstfile, output)"},
      {{"dbup.swap-commit", "a", "b", "-StDeC"}, 255,
       "[!] Неверные входные параметры, ожидаются: (srcfile, dstfile, output)"},
      {{"dbup.confget", "a", "b"}, 0, "[!] Неверные входные параметры, ожидаются: (output)"},
      {{"dbup.dry-run", "h", "p"}, 0,
       "[!] Неверные входные параметры, ожидаются: (dbhost, dbpath, dbport, dbusername, "
       "dbpassword, appver, dbver)"},
  };
  for (const auto& c : cases) {
    const auto result = run.Run(c.Args);
    EXPECT_EQ(result.Code, c.Code) << c.Args[0] << "\n" << result.Output;
    EXPECT_NE(run.LogText("app").find(c.Logged), std::string::npos) << c.Logged;
  }
  EXPECT_EQ(run.LogText("app").find("RUN "), std::string::npos);
}

TEST_F(DispatcherTest, ConfgetRunsThoughNotListed) {
  const auto result = run.Run({"dbup.confget", "-SILENT"});
  EXPECT_EQ(result.Code, 101);
  EXPECT_NE(run.LogText("app").find("RUN DBUpConfgetExecute()"), std::string::npos);
}

TEST_F(DispatcherTest, OneValueIsTheTargetVersionWithTheProgramsOwnVersion) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"dbup.doit", "1250"},
                                              std::vector<std::string>{"", "dbup.doit", "", "1250", ""}}) {
    const auto result = RunFailing(args);
    EXPECT_EQ(result.Code, 103) << result.Output;
  }
  const std::string log = run.LogText("app");
  const std::string line = "RUN DBUpDoitExecute(1250,[\"3.8.3\"])";
  const auto first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(line, first + 1), std::string::npos) << "an empty parameter shifted the values";
}

TEST_F(DispatcherTest, ATargetVersionThatIsNoNumberEndsWithOne) {
  const auto result = RunFailing({"dbup.doit", "12x"});
  EXPECT_EQ(result.Code, 1);
  const std::string log = run.LogText("app");
  EXPECT_EQ(log.find("RUN "), std::string::npos);
  EXPECT_NE(log.find("RETURN 1"), std::string::npos);
}

TEST_F(DispatcherTest, LibraryFolderAsSeparateParameterCountsAsAValue) {
  const auto apart = run.Run({"dbup.doit", "-qrddbupd_dir", THoistRun::FakeLibraryFolder()},
                             {"QARDOA_FAKE_QRDDBUPDATE_MODE=false"}, "");
  EXPECT_EQ(apart.Code, 1) << apart.Output;
  const auto joined = run.Run({"dbup.doit", "-qrddbupd_dir:" + THoistRun::FakeLibraryFolder()},
                              {"QARDOA_FAKE_QRDDBUPDATE_MODE=false"}, "");
  EXPECT_EQ(joined.Code, 103) << joined.Output;
  EXPECT_NE(run.LogText("app").find("RUN DBUpDoitExecute([1203,\"3.8.3\"])"), std::string::npos);
}

TEST_F(DispatcherTest, RemoteHostIsRefusedAndTheSwitchesTurnTheRefusalIntoSuccess) {
  const std::vector<std::string> make = {"dbup.make", "198.51.100.7", "/srv/db.fdb", "3050",
                                         "SYSDBA", "pw"};
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{}, 108}, {{"-SkipNlo"}, 101}, {{"-skipnlo", "-stdec"}, 0}, {{"-stdec"}, 108}};
  for (const auto& [switches, code] : cases) {
    auto args = make;
    args.insert(args.end(), switches.begin(), switches.end());
    EXPECT_EQ(run.Run(args).Code, code) << (switches.empty() ? "" : switches[0]);
  }
  EXPECT_NE(run.LogText("app").find("Нельзя выполнить на удаленной системе (198.51.100.7)"),
            std::string::npos);
}

TEST_F(DispatcherTest, RunLinesMaskThePasswordAndNoLogHoldsIt) {
  const std::string secret = "s3cret-Pw";
  RunFailing({"dbup.doit", "h", "/p", "3050", "u", secret});
  RunFailing({"dbup.make", "h", "/p", "3050", "u", secret, "1190", "9.9.9"});
  RunFailing({"dbup.dry-run", "h", "/p", "3050", "u", secret, "1190"});
  RunFailing({"dbup.copy-update", "h", "/p", "3050", "u", secret, "/out", "1190"});
  RunFailing({"dbup.checkout", "9.9.9", (run.Root() / "c.txt").string(), "h", "/p", "3050", "u",
              secret});
  const std::string log = run.LogText("app");
  for (const char* line :
       {"RUN DBUpDoitExecute(\"h\",\"/p\",\"3050\",\"u\",\"********\",[1203,\"3.8.3\"])",
        "RUN DBUpMakeExecute(\"h\",\"/p\",\"3050\",\"u\",\"********\",1190,\"9.9.9\")",
        "RUN DBUpDryRunExecute(\"h\",\"/p\",\"3050\",\"u\",\"********\",1190,[\"3.8.3\"])",
        "RUN DBUpCopyUpdateExecute(\"h\",\"/p\",\"3050\",\"u\",\"********\",\"/out\",1190,[\"3.8.3\"])",
        "RUN DBUpCheckoutExecute(\"h\",\"/p\",\"3050\",\"u\",\"********\",\"9.9.9\",\"" }) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  for (const auto& file : FilesBelow(run.Root() / "log"))
    EXPECT_EQ(ReadText(file).find(secret), std::string::npos) << file;
}

TEST_F(DispatcherTest, ConfgetWritesTheConfiguredConnectionForTheOwnerOnly) {
  const fs::path out = run.Root() / "conf.txt";
  const auto result = run.Run({"dbup.confget", out.string()});
  EXPECT_EQ(result.Code, 101);
  EXPECT_EQ(Lines(ReadText(out)), (std::vector<std::string>{"local", "",
                                                           (run.Data() / "db" / "main.fdb").string(),
                                                           "3050", "SYSDBA", "masterkey"}));
  EXPECT_EQ(ReadText(out).back(), '\n');
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(run.LogText("app").find("masterkey"), std::string::npos);

  const auto printed = run.Run({"dbup.confget", "-SILENT", "-coff"});
  EXPECT_EQ(printed.Output, "local\n\n" + (run.Data() / "db" / "main.fdb").string() +
                                "\n3050\nSYSDBA\nmasterkey\n");
}

TEST_F(DispatcherTest, CheckoutOnARemoteHostReadsTheVersionWithAnEmptyFirstLine) {
  const fs::path out = run.Root() / "checkout.txt";
  const auto result = run.Run({"dbup.checkout", "9.9.9", out.string(), "198.51.100.7", "/srv/db.fdb",
                               "3051", "SYSDBA", "pw"},
                              {}, THoistRun::FakeLibraryFolder());
  EXPECT_EQ(result.Code, 101) << result.Output;
  EXPECT_EQ(Lines(ReadText(out)), (std::vector<std::string>{"", "198.51.100.7", "/srv/db.fdb", "3051",
                                                           "SYSDBA", "pw", "1203"}));
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qardoa::dbup::test
