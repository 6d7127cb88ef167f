// The library's C exports. Each one writes its heading, passes the task latch when it is a
// main task, hands its arguments to the data module and turns every error into one
// exception line and its failure value: nothing raised crosses the boundary.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbupdate/include/qrddbupdate_abi.h"
#include "dbupdate/qrddbupdate/library_state.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "framework/database/qrddbupdate.h"
#include "framework/text/utf8_chars.h"

#define QRD_EXPORT extern "C" __attribute__((visibility("default")))

namespace qardoa::dbup {
namespace {

constexpr std::string_view kBusyLine = "ЗАБЛОКИРОВАНО. Библиотека выполняет другую задачу.";
constexpr std::string_view kNoDataModuleLine = "Отсутствует доступ к объекту CommonData.";

std::string Text(const qrd_char16* Value) { return Utf16ToUtf8(Value); }

TConnectionArgs Args(const qrd_char16* HostName, const qrd_char16* PathToDB,
                     const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                     const qrd_char16* UserName, const qrd_char16* Password) {
  return {Text(HostName), Text(PathToDB), Text(PathToServerBinaries),
          Text(DB_PORT),  Text(UserName), Text(Password)};
}

void ReportError(std::string_view ExceptionPrefix) noexcept {
  try {
    LogException(std::string(ExceptionPrefix) + ErrorMessage(std::current_exception()));
  } catch (...) {
    // no memory for the line: the failure value alone tells the caller
  }
}

// A main task: heading, latch, data module, work. The latch stays taken.
template <class Work>
bool Guarded(std::string_view Heading, std::string_view ExceptionPrefix, const Work& Fn) noexcept {
  bool Result = false;
  try {
    LogInfo(Heading);
    if (!TryTakeTask()) {
      LogError(kBusyLine);
      return false;
    }
    TDM1* DM = DataModule();
    if (!DM) {
      LogError(kNoDataModuleLine);
      return false;
    }
    Result = Fn(*DM);
  } catch (...) {
    ReportError(ExceptionPrefix);
  }
  return Result;
}

// A query: no latch; the heading only where it has one.
template <class T, class Work>
T Unguarded(std::string_view Heading, std::string_view ExceptionPrefix, T Failure,
            const Work& Fn) noexcept {
  T Result = Failure;
  try {
    if (!Heading.empty()) LogInfo(Heading);
    TDM1* DM = DataModule();
    if (!DM) {
      LogError(kNoDataModuleLine);
      return Failure;
    }
    Result = Fn(*DM);
  } catch (...) {
    ReportError(ExceptionPrefix);
  }
  return Result;
}

constexpr std::string_view kCreateHeading = "СОЗДАНИЕ НОВОЙ БАЗЫ ДАННЫХ";
constexpr std::string_view kUpdateHeading = "ОБНОВЛЕНИЕ БАЗЫ ДАННЫХ";
constexpr std::string_view kScriptHeading = "ВЫПОЛНЕНИЕ ПРОИЗВОЛЬНОГО СКРИПТА";
constexpr std::string_view kMissingParamsHeading = "ДОБАВЛЕНИЕ НЕДОСТАЮЩИХ ПАРАМЕТРОВ";
constexpr std::string_view kTemplatesHeading = "ЗАГРУЗКА ШАБЛОНОВ ДЕЙСТВИЙ";

// An update in test mode that succeeded leaves the library free for the next task.
bool AfterUpdate(bool Result, const qrd_char16* aVersionForTest) noexcept {
  if (Result && aVersionForTest && *aVersionForTest) ReleaseTask();
  return Result;
}

// Writes an out value only where the caller gave an address.
void Store(std::int32_t* Target, std::int32_t Value) noexcept {
  if (Target) *Target = Value;
}

}  // namespace
}  // namespace qardoa::dbup

using namespace qardoa::dbup;

QRD_EXPORT bool VersionDB(const qrd_char16* PathToDB, const qrd_char16* UserName,
                          const qrd_char16* Password, const qrd_char16* aVersionForTest,
                          int32_t* AValue) {
  return Unguarded("", "GetDBVersion: ", false, [&](TDM1& DM) {
    std::int32_t Value = AValue ? *AValue : 0;
    const bool Ok = DM.TryToVersionDB(Text(PathToDB), Text(UserName), Text(Password),
                                      Text(aVersionForTest), Value);
    Store(AValue, Value);
    return Ok;
  });
}

QRD_EXPORT bool VersionDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                            const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                            const qrd_char16* UserName, const qrd_char16* Password,
                            const qrd_char16* aVersionForTest, int32_t* AValue) {
  return Unguarded("", "GetDBVersionEx: ", false, [&](TDM1& DM) {
    std::int32_t Value = AValue ? *AValue : 0;
    const bool Ok =
        DM.TryToVersionDB(Args(HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, Password),
                          Text(aVersionForTest), Value);
    Store(AValue, Value);
    return Ok;
  });
}

QRD_EXPORT bool CreateDB(const qrd_char16* PathToDB, const qrd_char16* UserName,
                         const qrd_char16* Password, const qrd_char16* aVersionForTest,
                         const qrd_char16* TemplateText, int32_t RequiredDBVersion) {
  return Guarded(kCreateHeading, "CreateDB: ", [&](TDM1& DM) {
    return DM.TryToCreateDB(Text(PathToDB), Text(UserName), Text(Password), Text(aVersionForTest),
                            Text(TemplateText), RequiredDBVersion);
  });
}

QRD_EXPORT bool CreateDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                           const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                           const qrd_char16* UserName, const qrd_char16* Password,
                           const qrd_char16* aVersionForTest, const qrd_char16* TemplateText,
                           int32_t RequiredDBVersion) {
  return Guarded(kCreateHeading, "CreateNewDB: ", [&](TDM1& DM) {
    return DM.TryToCreateDB(Args(HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, Password),
                            Text(aVersionForTest), Text(TemplateText), RequiredDBVersion);
  });
}

QRD_EXPORT bool UpdateDB(const qrd_char16* PathToDB, const qrd_char16* UserName,
                         const qrd_char16* Password, int32_t UpdateIndex,
                         const qrd_char16* aVersionForTest) {
  const bool Result = Guarded(kUpdateHeading, "UpdateDB: ", [&](TDM1& DM) {
    return DM.TryToUpdateDB(Text(PathToDB), Text(UserName), Text(Password), UpdateIndex,
                            Text(aVersionForTest));
  });
  return AfterUpdate(Result, aVersionForTest);
}

QRD_EXPORT bool UpdateDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                           const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                           const qrd_char16* UserName, const qrd_char16* Password,
                           int32_t UpdateIndex, const qrd_char16* aVersionForTest) {
  const bool Result = Guarded(kUpdateHeading, "UpdateDBEx: ", [&](TDM1& DM) {
    return DM.TryToUpdateDB(Args(HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, Password),
                            UpdateIndex, Text(aVersionForTest));
  });
  return AfterUpdate(Result, aVersionForTest);
}

QRD_EXPORT bool GetAttachments(const qrd_char16* HostName, const qrd_char16* PathToDB,
                               const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                               const qrd_char16* UserName, const qrd_char16* Password,
                               bool OnlyActive, qrd_text_list* AList) {
  return Unguarded("", "GetAttachments: ", false, [&](TDM1& DM) {
    std::vector<std::string> Lines;
    const bool Ok = DM.TryToGetAttachments(
        Args(HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, Password), OnlyActive,
        Lines);
    if (AList && AList->Add)
      for (const std::string& Line : Lines) AList->Add(AList->Context, qardoa::Utf8ToUtf16(Line).c_str());
    return Ok;
  });
}

QRD_EXPORT bool ExecuteSomeScript(const qrd_char16* PathToDB, const qrd_char16* UserName,
                                  const qrd_char16* Password, const qrd_char16* ScriptText) {
  return Guarded(kScriptHeading, "ExecuteSomeScript: ", [&](TDM1& DM) {
    return DM.TryToExecuteSomeScript(Text(PathToDB), Text(UserName), Text(Password), Text(ScriptText));
  });
}

QRD_EXPORT bool ExecuteSomeScriptEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                    const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                                    const qrd_char16* UserName, const qrd_char16* Password,
                                    const qrd_char16* ScriptText) {
  return Guarded(kScriptHeading, "ExecuteSomeScript: ", [&](TDM1& DM) {
    return DM.TryToExecuteSomeScript(
        Args(HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, Password), Text(ScriptText));
  });
}

QRD_EXPORT int32_t GetIntValueFunc(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                   const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                                   const qrd_char16* UserName, const qrd_char16* Password,
                                   const qrd_char16* ScriptText) {
  return Unguarded(kScriptHeading, "GetIntValueFunc: ", std::int32_t{-1}, [&](TDM1& DM) {
    return DM.TryToExecuteSelectQuery(
        Args(HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, Password), Text(ScriptText));
  });
}

QRD_EXPORT bool addMissingParam_AllDevices(const qrd_char16* aPathToDB, const qrd_char16* aUserName,
                                           const qrd_char16* aPassword, int32_t* aCntChanges) {
  Store(aCntChanges, 0);
  return Guarded(kMissingParamsHeading, "addMissingParam_AllDevices: ", [&](TDM1& DM) {
    std::int32_t Count = 0;
    const bool Ok = DM.TryToAddMissingParam_AllDevices(Text(aPathToDB), Text(aUserName),
                                                       Text(aPassword), Count);
    Store(aCntChanges, Count);
    return Ok;
  });
}

QRD_EXPORT bool addMissingParam_AllDevicesEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                             const qrd_char16* PathToServerBinaries,
                                             const qrd_char16* DB_PORT, const qrd_char16* UserName,
                                             const qrd_char16* Password, int32_t* aCntChanges) {
  Store(aCntChanges, 0);
  return Guarded(kMissingParamsHeading, "addMissingParam_AllDevices: ", [&](TDM1& DM) {
    std::int32_t Count = 0;
    const bool Ok = DM.TryToAddMissingParam_AllDevices(
        Args(HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, Password), Count);
    Store(aCntChanges, Count);
    return Ok;
  });
}

QRD_EXPORT bool LoadActionsTemplates(const qrd_char16* PathToDB, const qrd_char16* UserName,
                                     const qrd_char16* Password, const qrd_char16* TemplateText) {
  return Guarded(kTemplatesHeading, "LoadActionsTemplates: ", [&](TDM1& DM) {
    return DM.TryToLoadActionTemplates(Text(PathToDB), Text(UserName), Text(Password),
                                       Text(TemplateText));
  });
}

QRD_EXPORT bool LoadActionsTemplatesEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                       const qrd_char16* PathToServerBinaries,
                                       const qrd_char16* DB_PORT, const qrd_char16* UserName,
                                       const qrd_char16* Password, const qrd_char16* TemplateText) {
  return Guarded(kTemplatesHeading, "LoadActionsTemplates: ", [&](TDM1& DM) {
    return DM.TryToLoadActionTemplates(
        Args(HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, Password),
        Text(TemplateText), false);
  });
}

QRD_EXPORT bool SetDebugMode(bool Mode) {
  LogDebug("Установка режима работы...");
  SetDebugFlag(Mode);
  LogDebug(Mode ? "-> Режим работы установлен в [DEBUG]." : "-> Режим работы установлен в [DEFAULT].");
  return true;
}

QRD_EXPORT bool SetNotification(qrd_notify_func fn) { return SetNotifyCallback(fn); }

QRD_EXPORT qrd_notify_func GetNotification(void) { return NotifyCallback(); }
