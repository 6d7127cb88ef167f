#include "framework/config/config.h"

#include <sys/stat.h>

#include <cctype>

#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/base/param_str_list.h"
#include "framework/base/root_services.h"
#include "framework/config/config_build.h"
#include "framework/system/app_log.h"
#include "framework/system/system_utils.h"

namespace qardoa {

namespace {

constexpr const char* SectionLogs = "LOGS";
constexpr const char* SectionDb = "DB";
constexpr const char* SectionFirebird = "FIREBIRD";
constexpr const char* SectionKrn = "KRN";
constexpr const char* SectionDbmgr = "DBMGR";
constexpr const char* KeyDbPassword = "DB_PASSWORD";

void LogInfo(std::string_view Text) {
  if (TLog* log = TLog::Current()) log->Info(Text);
}

void LogWarn(std::string_view Text) {
  if (TLog* log = TLog::Current()) log->Warn(Text);
}

}  // namespace

TConfigGroups ConfigGroupsOf(HQardoAId Code) {
  switch (Code.fValue) {
    case QardoAIdKernel.fValue:
    case QardoAIdDbhoist.fValue:
      return cgDB;
    case QardoAIdReplicator.fValue:
      return cgDB | cgKRN | cgDBMGR;
    case QardoAIdRekon.fValue:
      return cgKRN;
    default:
      return 0;
  }
}

TConfig::TConfig(std::string Path, TConfigGroups Groups, TCfgFactory Factory,
                 std::vector<std::string> Args)
    : fGroups(Groups), fArgs(std::move(Args)) {
  SettlePath(std::move(Path));
  fInited = !PathExists(fPath);
  if (Factory) fCfg = Factory();
  ReadLogs();
}

TConfig::~TConfig() = default;

void TConfig::SettlePath(std::string Path) {
  fPath = Path.empty() ? CurDir() : std::move(Path);
  if (DirectoryExists(fPath)) {
    if (fPath.back() != '/') fPath += '/';
    fPath += ConfigFileName;
  }
  const auto slash = fPath.rfind('/');
  if (slash == std::string::npos) {
    fPath = CurDir() + "/" + fPath;
    return;
  }
  if (slash > 0) ForceDirectories(fPath.substr(0, slash));  // the first access reports failures
}

void TConfig::ReadLogs() {
  TPropertiesFile propsfile(fPath, false);
  fLogPath = NormalizePath(LogDir(), true);
  if (TLog* log = TLog::Current()) log->Init(fLogPath);
  LogInfo(Format("Файл конфигурации: %s", fPath));
  const std::int32_t size = propsfile.ReadWriteInteger(SectionLogs, "MaxLogsKeepSize", 1000);
  const std::int32_t age = propsfile.ReadWriteInteger(SectionLogs, "MaxLogsKeepTime", 3);
  const std::string host = GetHostName();
  propsfile.Close();
  std::unique_lock lock(fFieldLock);
  fLogLimitSize = size;
  fLogLimitAge = age;
  fHostname = host;
}

void TConfig::ReadCommon(TPropertiesFile& propsfile, bool InitOnly) {
  TCommon common;
  if (fGroups & cgDB) {
    common.f_DBPath = FindSwitchValue(fArgs, "config_db_path", common.fDBPath);
    if (!common.f_DBPath)
      common.fDBPath = propsfile.ReadWriteString(SectionDb, "DB_PATH", DataDir() + "/db/qrdx_db.fdb");
    common.fDBHost = propsfile.ReadWriteString(SectionDb, "DB_SERVER", "localhost");
    common.fDBPort = propsfile.ReadWriteInteger(SectionDb, "DB_PORT", 3050);
    common.fDBUsername = propsfile.ReadWriteString(SectionDb, "DB_USER", "SYSDBA");
    const bool hadPassword = propsfile.ValueExists(SectionDb, KeyDbPassword);
    common.fDBPassword =
        propsfile.ReadWriteString(SectionDb, KeyDbPassword, config_build::kDefaultDbPassword);
    if (!hadPassword && common.fDBPassword.empty() && !fPasswordWarned) {
      fPasswordWarned = true;
      LogWarn(Format("Пароль БД не задан: ключ %s записан пустым в [%s] файла %s", KeyDbPassword,
                     SectionDb, fPath));
    }
    common.fFirebirdBindir = NormalizePath(
        propsfile.ReadWriteString(SectionFirebird, "FIREBIRD_PATH", "/opt/firebird/bin/"), true);
  }
  if (fGroups & cgKRN) {
    common.fKernelHost = propsfile.ReadWriteString(SectionKrn, "KRN_SERVER", "localhost");
    common.fKernelPort = propsfile.ReadWriteInteger(SectionKrn, "KRN_PORT", 6000);
    if (!InitOnly && (common.fKernelHost.empty() || common.fKernelPort == 0))
      LogWarn("Не установлены параметры подключения к Ядру");
  }
  if (fGroups & cgDBMGR) {
    common.fDbmgrHost = propsfile.ReadWriteString(SectionDbmgr, "DBMGR_SERVER", "localhost");
    common.fDbmgrPort = propsfile.ReadWriteInteger(SectionDbmgr, "DBMGR_PORT", 10000);
    common.fDbmgrWeb = propsfile.ReadWriteInteger(SectionDbmgr, "DBMGR_WEB", 8000);
    if (!InitOnly && (common.fDbmgrHost.empty() || common.fDbmgrPort == 0))
      LogWarn("Не установлены параметры подключения к Менеджеру БД");
  }
  std::unique_lock lock(fFieldLock);
  fCommon = std::move(common);
}

bool TConfig::Load(bool AInitOnly) {
  TPropertiesFile propsfile(fPath, false);
  propsfile.SetInitOnly(AInitOnly);
  if (!AInitOnly) LogInfo("Чтение общих параметров...");
  ReadCommon(propsfile, AInitOnly);
  const bool result = !fCfg || LoadProgram(propsfile, AInitOnly);
  propsfile.Close();
  return result;
}

bool TConfig::LoadProgram(TPropertiesFile& propsfile, bool AInitOnly) {
  const bool local = (fGroups & cgDB) && IsLocalHost(DBHost(), false);
  fCfg->OnCommonLoaded(local, propsfile);
  if (AInitOnly) {
    Save(&propsfile);
    return true;
  }
  const std::string section = QardoApp::Name();
  if (fCfg->SectionInCurrentLayout(propsfile, section)) {
    LogInfo("Чтение конфигурации приложения...");
    fCfg->Properties().Load(propsfile, section);
    fCfg->OnProgramLoaded();
    return true;
  }
  LogWarn("Конфигурация приложения не найдена");
  bool result = false;
  {
    TDeprecatedConfig old(propsfile);
    LogInfo("Поиск предыдущей версии конфигурации...");
    try {
      result = !fCfg->OnMigrate(old);
    } catch (const EConfigAlreadyMigratedException&) {
      result = false;
    }
  }
  LogInfo("Запись конфигурации приложения...");
  Save(&propsfile);
  return result;
}

void TConfig::Save(TPropertiesFile* propsfile) {
  std::lock_guard lock(fSaveSync);
  if (!fCfg) return;
  std::unique_ptr<TPropertiesFile> own;
  if (!propsfile) {
    own = std::make_unique<TPropertiesFile>(fPath, true);
    propsfile = own.get();
  }
  fCfg->Properties().Save(*propsfile, QardoApp::Name());
  if (own) own->Close();
  fCfg->OnSaved();
}

void TConfig::AsStrings(TParamStrList& Params) {
  Params.AddGroup("Общие");
  Params.AddParam("Путь к рабочей директории", CurDir());
  Params.AddParam("Локальный кеш", QardoApp::CacheDir());
  Params.AddParam("Путь к временной директории", QardoApp::TempDir());
  Params.AddGroup("Журналы");
  Params.AddParam("Путь к журналам", LogPath());
  Params.AddParam("Уровень протоколирования", TLog::Level());
  TCommon common;
  {
    std::shared_lock lock(fFieldLock);
    common = fCommon;
  }
  if (fGroups & cgDB) {
    Params.AddGroup("БД");
    Params.AddParam("Путь к файлу", common.fDBPath, common.f_DBPath ? '~' : '-', 0);
    Params.AddParam("Хост", common.fDBHost);
    Params.AddParam("Порт", common.fDBPort);
    Params.AddParam("Имя пользователя", common.fDBUsername);
    Params.AddParam("Пароль", PasswordMask);
    Params.AddGroup("Firebird");
    Params.AddParam("Путь к директории исполняемых файлов", common.fFirebirdBindir);
  }
  if (fGroups & cgKRN) {
    Params.AddGroup("Dadi");
    Params.AddParam("Хост", common.fKernelHost);
    Params.AddParam("Порт", common.fKernelPort);
  }
  if (fGroups & cgDBMGR) {
    Params.AddGroup("Менеджер БД");
    Params.AddParam("Хост", common.fDbmgrHost);
    Params.AddParam("Порт", common.fDbmgrPort);
    Params.AddParam("Веб-интерфейс", common.fDbmgrWeb);
  }
  if (fCfg) fCfg->ToStrings(Params);
}

void TConfig::Free() { throw EIllegalInvocationException("TConfig", "Free"); }

#define QARDOA_CONFIG_GETTER(Type, Name, Field)   \
  Type TConfig::Name() const {                   \
    std::shared_lock lock(fFieldLock);           \
    return Field;                                \
  }

QARDOA_CONFIG_GETTER(std::string, Path, fPath)
QARDOA_CONFIG_GETTER(bool, Inited, fInited)
QARDOA_CONFIG_GETTER(std::string, Hostname, fHostname)
QARDOA_CONFIG_GETTER(std::string, LogPath, fLogPath)
QARDOA_CONFIG_GETTER(std::int32_t, LogLimitSize, fLogLimitSize)
QARDOA_CONFIG_GETTER(std::int32_t, LogLimitAge, fLogLimitAge)
QARDOA_CONFIG_GETTER(std::string, DBPath, fCommon.fDBPath)
QARDOA_CONFIG_GETTER(std::string, DBHost, fCommon.fDBHost)
QARDOA_CONFIG_GETTER(std::int32_t, DBPort, fCommon.fDBPort)
QARDOA_CONFIG_GETTER(std::string, DBUsername, fCommon.fDBUsername)
QARDOA_CONFIG_GETTER(std::string, DBPassword, fCommon.fDBPassword)
QARDOA_CONFIG_GETTER(std::string, FirebirdBindir, fCommon.fFirebirdBindir)
QARDOA_CONFIG_GETTER(std::string, KernelHost, fCommon.fKernelHost)
QARDOA_CONFIG_GETTER(std::int32_t, KernelPort, fCommon.fKernelPort)
QARDOA_CONFIG_GETTER(std::string, DbmgrHost, fCommon.fDbmgrHost)
QARDOA_CONFIG_GETTER(std::int32_t, DbmgrPort, fCommon.fDbmgrPort)
QARDOA_CONFIG_GETTER(std::int32_t, DbmgrWeb, fCommon.fDbmgrWeb)

#undef QARDOA_CONFIG_GETTER

}  // namespace qardoa
