// The outer operations of the plain exports: one "host[/port]:path" text in place of the
// separate host, port and path, and no client folder.
#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"

namespace qardoa::dbup {

bool TDM1::PlainArgs(const std::string& PathToDB, const std::string& UserName,
                     const std::string& Password, const char* FailureLine, TConnectionArgs& Args) {
  if (!SplitPathToDB(PathToDB, Args.HostName, Args.PathToDB, Args.DB_PORT)) {
    LogInfo("Файл базы данных: " + PathToDB);
    LogInfo(FailureLine);
    return false;
  }
  Args.UserName = UserName;
  Args.Password = Password;
  return true;
}

bool TDM1::TryToVersionDB(const std::string& PathToDB, const std::string& UserName,
                          const std::string& Password, const std::string& aVersionForTest,
                          std::int32_t& AValue) {
  TConnectionArgs Args;
  if (!PlainArgs(PathToDB, UserName, Password, "-> Ошибка получения версии базы данных.", Args))
    return false;
  return TryToVersionDB(Args, aVersionForTest, AValue);
}

bool TDM1::TryToCreateDB(const std::string& PathToDB, const std::string& UserName,
                         const std::string& Password, const std::string& aVersionForTest,
                         const std::string& TemplateText, std::int32_t RequiredDBVersion) {
  TConnectionArgs Args;
  if (!PlainArgs(PathToDB, UserName, Password, "-> Ошибка создания базы данных.", Args))
    return false;
  return TryToCreateDB(Args, aVersionForTest, TemplateText, RequiredDBVersion);
}

bool TDM1::TryToUpdateDB(const std::string& PathToDB, const std::string& UserName,
                         const std::string& Password, std::int32_t UpdateIndex,
                         const std::string& aVersionForTest) {
  TConnectionArgs Args;
  if (!PlainArgs(PathToDB, UserName, Password, "-> Создание базы данных завершено с ошибками.",
                 Args))
    return false;
  return TryToUpdateDB(Args, UpdateIndex, aVersionForTest);
}

bool TDM1::TryToExecuteSomeScript(const std::string& PathToDB, const std::string& UserName,
                                  const std::string& Password, const std::string& ScriptText) {
  TConnectionArgs Args;
  if (!PlainArgs(PathToDB, UserName, Password,
                 "-> Применение произвольного скрипта завершено с ошибками.", Args))
    return false;
  return TryToExecuteSomeScript(Args, ScriptText);
}

bool TDM1::TryToLoadActionTemplates(const std::string& PathToDB, const std::string& UserName,
                                    const std::string& Password, const std::string& TemplateText) {
  TConnectionArgs Args;
  if (!PlainArgs(PathToDB, UserName, Password, "Ошибка загрузки шаблонов.", Args)) return false;
  return TryToLoadActionTemplates(Args, TemplateText, false);
}

bool TDM1::TryToAddMissingParam_AllDevices(const std::string& PathToDB,
                                           const std::string& UserName,
                                           const std::string& Password, std::int32_t& aCntChanges) {
  TConnectionArgs Args;
  if (!PlainArgs(PathToDB, UserName, Password, "Ошибка добавления недостающих параметров.", Args))
    return false;
  return TryToAddMissingParam_AllDevices(Args, aCntChanges);
}

}  // namespace qardoa::dbup
