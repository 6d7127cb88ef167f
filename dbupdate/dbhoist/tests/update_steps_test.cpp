// The update steps on real database files: creation, the trial run on a temporary copy,
// the update of a copy beside the database, the swap and the update in place. The real
// library does the work where it can run here (the embedded engine on the configured
// connection); the recording stand-in answers for remote hosts and refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <cctype>
#include <string>
#include <vector>

#include "dbupdate/dbhoist/tests/hoist_run.h"
#include "dbupdate/dbhoist/update_steps.h"
#include "dbupdate/tests/schema_database.h"

namespace qardoa::dbup::test {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& Path) {
  struct stat st {};
  EXPECT_EQ(::stat(Path.c_str(), &st), 0) << Path;
  return st.st_mode & 07777;
}

std::vector<std::string> FileNamesIn(const fs::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string DatabaseVersion(const fs::path& Path) {
  Attachment db(Path);
  return db.Scalar("select max(vernumber) from version_info").value_or("");
}

void LowerVersion(const fs::path& Path, int Version) {
  Attachment db(Path);
  db.Execute("delete from version_info where vernumber > " + std::to_string(Version));
  db.Commit();
}

// Text of Count characters from At, each passing Pass.
bool All(const std::string& Text, std::size_t At, std::size_t Count, int (*Pass)(int)) {
  if (Text.size() < At + Count) return false;
  for (std::size_t i = At; i < At + Count; ++i) {
    if (!Pass(static_cast<unsigned char>(Text[i]))) return false;
  }
  return true;
}

// Prefix followed by a random 8.3 name.
bool IsRandomName(const std::string& Text, const std::string& Prefix) {
  return Text.size() == Prefix.size() + 12 && Text.starts_with(Prefix) &&
         All(Text, Prefix.size(), 8, std::isalnum) && Text[Prefix.size() + 8] == '.' &&
         All(Text, Prefix.size() + 9, 3, std::isalnum);
}

// Prefix + "_backup" + "yyyymmdd_hhnnss".
bool IsBackupName(const std::string& Text, const std::string& Prefix) {
  const std::size_t at = Prefix.size() + 7;
  return Text.size() == at + 15 && Text.starts_with(Prefix + "_backup") &&
         All(Text, at, 8, std::isdigit) && Text[at + 8] == '_' && All(Text, at + 9, 6, std::isdigit);
}

class UpdateStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = run.Data() / "db" / "main.fdb";
    run.WriteConfig(db.string());
    record = run.Root() / "calls.txt";
  }

  THoistResult RunFake(const std::vector<std::string>& Args, const std::string& Mode = "") {
    return run.Run(Args,
                   {"QARDOA_FAKE_QRDDBUPDATE_MODE=" + Mode,
                    "QARDOA_FAKE_QRDDBUPDATE_RECORD=" + record.string()},
                   THoistRun::FakeLibraryFolder());
  }
  std::vector<std::string> Calls() const { return Lines(ReadText(record)); }
  std::vector<std::string> Local(const std::vector<std::string>& Tail) const {
    std::vector<std::string> args{"127.0.0.1", db.string(), "3050", "SYSDBA", "masterkey"};
    args.insert(args.begin(), Tail.front());
    args.insert(args.end(), Tail.begin() + 1, Tail.end());
    return args;
  }
  std::string AppLog() const { return run.LogText("app"); }

  THoistRun run;
  fs::path db;
  fs::path record;
};

TEST_F(UpdateStepsTest, MakeCreatesTheFoldersAndARealDatabase) {
  db = run.Data() / "a" / "b" / "new.fdb";
  run.WriteConfig(db.string());
  EXPECT_EQ(run.Run({"dbup.make"}).Code, 101);
  const std::string log = AppLog();
  EXPECT_NE(log.find("Cоздание директорий (" + db.parent_path().string() + ")"), std::string::npos);
  EXPECT_NE(log.find("Новая БД создана: /3050:" + db.string()), std::string::npos) << log;
  EXPECT_EQ(DatabaseVersion(db), "1203");

  EXPECT_EQ(run.Run({"dbup.make"}).Code, 110);
  EXPECT_NE(AppLog().find("Файл БД уже существует\n"), std::string::npos);
}

TEST_F(UpdateStepsTest, MakeReportsTheLibrarysRefusal) {
  EXPECT_EQ(RunFake({"dbup.make", "1190", "7.7.7"}, "false").Code, 111);
  EXPECT_NE(AppLog().find("Не удалось создать новую БД! (см. журнал qrddbupdate)"),
            std::string::npos);
  // the configured client folder goes with every call
  EXPECT_EQ(Calls(), (std::vector<std::string>{"CreateDBEx||" + db.string() +
                                               "|/opt/firebird/bin/|3050|SYSDBA|7.7.7|1190|-"}));
}

TEST_F(UpdateStepsTest, CheckoutReadsTheConfiguredDatabase) {
  THoistRun::CopyTemplateDatabase(db);
  const fs::path out = run.Root() / "version.txt";
  EXPECT_EQ(run.Run({"dbup.checkout", out.string()}).Code, 101);
  EXPECT_EQ(Lines(ReadText(out)), (std::vector<std::string>{"local", "", db.string(), "3050",
                                                           "SYSDBA", "masterkey", "1203"}));
  EXPECT_EQ(ModeOf(out), 0600u);
  EXPECT_NE(AppLog().find("Получена версия БД: 1203"), std::string::npos);
}

TEST_F(UpdateStepsTest, DryRunUpdatesATemporaryCopyWithTheFilesModeAndRemovesIt) {
  THoistRun::CopyTemplateDatabase(db);
  ::chmod(db.c_str(), 0640);
  struct TCase {
    const char* Mode;
    std::string LibraryFolder;
    int Code;
  };
  const fs::path noLibrary = run.Root() / "nolib";
  fs::create_directories(noLibrary);
  for (const TCase& c : {TCase{"", THoistRun::FakeLibraryFolder(), 101},
                         TCase{"false", THoistRun::FakeLibraryFolder(), 106},
                         TCase{"", noLibrary.string(), 100}}) {
    fs::remove(record);
    const auto result = run.Run(Local({"dbup.dry-run", "1190"}),
                                {std::string("QARDOA_FAKE_QRDDBUPDATE_MODE=") + c.Mode,
                                 "QARDOA_FAKE_QRDDBUPDATE_RECORD=" + record.string()},
                                c.LibraryFolder);
    EXPECT_EQ(result.Code, c.Code) << c.Mode << result.Output;
    EXPECT_TRUE(FilesBelow(run.Tmp()).empty()) << "the temporary copy stayed";
    if (c.Code == 100) continue;
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with("UpdateDBEx|127.0.0.1|" + run.Tmp().string())) << calls[0];
    EXPECT_TRUE(calls[0].ends_with("|3.8.3|1190|640")) << calls[0];
  }
  EXPECT_NE(AppLog().find("Восстановление прав доступа файла тестовой БД (33184)..."),
            std::string::npos);
  EXPECT_EQ(FileNamesIn(db.parent_path()), std::vector<std::string>{"main.fdb"});

  fs::remove(db);
  EXPECT_EQ(RunFake(Local({"dbup.dry-run"})).Code, 104);
}

TEST_F(UpdateStepsTest, CopyUpdateWithClientsListsThemAndCopiesNothing) {
  THoistRun::CopyTemplateDatabase(db);
  const fs::path out = run.Root() / "clients.txt";
  EXPECT_EQ(RunFake(Local({"dbup.copy-update", out.string()}), "attached").Code, 109);
  EXPECT_EQ(ReadText(out),
            "10.0.0.7/5123 (/opt/a/kernel; PID=4242) \n127.0.0.1 (/usr/bin/panel; PID=77) \n");
  EXPECT_NE(AppLog().find("Обнаружен список активных соединений БД:"), std::string::npos);
  EXPECT_EQ(FileNamesIn(db.parent_path()), std::vector<std::string>{"main.fdb"});
}

TEST_F(UpdateStepsTest, CopyUpdateLetsAFailedConnectionListEscape) {
  THoistRun::CopyTemplateDatabase(db);
  const auto result =
      RunFake(Local({"dbup.copy-update", (run.Root() / "c.fdb").string()}), "attachfail");
  EXPECT_EQ(result.Code, 1);
  EXPECT_NE(result.Output.find("Не удалось получить список активных соединений БД!"),
            std::string::npos)
      << result.Output;
  EXPECT_FALSE(fs::exists(run.Root() / "c.fdb"));
}

TEST_F(UpdateStepsTest, CopyUpdateToAGivenPathOverwritesItWithTheFilesMode) {
  THoistRun::CopyTemplateDatabase(db);
  ::chmod(db.c_str(), 0640);
  const fs::path out = run.Root() / "copy.fdb";
  { std::ofstream(out) << "old"; }
  EXPECT_EQ(RunFake(Local({"dbup.copy-update", out.string(), "1190"})).Code, 101);
  EXPECT_EQ(fs::file_size(out), fs::file_size(db));
  EXPECT_EQ(ModeOf(out), 0640u);
  EXPECT_EQ(Calls().back(), "UpdateDBEx|127.0.0.1|" + out.string() +
                                "|/opt/firebird/bin/|3050|SYSDBA|3.8.3|1190|640");
}

TEST_F(UpdateStepsTest, AMissingLibraryIsCaughtByTheStepsAndEscapesCopyUpdate) {
  THoistRun::CopyTemplateDatabase(db);
  const fs::path noLibrary = run.Root() / "nolib";
  fs::create_directories(noLibrary);
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{"dbup.checkout", (run.Root() / "v.txt").string()}, 100},
      {{"dbup.make", "127.0.0.1", (run.Root() / "n" / "new.fdb").string(), "3050", "SYSDBA",
        "pw"},
       100},
      {{"dbup.doit", "1250"}, 100},
      {Local({"dbup.copy-update", (run.Root() / "c.fdb").string()}), 1},
  };
  for (const auto& [args, code] : cases) {
    const auto result = run.Run(args, {}, noLibrary.string());
    EXPECT_EQ(result.Code, code) << args[0] << "\n" << result.Output;
  }
  const std::string errors = run.LogText("err");
  for (const char* context : {"DBUpCheckoutExecute", "DBMkNewExecute"})
    EXPECT_NE(errors.find(context), std::string::npos) << context << "\n" << errors;
  EXPECT_FALSE(fs::exists(run.Root() / "c.fdb"));
}

TEST_F(UpdateStepsTest, DoitAtTheTargetVersionSkipsTheUpdate) {
  THoistRun::CopyTemplateDatabase(db);
  EXPECT_EQ(run.Run({"dbup.doit"}).Code, 101);
  EXPECT_NE(AppLog().find("Пропуск обновления БД - обновление не требуется (1203)"),
            std::string::npos);
  EXPECT_EQ(FileNamesIn(db.parent_path()), std::vector<std::string>{"main.fdb"});
}

TEST_F(UpdateStepsTest, DoitRunsTheStepsInOrderAndSwapsTheUpdatedCopyIn) {
  THoistRun::CopyTemplateDatabase(db);
  ::chmod(db.c_str(), 0640);
  // as root the copy must take the database's owner, not the one running the tool
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(db.c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(RunFake({"dbup.doit", "1250"}).Code, 101);
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 5u) << ReadText(record);
  EXPECT_TRUE(calls[0].starts_with("VersionDBEx||" + db.string() + "|"));
  EXPECT_TRUE(calls[1].starts_with("UpdateDBEx||" + run.Tmp().string()));
  EXPECT_TRUE(calls[2].starts_with("GetAttachments||" + db.string() + "|"));
  // the copy: the database's name followed by a random 8.3 name, with the file's mode
  const std::string tail = "|/opt/firebird/bin/|3050|SYSDBA|3.8.3|1250|640";
  ASSERT_TRUE(calls[3].ends_with(tail)) << calls[3];
  EXPECT_TRUE(IsRandomName(calls[3].substr(0, calls[3].size() - tail.size()),
                           "UpdateDBEx||" + db.string()))
      << calls[3];
  EXPECT_TRUE(calls[4].starts_with("GetAttachments||" + db.string() + "|"));
  const auto names = FileNamesIn(db.parent_path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "main.fdb");
  EXPECT_TRUE(IsBackupName(names[1], "main.fdb")) << names[1];
  EXPECT_EQ(ModeOf(db), 0640u);
  if (root) {
    struct stat st {};
    ASSERT_EQ(::stat(db.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
}

TEST_F(UpdateStepsTest, DoitLeavesTheDatabaseInPlaceWhenAClientAttachedDuringTheUpdate) {
  THoistRun::CopyTemplateDatabase(db);
  EXPECT_EQ(RunFake({"dbup.doit", "1250"}, "lateattach").Code, 109);
  const auto names = FileNamesIn(db.parent_path());
  ASSERT_EQ(names.size(), 2u) << "the updated copy stays beside the untouched database";
  EXPECT_EQ(names[0], "main.fdb");
  EXPECT_TRUE(names[1].starts_with("main.fdb")) << names[1];
  EXPECT_EQ(names[1].find("_backup"), std::string::npos);
}

TEST_F(UpdateStepsTest, DoitWithAClientConnectedStopsBeforeCopying) {
  THoistRun::CopyTemplateDatabase(db);
  LowerVersion(db, 1189);
  Attachment client(db);
  EXPECT_EQ(run.Run({"dbup.doit"}).Code, 109);
  EXPECT_NE(AppLog().find("Обнаружен список активных соединений БД:"), std::string::npos);
  EXPECT_NE(AppLog().find("; PID="), std::string::npos);
  EXPECT_EQ(FileNamesIn(db.parent_path()), std::vector<std::string>{"main.fdb"});
}

TEST_F(UpdateStepsTest, DoitUpdatesARealDatabaseInPlace) {
  THoistRun::CopyTemplateDatabase(db);
  LowerVersion(db, 1189);
  const auto result = run.Run({"dbup.doit"});
  ASSERT_EQ(result.Code, 101) << result.Output;
  EXPECT_EQ(DatabaseVersion(db), "1203");
  const auto names = FileNamesIn(db.parent_path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(DatabaseVersion(db.parent_path() / names[1]), "1189") << "the backup is the old file";
  // the library's lines of the copy's update, and none of the trial run or the checks
  const std::string library = run.LogText("qrddbupdate");
  const std::string applied = "event#4 0 0 Применяем обновление (id: 1203; version: 3.8.3)...";
  const auto first = library.find(applied);
  ASSERT_NE(first, std::string::npos) << library;
  EXPECT_EQ(library.find(applied, first + 1), std::string::npos) << library;
  EXPECT_EQ(library.find(run.Tmp().string()), std::string::npos) << library;
  EXPECT_EQ(library.find("Запрос версии"), std::string::npos) << library;
  EXPECT_EQ(library.find("Запрос списка подключений"), std::string::npos) << library;
}

TEST_F(UpdateStepsTest, SwapCommitExchangesTheFilesUnderTheGivenBackupName) {
  const fs::path src = run.Root() / "src.fdb", dst = run.Root() / "dst.fdb",
                 out = run.Root() / "old.fdb";
  std::ofstream(src) << "old";
  std::ofstream(dst) << "new";
  std::ofstream(out) << "replaced";
  EXPECT_EQ(run.Run({"dbup.swap-commit", src.string(), dst.string(), out.string()}).Code, 101);
  EXPECT_EQ(ReadText(src), "new");
  EXPECT_EQ(ReadText(out), "old");
  EXPECT_FALSE(fs::exists(dst));
  EXPECT_EQ(run.Run({"dbup.swap-commit", (run.Root() / "none").string(), src.string(), "x"}).Code,
            104);
  EXPECT_EQ(run.Run({"dbup.swap-commit", src.string(), dst.string(), "x"}).Code, 105);
}

// In-process: a second renaming that fails is undone.
TEST(SwapCommitTest, AFailedSecondRenamingPutsTheDatabaseBack) {
  THoistRun run;
  const fs::path src = run.Root() / "src.fdb", dst = run.Root() / "dst.fdb";
  std::ofstream(src) << "old";
  std::ofstream(dst) << "new";
  SetDBUpRenameFunc([&](const std::string& From, const std::string& To) {
    if (From == dst.string()) {
      errno = EACCES;
      return -1;
    }
    return ::rename(From.c_str(), To.c_str());
  });
  std::string backup;
  EXPECT_EQ(DBUpSwapCommitExecute(src.string(), dst.string(), backup), 100);
  SetDBUpRenameFunc(nullptr);
  EXPECT_TRUE(IsBackupName(backup, src.string())) << backup;
  EXPECT_EQ(ReadText(src), "old");
  EXPECT_EQ(ReadText(dst), "new");
  EXPECT_FALSE(fs::exists(backup));
}

TEST(FileStepsTest, RemoteHostsAreRefusedBeforeTheFileIsTouched) {
  std::string output;
  EXPECT_EQ(DBUpMakeExecute("198.51.100.7", "/nowhere/x.fdb", "3050", "u", "p", 1203, "3.8.3"), 108);
  EXPECT_EQ(DBUpDryRunExecute("198.51.100.7", "/nowhere/x.fdb", "3050", "u", "p", 1203, "3.8.3"),
            108);
  EXPECT_EQ(DBUpCopyUpdateExecute("198.51.100.7", "/nowhere/x.fdb", "3050", "u", "p", output, 1203,
                                  "3.8.3"),
            108);
  EXPECT_EQ(DBUpCopyUpdateExecute("", "/nowhere/x.fdb", "3050", "u", "p", output, 1203, "3.8.3"),
            104);
  EXPECT_TRUE(DBUpIsLocal(""));
  EXPECT_TRUE(DBUpIsLocal("127.0.0.1"));
  char name[256] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  std::string upper = name;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(DBUpIsLocal(upper));
  EXPECT_FALSE(DBUpIsLocal("198.51.100.7"));
}

}  // namespace
}  // namespace qardoa::dbup::test
