// Single script execution: a caller's script with the special commands before and after
// it and the data fixes it names, without any version bookkeeping.
#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/version_text.h"
#include "framework/base/format.h"

namespace qardoa::dbup {

bool TDM1::TryToExecuteSomeScript(const TConnectionArgs& Args, const std::string& ScriptText) {
  bool Result = true;
  bool Opened = false;
  UpdatedParamsTemplates.clear();
  try {
    LogInfo("Файл базы данных: " + Args.HostName + "/" + (Args.DB_PORT.empty() ? "3050" : Args.DB_PORT) + ":" +
            Args.PathToDB);
    LogInfo("Подключение к базе данных...");
    std::string Error;
    Opened = ConnectDB(Args, Error);
    if (!Opened) {
      Result = false;
      LogError("Ошибка подключения к базе данных");
    } else {
      LogInfo("Версия вызывающей программы: " + FAppVersion);
      LogInfo("База данных подключена.");
      std::string Engine, Ods;
      if (GetServerVersions(Engine, Ods)) LogInfo(Format("Версия сервера БД %s, ODS файла БД %s", Engine, Ods));
      const TVersion Version = VersionStringToTVersion(FAppVersion);
      std::int32_t Number = 0;
      if (GetDBVersionNumber(Version.FMajor, Version.FMinor, Version.FRelease, Number))
        LogInfo(Format("Версия БД %d", Number));

      LogInfo("Применение произвольного скрипта...");
      LogDebug("script text = \"" + ScriptText + "\"");
      const std::size_t MarksBefore = UpdatedParamsTemplates.size();
      Result = ExecuteSpecialCommandBefore(ScriptText);
      if (Result) Result = ExecuteFDScript(ScriptText);
      if (Result) {
        LogInfo("-> Произвольный скрипт применен.");
        for (std::size_t I = MarksBefore; I < UpdatedParamsTemplates.size(); ++I) UpdatedParamsTemplates[I].Pending = true;
        for (const std::string& Key : PatchKeysOf(ScriptText)) {
          std::unique_ptr<TAbstractProduct> Fix = fFactory->getObject(Key);
          if (Fix) Result = Fix->patchDB(100, false);
        }
      } else {
        LogInfo("-> Произвольный скрипт НЕ ПРИМЕНЕН.");
      }
      if (Result) ExecuteSpecialCommandAfter();
    }
  } catch (...) {
    Result = false;
    LogException("TCommonData.TryToExecuteSomeScript: " + ErrorMessage(std::current_exception()));
  }
  if (Opened) {
    LogDebug("Отключаемся от базы данных...");
    try {
      DB1.Close();
      LogDebug("-> База данных отключена.");
    } catch (...) {
      LogException("TCommonData.TryToExecuteSomeScript: " + ErrorMessage(std::current_exception()));
    }
  }
  LogInfo(Result ? "-> Применение произвольного скрипта завершено успешно."
                 : "-> Применение произвольного скрипта завершено с ошибками.");
  UpdatedParamsTemplates.clear();
  return Result;
}

}  // namespace qardoa::dbup
