// Database creation: refuses an existing database, creates the file, runs the carried
// creation script of the program version, loads the action templates and brings the new
// database up to date with the update run.
#include <filesystem>

#include "dbupdate/qrddbupdate/action_templates.h"
#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/embedded_scripts.h"
#include "dbupdate/qrddbupdate/library_state.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/version_text.h"
#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/database/sql_script_splitter.h"

namespace qardoa::dbup {

namespace {

constexpr const char* kCreationDefaultPort = "3050";

std::string CreationTrimmed(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return std::string(Text);
}

// A value as an SQL string literal.
std::string CreationLiteral(std::string_view Text) {
  std::string Result = "'";
  for (const char C : Text) {
    Result += C;
    if (C == '\'') Result += '\'';
  }
  return Result + "'";
}

std::string CreationReplaceAll(std::string Text, std::string_view What, std::string_view With) {
  for (std::size_t At = Text.find(What); At != std::string::npos; At = Text.find(What, At + With.size()))
    Text.replace(At, What.size(), With);
  return Text;
}

// Something, even a dangling link, stands at Path.
bool CreationSomethingAt(const std::string& Path) {
  std::error_code Ec;
  return !Path.empty() && std::filesystem::exists(std::filesystem::symlink_status(Path, Ec));
}

// The whole script is read before any of it runs: a malformed one creates nothing.
void CreationValidate(std::string_view Script) {
  TSqlScriptSplitter Check(Script);
  TSqlScriptStatement Statement;
  while (Check.Next(Statement)) {
  }
}

void CreationClose(TFbAttachment& Connection) noexcept {
  try {
    Connection.Close();
  } catch (...) {
    // a connection that broke is closed as far as it goes
  }
}

}  // namespace

std::string TDM1::GetDatabaseFilePath(const std::string& PathToDB) const {
  if (!FDB_PATH.empty()) return FDB_PATH;
  const std::string Path = CreationTrimmed(PathToDB);
  const std::size_t Colon = Path.find(':');
  if (Colon == std::string::npos) return {};
  return CreationTrimmed(std::string_view(Path).substr(Colon + 1));
}

bool TDM1::TryToCreateDB(const TConnectionArgs& Args, const std::string& aVersionForTest,
                         const std::string& TemplateText, std::int32_t RequiredDBVersion) {
  bool Result = true;
  FDoSendProgress = false;
  const auto Exists = [&Result] {
    LogInfo("База данных уже существует!");
    LogError("Файл базы данных по данному пути СУЩЕСТВУЕТ.");
    Result = false;
  };
  const auto Run = [&] {
    const std::string Port = Args.DB_PORT.empty() ? kCreationDefaultPort : Args.DB_PORT;
    // Without a host the path alone names the database: the embedded engine.
    const std::string DatabaseName =
        Args.HostName.empty() ? Args.PathToDB : Args.HostName + "/" + Port + ":" + Args.PathToDB;
    if (!aVersionForTest.empty()) FAppVersion = aVersionForTest;
    const std::string VersionText = FAppVersion;
    const TVersion Version = VersionStringToTVersion(VersionText);
    const std::string Templates = TemplateText.empty() ? std::string() : TemplatesFromStoredText(TemplateText);

    std::string Error;
    if (ConnectDB(Args, Error)) {
      Exists();
      std::string Engine, Ods;
      if (GetServerVersions(Engine, Ods)) SendStatusText(Format("Версия сервера БД %s, ODS файла БД %s", Engine, Ods), 0);
      std::int32_t Number = 0;
      if (GetDBVersionNumber(Version.FMajor, Version.FMinor, Version.FRelease, Number))
        SendStatusText(Format("Версия БД %d", Number), 0);
      CreationClose(DB1);
      ReleaseTask();
      return;
    }
    CreationClose(DB1);

    const bool Local = CheckDataBase(Args.PathToDB);
    if (Local && CreationSomethingAt(GetDatabaseFilePath(Args.PathToDB))) {
      Exists();
      return;
    }
    LogInfo("Версия вызывающей программы: " + VersionText);
    LogInfo("Извлекаем скрипт...");
    std::string Script;
    try {
      Script = LoadScriptText(CreationScriptName(Version));
    } catch (const EResNotFound&) {
      LogError("Скрипт базы даных для данной версии не обнаружен.");
      throw;
    }
    Script = CreationReplaceAll(Script, "SET NAMES WIN1251;", "SET NAMES WIN1251;\nSET TRANSACTION;");
    Script = CreationReplaceAll(Script, "COMMIT WORK;", "COMMIT WORK;\nSET TRANSACTION;");
    FDScript1.TxOptions = {.AutoStart = true, .AutoCommit = true, .AutoStop = true};
    LogInfo("-> Скрипт извлечён");

    if (Local) {
      LogInfo("Проверка пути до базы данных...");
      const std::string Folder = FolderOf(GetDatabaseFilePath(Args.PathToDB));
      if (ForceDirectories(Folder))
        LogInfo("-> Путь проверен. Все необходимые директории созданы.");
      else
        LogError("Ошибка создания папки для базы данных.");
    }

    LogInfo("Создание файла базы данных...");
    FScriptError = false;
    // The statement carries the password: it goes into no line, neither does the engine's
    // echo of it.
    const std::string CreateStatement = "create database " + CreationLiteral(DatabaseName) + " user " +
                                        CreationLiteral(Args.UserName) + " password " +
                                        CreationLiteral(Args.Password) + " default character set win1251;";
    try {
      CreationValidate(Script);
      FDScript1.ExecuteScript(CreateStatement);
    } catch (...) {
      LogError("Ошибка создания файла базы данных.");
      LogDebug(ErrorMessage(std::current_exception()));
      FScriptError = true;
    }
    if (FScriptError) {
      Result = false;
    } else {
      LogInfo("-> Файл базы данных успешно создан.");
      if (TransactionW.Active()) TransactionW.Commit();
      CreationClose(DB1);
      SendSplashData("-> Файл базы данных успешно создан.", 10, -1);

      LogInfo("Применение главного скрипта БД ");
      if (!DB1.Connected() && !ConnectDB(Args, Error)) throw Exception(Error);
      FDScript1.TxOptions = {.AutoStart = true, .AutoCommit = false, .AutoStop = false};
      if (!TransactionW.Active()) TransactionW = DB1.StartTransaction();
      FDoSendProgress = true;
      try {
        FDScript1.ExecuteScript(Script);
        if (TransactionW.Active()) TransactionW.Commit();
        SendSplashData("Главный скрипт успешно применён.", -1, 12);
      } catch (...) {
        LogError("Ошибка выполнения скрипта.");
        LogException("TCommonData.TryToCreateDB: " + ErrorMessage(std::current_exception()));
        FScriptError = true;
        try {
          if (TransactionW.Active()) TransactionW.Rollback();
        } catch (...) {
          // the connection is gone: its transaction went with it
        }
      }
      FDoSendProgress = false;
      Result = !FScriptError;
    }

    if (Result) {
      LogInfo("-> Главный скрипт успешно применён.");
      CreationClose(DB1);
      LogDebug("Подключение к базе данных...");
      if (!ConnectDB(Args, Error)) {
        LogError("-> Не удалось подключиться к указанной базе данных.");
        SendJournalData("Ошибка подключения к базе данных.\nНе удалось подключиться к указанной базе данных: \"" +
                            DatabaseName + "\".\nОбратитесь за помощью к разработчику системы.",
                        7);
        Result = false;
      } else {
        LogDebug("-> База данных подключена.");
      }
    }

    if (Result) {
      LogInfo("Загрузка шаблонов действий...");
      TryToLoadActionTemplates(Args, Templates, true);
      SendSplashData("Загрузка шаблонов действий...", -1, 13);

      LogInfo("Проверка версии базы данных...");
      std::string Engine, Ods;
      if (GetServerVersions(Engine, Ods)) SendSplashData(Format("Версия сервера БД %s, ODS файла БД %s", Engine, Ods), -1, 85);
      std::int32_t Number = 0;
      if (GetDBVersionNumber(Version.FMajor, Version.FMinor, Version.FRelease, Number))
        SendSplashData(Format("Версия БД %d. Требуемая версия БД %d", Number, RequiredDBVersion), -1, -1);

      Result = TryToUpdateDB(Args, RequiredDBVersion, VersionText);
      // The update run closes the connection; the number is read on one of its own.
      if (!DB1.Connected()) ConnectDB(Args, Error);
      GetDBVersionNumber(Version.FMajor, Version.FMinor, Version.FRelease, Number);
      SendSplashData(Format(Result ? "Версия БД обновлена! Версия БД %d." : "Ошибка обновления версии БД! Версия БД %d.",
                            Number),
                     -1, 11);
    }
  };
  try {
    Run();
  } catch (...) {
    Result = false;
    const std::string Message = ErrorMessage(std::current_exception());
    LogException("TCommonData.TryToCreateDB: " + Message);
    try {
      SendStatusText("Ошибка создания базы данных.\n" + Message + "\nОбратитесь за помощью к разработчику системы.", 0);
    } catch (...) {
      CreationClose(DB1);
      throw;
    }
  }
  CreationClose(DB1);
  LogInfo(Result ? "-> Создание базы данных завершено успешно." : "-> Создание базы данных завершено с ошибками.");
  return Result;
}

}  // namespace qardoa::dbup
