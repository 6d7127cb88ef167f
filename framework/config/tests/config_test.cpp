#include "framework/config/config.h"

#include <unistd.h>

#include <filesystem>

#include "framework/base/exceptions.h"
#include "framework/base/param_str_list.h"
#include "framework/config/tests/config_test_support.h"

namespace qardoa {
namespace {

using testing::CountOf;
using testing::ReadFile;
using testing::WriteFile;

// A program's settings as the programs declare them: one group, a version subsection, an
// old layout to migrate from, and a record of the hooks called.
class TTestCfg : public TCfg {
 public:
  explicit TTestCfg(std::int32_t Version) : TCfg(Version) {
    fProperties->Put(
        "arch>anf",
        TPropertiesGroupGetter([this](TPropertiesParams& P, bool&) {
          P.Put("Path", ArchPath);
          P.Put("Days", std::to_string(Days));
        }),
        TPropertiesGroupSetter([this](TPropertiesParams& P) {
          bool flag = true;
          ArchPath = P.ReadString("Path", ArchPath, flag);
          Days = P.ReadInteger("Days", Days, flag);
          return flag;
        }));
  }

  void ToStrings(TParamStrList& Params) override {
    Params.AddGroup("Архив");
    Params.AddParam("Путь", ArchPath);
  }
  void OnCommonLoaded(bool ADatabaseIsLocal, TPropertiesFile& propsfile) override {
    CommonLoaded.push_back(ADatabaseIsLocal);
    EXPECT_FALSE(propsfile.FileName().empty());
  }
  bool OnMigrate(TDeprecatedConfig& AOld) override {
    ++Migrations;
    if (AlreadyMigrated) throw EConfigAlreadyMigratedException(EncodeDate(2024, 1, 2));
    if (!AOld.Check("REPLICATOR", "Папка архивов ленты")) return false;
    ArchPath = AOld.Read("REPLICATOR", "Папка архивов ленты", ArchPath);
    Days = AOld.Read("REPLICATOR", "Дней хранения", Days);
    return true;
  }
  void OnProgramLoaded() override { ++ProgramLoaded; }
  void OnSaved() override { ++Saved; }

  std::string ArchPath = "/var/arch";
  std::int32_t Days = 30;
  bool AlreadyMigrated = false;
  std::vector<bool> CommonLoaded;
  int Migrations = 0;
  int ProgramLoaded = 0;
  int Saved = 0;
};

class ConfigTest : public testing::ConfigDir {
 protected:
  void SetUp() override {
    ConfigDir::SetUp();
    QardoApp::SetIdentity(QardoAIdReplicator, "Репликатор", "");
  }

  std::string Path() const { return dir + "/qardoa.conf"; }
  std::string Text() const { return ReadFile(Path()); }

  // A replicator-like program: every common group, settings in version 1.
  std::unique_ptr<TConfig> Make(std::vector<std::string> Args = {},
                                TConfigGroups Groups = cgDB | cgKRN | cgDBMGR,
                                std::int32_t Version = 1, const std::string& At = {}) {
    return std::make_unique<TConfig>(
        At.empty() ? dir : At, Groups,
        [this, Version] {
          auto cfg = std::make_unique<TTestCfg>(Version);
          program = cfg.get();
          return cfg;
        },
        std::move(Args));
  }

  static std::vector<std::string> Listing(TConfig& Config) {
    TParamStrList list("да", "нет");
    Config.AsStrings(list);
    return list.Lines();
  }

  static bool Has(const std::vector<std::string>& Lines, const std::string& Line) {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }

  TTestCfg* program = nullptr;
};

TEST_F(ConfigTest, PathIsSettledFromFoldersAndNames) {
  EXPECT_EQ(Make({}, 0, 1, dir)->Path(), dir + "/qardoa.conf");
  EXPECT_EQ(Make({}, 0, 1, dir + "/")->Path(), dir + "/qardoa.conf");
  // A missing folder is created; a path that names no folder is the file itself, as the
  // runner's default /etc/orvex/qardoa is before the package made that folder.
  const std::string nested = dir + "/etc/orvex/qardoa";
  auto config = Make({}, 0, 1, nested);
  EXPECT_EQ(config->Path(), nested);
  EXPECT_TRUE(std::filesystem::is_regular_file(nested));
  EXPECT_EQ(Make({}, 0, 1, nested)->Path(), nested);
}

TEST_F(ConfigTest, EmptyPathAndBareNameLandInTheWorkingFolder) {
  const std::string bare = "cfgtest-" + std::to_string(::getpid()) + ".conf";
  const std::string inWorking = CurDir() + "/" + bare;
  EXPECT_EQ(Make({}, 0, 1, bare)->Path(), inWorking);
  EXPECT_TRUE(std::filesystem::exists(inWorking));
  std::filesystem::remove(inWorking);

  const std::string standard = CurDir() + "/qardoa.conf";
  if (std::filesystem::exists(standard)) GTEST_SKIP() << "the working folder has its own " << standard;
  auto config = std::make_unique<TConfig>("", 0, TCfgFactory(), std::vector<std::string>{});
  EXPECT_EQ(config->Path(), standard);
  std::filesystem::remove(standard);
}

TEST_F(ConfigTest, FirstStartWritesTheDefaults) {
  auto config = Make();
  EXPECT_TRUE(config->Inited());
  EXPECT_EQ(config->LogLimitSize(), 1000);
  EXPECT_EQ(config->LogLimitAge(), 3);
  EXPECT_EQ(config->LogPath(), LogDir() + "/");
  EXPECT_NE(Text().find("[LOGS]\n___Timestamp="), std::string::npos);
  EXPECT_NE(Text().find("\nMaxLogsKeepSize=1000\nMaxLogsKeepTime=3\n"), std::string::npos);

  EXPECT_TRUE(config->Load(false));
  EXPECT_TRUE(config->Load(false));
  const std::string text = Text();
  for (const std::string& line :
       {"\nDB_PATH=" + DataDir() + "/db/qrdx_db.fdb\n", std::string("\nDB_SERVER=localhost\n"),
        std::string("\nDB_PORT=3050\n"), std::string("\nDB_USER=SYSDBA\n"),
        std::string("\nDB_PASSWORD=\n"), std::string("\nFIREBIRD_PATH=/opt/firebird/bin/\n"),
        std::string("\nKRN_SERVER=localhost\n"), std::string("\nKRN_PORT=6000\n"),
        std::string("\nDBMGR_SERVER=localhost\n"), std::string("\nDBMGR_PORT=10000\n"),
        std::string("\nDBMGR_WEB=8000\n"), std::string("\n{arch>anf}.Path=/var/arch\n"),
        std::string("\n[REPLICATOR]\n___Redirect=1\n")})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_NE(text.find("[REPLICATOR/1]\n"), std::string::npos);
  EXPECT_EQ(program->Migrations, 1);  // nothing to take over on the first load
  EXPECT_EQ(program->ProgramLoaded, 1);
  EXPECT_EQ(program->CommonLoaded, (std::vector<bool>{true, true}));
  EXPECT_EQ(config->DBPassword(), "");
  EXPECT_EQ(CountOf(NewLog(), "Пароль БД не задан"), 1u);
  EXPECT_EQ(config->FirebirdBindir(), "/opt/firebird/bin/");
  EXPECT_FALSE(Make()->Inited());
}

TEST_F(ConfigTest, CommandLineDatabasePathLeavesTheKeyAlone) {
  WriteFile(Path(), "[DB]\nDB_PATH=/old/base.fdb\n");
  for (const std::string arg : {"-config_db_path:/data/base.fdb", "-CONFIG_DB_PATH/data/base.fdb"}) {
    SCOPED_TRACE(arg);
    auto config = Make({"-SILENT", arg});
    ASSERT_TRUE(config->Load(false));
    EXPECT_EQ(config->DBPath(), "/data/base.fdb");
    EXPECT_NE(Text().find("\nDB_PATH=/old/base.fdb\n"), std::string::npos);
    const auto lines = Listing(*config);
    EXPECT_TRUE(Has(lines, "~ Путь к файлу=/data/base.fdb"));
  }
  auto config = Make();
  ASSERT_TRUE(config->Load(false));
  EXPECT_EQ(config->DBPath(), "/old/base.fdb");
  EXPECT_TRUE(Has(Listing(*config), "- Путь к файлу=/old/base.fdb"));
}

TEST_F(ConfigTest, MissingKernelAddressIsWarnedOnLoadButNotWhenInitialising) {
  WriteFile(Path(), "[KRN]\nKRN_SERVER=krn\nKRN_PORT=0\n[DBMGR]\nDBMGR_SERVER=\n");
  auto config = Make();
  ASSERT_TRUE(config->Load(true));
  EXPECT_EQ(CountOf(NewLog(), "Не установлены параметры подключения"), 0u);
  ASSERT_TRUE(config->Load(false));
  ASSERT_TRUE(config->Load(false));
  const auto log = NewLog();
  EXPECT_EQ(CountOf(log, "Не установлены параметры подключения к Ядру"), 2u);
  EXPECT_EQ(CountOf(log, "Не установлены параметры подключения к Менеджеру БД"), 2u);
  EXPECT_EQ(config->KernelHost(), "krn");
  EXPECT_EQ(config->KernelPort(), 0);

  auto kernel = Make({}, cgDB);  // the kernel reads no KRN section
  ASSERT_TRUE(kernel->Load(false));
  EXPECT_EQ(CountOf(NewLog(), "подключения к Ядру"), 2u);
}

TEST_F(ConfigTest, OldLayoutIsMigratedAndLoadAnswersFalse) {
  WriteFile(Path(), "[Replicator]\nПапка архивов ленты=/old/arch\nДней хранения=45\n");
  auto config = Make();
  EXPECT_FALSE(config->Load(false));
  EXPECT_EQ(program->ArchPath, "/old/arch");
  const std::string text = Text();
  EXPECT_NE(text.find("[REPLICATOR/1]\n___Timestamp="), std::string::npos);
  EXPECT_NE(text.find("\n{arch>anf}.Path=/old/arch\n{arch>anf}.Days=45\n"), std::string::npos);
  EXPECT_NE(text.find("\nПапка архивов ленты=/old/arch\n"), std::string::npos);  // kept
  const auto log = NewLog();
  EXPECT_EQ(CountOf(log, "Конфигурация приложения не найдена"), 1u);
  EXPECT_EQ(CountOf(log, "Поиск предыдущей версии конфигурации..."), 1u);
  EXPECT_EQ(CountOf(log, "Запись конфигурации приложения..."), 1u);
  EXPECT_EQ(program->Saved, 1);

  EXPECT_TRUE(config->Load(false));  // the next start reads the new layout
  EXPECT_EQ(program->Migrations, 1);
  EXPECT_EQ(program->ProgramLoaded, 1);
}

TEST_F(ConfigTest, LayoutConvertedBeforeStopsTheProgramToo) {
  auto config = Make();
  program->AlreadyMigrated = true;
  EXPECT_FALSE(config->Load(false));
  EXPECT_NE(Text().find("[REPLICATOR/1]\n"), std::string::npos);
}

TEST_F(ConfigTest, InitialisationWritesTheProgramSectionWithoutConverting) {
  WriteFile(Path(), "[Replicator]\nПапка архивов ленты=/old/arch\n[KRN]\nKRN_PORT=6100\n");
  auto config = Make();
  EXPECT_TRUE(config->Load(true));
  EXPECT_EQ(program->Migrations, 0);
  EXPECT_EQ(config->KernelPort(), 6100);
  const std::string text = Text();
  EXPECT_NE(text.find("\n{arch>anf}.Path=/var/arch\n"), std::string::npos);
  EXPECT_NE(text.find("\nKRN_PORT=6100\n"), std::string::npos);
  EXPECT_EQ(CountOf(NewLog(), "Чтение общих параметров..."), 0u);
}

TEST_F(ConfigTest, RekonNeverTouchesTheDatabaseSections) {
  QardoApp::SetIdentity(QardoAIdRekon, "", "");
  WriteFile(Path(), "[DB]\nDB_PATH = /keep.fdb\nDB_PASSWORD=pw\n[LOGS]\nMaxLogsKeepSize=5\n"
                    "MaxLogsKeepTime=1\n");
  TLog::SetLevel(llTrace);
  auto config = Make({"-config_db_path:/cmd.fdb"}, ConfigGroupsOf(QardoAIdRekon), 0);
  ASSERT_TRUE(config->Load(false));
  ASSERT_TRUE(config->Load(true));
  config->Save();
  const std::string text = Text();
  EXPECT_NE(text.find("[DB]\nDB_PATH=/keep.fdb\nDB_PASSWORD=pw\n\n"), std::string::npos);
  EXPECT_EQ(text.find("[FIREBIRD]"), std::string::npos);
  EXPECT_EQ(text.find("[DBMGR]"), std::string::npos);
  EXPECT_NE(text.find("[KRN]"), std::string::npos);
  EXPECT_NE(text.find("[REKON]"), std::string::npos);
  EXPECT_EQ(NewLog().find("[DB]"), std::string::npos);
  EXPECT_EQ(config->DBPath(), "");
  EXPECT_EQ(program->CommonLoaded, (std::vector<bool>{false, false}));
  const auto lines = Listing(*config);
  EXPECT_FALSE(Has(lines, "[БД]"));
  EXPECT_TRUE(Has(lines, "[Dadi]"));
  EXPECT_FALSE(Has(lines, "[Менеджер БД]"));
}

TEST_F(ConfigTest, ListingMasksThePasswordAndFollowsTheProgramsGroups) {
  WriteFile(Path(), "[DB]\nDB_PASSWORD=topsecret\nDB_SERVER=db.example\nDB_PORT=3051\n");
  auto config = Make();
  TLog::SetLevel(llRelease);
  ASSERT_TRUE(config->Load(true));  // initialising logs its reads at the release level
  EXPECT_EQ(config->DBPassword(), "topsecret");
  const auto lines = Listing(*config);
  const std::vector<std::string> expected = {
      "[Общие]",
      "- Путь к рабочей директории=" + CurDir(),
      "- Локальный кеш=" + QardoApp::CacheDir(),
      "- Путь к временной директории=" + QardoApp::TempDir(),
      "[Журналы]",
      "- Путь к журналам=" + LogDir() + "/",
      "- Уровень протоколирования=release",
      "[БД]",
      "- Путь к файлу=" + DataDir() + "/db/qrdx_db.fdb",
      "- Хост=db.example",
      "- Порт=3051",
      "- Имя пользователя=SYSDBA",
      "- Пароль=********",
      "[Firebird]",
      "- Путь к директории исполняемых файлов=/opt/firebird/bin/",
      "[Dadi]",
      "- Хост=localhost",
      "- Порт=6000",
      "[Менеджер БД]",
      "- Хост=localhost",
      "- Порт=10000",
      "- Веб-интерфейс=8000",
      "[Архив]",
      "- Путь=/var/arch",
  };
  EXPECT_EQ(lines, expected);
  const auto log = NewLog();
  EXPECT_EQ(log.find("topsecret"), std::string::npos);
  EXPECT_EQ(CountOf(log, "|R: [DB] DB_PASSWORD=********"), 1u);
  EXPECT_EQ(program->CommonLoaded, std::vector<bool>{false});  // db.example is not this computer

  WriteFile(Path(), "[DB]\nDB_PASSWORD=\n");
  ASSERT_TRUE(config->Load(false));
  EXPECT_TRUE(Has(Listing(*config), "- Пароль=********"));
  EXPECT_EQ(CountOf(NewLog(), "Пароль БД не задан"), 0u);  // present, only empty
}

TEST_F(ConfigTest, ValuesThatDoNotConvertGiveTheDefaults) {
  WriteFile(Path(), "[LOGS]\nMaxLogsKeepSize=lots\n[KRN]\nKRN_PORT=6k\n[DB]\nDB_PORT=\n");
  auto config = Make();
  EXPECT_EQ(config->LogLimitSize(), 1000);
  ASSERT_TRUE(config->Load(false));
  EXPECT_EQ(config->KernelPort(), 6000);
  EXPECT_EQ(config->DBPort(), 3050);
  EXPECT_NE(Text().find("\nKRN_PORT=6k\n"), std::string::npos);
}

TEST_F(ConfigTest, SaveWritesTheProgramSectionUnderTheSaveLock) {
  auto config = Make();
  ASSERT_TRUE(config->Load(false));
  program->ArchPath = "/new/arch";
  config->Save();
  EXPECT_NE(Text().find("\n{arch>anf}.Path=/new/arch\n"), std::string::npos);
  EXPECT_EQ(program->Saved, 2);
  EXPECT_NE(config->Properties(), nullptr);
}

TEST_F(ConfigTest, ProgramWithoutSettingsLoadsTheCommonPartOnly) {
  QardoApp::SetIdentity(QardoAIdDbhoist, "", "");
  auto config = std::make_unique<TConfig>(dir, ConfigGroupsOf(QardoAIdDbhoist), TCfgFactory(),
                                          std::vector<std::string>{});
  EXPECT_EQ(config->Cfg(), nullptr);
  EXPECT_EQ(config->Properties(), nullptr);
  EXPECT_TRUE(config->Load(false));
  EXPECT_TRUE(config->Load(true));
  config->Save();
  EXPECT_EQ(Text().find("DBHOIST"), std::string::npos);
  EXPECT_NE(Text().find("[FIREBIRD]"), std::string::npos);
  const auto lines = Listing(*config);
  EXPECT_EQ(lines.back(), "- Путь к директории исполняемых файлов=/opt/firebird/bin/");
}

TEST_F(ConfigTest, FreeIsRefused) {
  auto config = Make();
  EXPECT_THROW(config->Free(), EIllegalInvocationException);
}

TEST(ConfigGroupsTest, ProgramsReadTheirGroups) {
  EXPECT_EQ(ConfigGroupsOf(QardoAIdKernel), cgDB);
  EXPECT_EQ(ConfigGroupsOf(QardoAIdReplicator), cgDB | cgKRN | cgDBMGR);
  EXPECT_EQ(ConfigGroupsOf(QardoAIdRekon), cgKRN);
  EXPECT_EQ(ConfigGroupsOf(QardoAIdDbhoist), cgDB);
}

}  // namespace
}  // namespace qardoa
