// The update run: brings a database up to the update of the calling program, update by
// update in version order, recording each in VERSION_INFO and running the data fixes the
// scripts name.
#include <chrono>
#include <cmath>
#include <thread>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/version_text.h"
#include "framework/base/format.h"

namespace qardoa::dbup {

namespace {

constexpr std::string_view kContact = "\nОбратитесь за помощью к разработчику системы.";
constexpr std::string_view kPreparationFailed = "Ошибка подготовки к обновлению базы данных.";
constexpr std::string_view kApplyFailed = "Ошибка применения обновлений.";
constexpr std::string_view kTableFailed = "Ошибка подготовки таблицы обновлений.";
constexpr std::string_view kFinalCheckFailed = "Ошибка заключительной проверки базы данных.";
constexpr std::string_view kFilterFailed = "Не удалось отфильтровать список обновлений под версию программы.";
constexpr auto kPauseBetweenUpdates = std::chrono::milliseconds(500);
constexpr auto kPauseAtTheEnd = std::chrono::milliseconds(1500);
// Missing updates from this id on are reported to the journal, older ones only to the log.
constexpr std::int32_t kFirstReportedMissingId = 800;

void RunJournalError(std::string_view Head, std::string_view What) {
  SendJournalData(std::string(Head) + "\n" + std::string(What) + std::string(kContact), 7);
}

std::string RunTrimmed(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return std::string(Text);
}

std::string RunLowerAscii(std::string Text) {
  for (char& C : Text)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return Text;
}

std::string RunQuotesDoubled(std::string_view Text) {
  std::string Result;
  for (const char C : Text) {
    Result += C;
    if (C == '\'') Result += '\'';
  }
  return Result;
}

bool RunEndsWith(const std::string& Text, std::string_view Tail) {
  return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

}  // namespace

bool TDM1::TryToUpdateDB(const TConnectionArgs& Args, std::int32_t UpdateIndex,
                         const std::string& aVersionForTest) {
  bool Result = true;
  bool MissingUpdates = false;
  bool MissingReported = false;
  bool VersionReached = false;
  bool ConnectionKept = false;
  modeE = TMode::mStd;
  const auto Splash = [this](std::string_view Text, std::int32_t Percent, std::int32_t Step) {
    if (modeE == TMode::mStd) SendSplashData(Text, Percent, Step);
  };

  const auto Run = [&] {
    if (!aVersionForTest.empty()) {
      modeE = TMode::mTest;
      FAppVersion = aVersionForTest;
    }
    LogDebug(Format("VersionForTest=\"%s\"; modeE=\"%d\"; ", aVersionForTest, modeE == TMode::mTest ? 2 : 1));
    Splash("Подготовка к обновлению базы данных...", -1, -1);
    CreateUpdatesList();
    FillUpdatesList();
    SortUpdatesList();
    UpdatedParamsTemplates.clear();
    if (!FUpdatesList) throw Exception("the list of updates does not exist");

    std::string Error;
    if (!ConnectDB(Args, Error)) {
      Result = false;
      LogError("Ошибка подключения к базе данных");
      RunJournalError(kPreparationFailed, "Ошибка подключения к базе данных");
      return;
    }
    LogInfo("Файл базы данных: " + FDB_PATH);
    const TVersion ProgramVersion = VersionStringToTVersion(FAppVersion);
    std::string Engine, Ods;
    if (GetServerVersions(Engine, Ods))
      SendJournalData(Format("Версия сервера БД %s, ODS файла БД %s", Engine, Ods), 1);
    std::int32_t DbVersion = 0;
    if (GetDBVersionNumber(ProgramVersion.FMajor, ProgramVersion.FMinor, ProgramVersion.FRelease, DbVersion))
      SendJournalData(Format("Версия БД %d", DbVersion), 1);
    LogInfo("Версия вызывающей программы: " + FAppVersion);

    std::int32_t Requested = UpdateIndex;
    if (modeE == TMode::mTest) {
      Requested = getNumberUpdateByVersion(FAppVersion);
      if (Requested < 0) throw Exception("Error: getNumberUpdateByVersion");
    }
    LogInfo(Format("Запрашиваемое обновление: %d", Requested));
    const TUpdateRow* RequestedRow = FUpdatesList->FindId(Requested);
    if (!RequestedRow) {
      Result = false;
      LogError("Запрашиваемые обновления отсутствуют.");
      RunJournalError(kPreparationFailed, "Запрашиваемые обновления отсутствуют.");
      return;
    }
    FUserUpdateIntent = RequestedRow->Info();
    if (!CompareVersion(FUserUpdateIntent.FVersion, ProgramVersion, 2)) {
      Result = false;
      LogError("Запрашиваемое обновление не подходит для данной версии программы.");
      RunJournalError(kPreparationFailed, "Запрашиваемое обновление не подходит для данной версии программы.");
      return;
    }
    ConnectionKept = IsConnectedTo(Args);
    if (!ConnectionKept) Result = ConnectDB(Args, Error);

    const std::string StateVersion = modeE == TMode::mTest ? FAppVersion : std::string();
    CreateUserUpdatesList();
    FillUserUpdatesList();
    SortUserUpdatesList();
    GetUserUpdatesListState(StateVersion);
    LogInfo(Format("Текущее обновление: %d", FUserUpdateInitialState.FUpdateID));
    FScriptError = false;

    try {
      LogDebug("Фильтруем список обновлений под версию программы...");
      FUpdatesList->Tag = 0;
      FUpdatesList->Filtered = true;
      LogDebug("-> Список обновлений под версию программы отфильтрован.");
      WriteToDebugFromMemTable(*FUpdatesList);
    } catch (...) {
      LogError(std::string("-> ") + std::string(kFilterFailed));
      RunJournalError(kPreparationFailed, kFilterFailed);
    }
    Splash("Составление списка обновлений...", -1, -1);
    const std::vector<TUpdateRow*> Candidates = FUpdatesList->Rows();
    if (Candidates.empty()) {
      Result = false;
      LogError("-> Отсутствуют подходящие для базы данных обновления.");
      RunJournalError(kPreparationFailed, "Отсутствуют подходящие для базы данных обновления.");
    } else {
      try {
        LogInfo("Список необходимых обновлений:");
        for (TUpdateRow* Row : Candidates) SetUpdateStatus(*Row, ProgramVersion, MissingUpdates);
        LogInfo("-> Список необходимых обновлений составлен.");
      } catch (...) {
        LogError("-> Список необходимых обновлений НЕ СОСТАВЛЕН.");
        SendJournalData("Ошибка определения списка необходимых обновлений." + std::string(kContact), 7);
      }
    }
    FUpdatesList->Filtered = false;

    if (Result && !(FieldVMajorIsExist && FieldVMinorIsExist && FieldVReleaseIsExist))
      PrepareVersionColumns(Result);
    if (Result) ApplyUpdates(Result);

    FUpdatesList->Filtered = false;
    GetUserUpdatesListState(StateVersion);
    if (Result) {
      VersionReached = FUserUpdateInitialState.FUpdateID >= FUserUpdateIntent.FUpdateID;
      Result = VersionReached;
    }
    if (!ConnectionKept && !DisconnectDB()) Result = false;
    if (Result) CheckMissingUpdates(MissingUpdates, MissingReported);
  };

  try {
    Run();
  } catch (...) {
    Result = false;
    LogException("TCommonData.TryToUpdateDB: " + ErrorMessage(std::current_exception()));
  }

  try {
    if (Result) {
      LogInfo("-> Обновление базы данных завершено успешно.");
      if (!MissingReported) {
        Splash("Обновление базы данных завершено успешно.", -1, -1);
        std::this_thread::sleep_for(kPauseAtTheEnd);
      } else {
        SendJournalState("Обновление базы данных завершено успешно.", 1);
        if (modeE == TMode::mStd) ShowJournalError();
      }
    } else {
      LogError("-> Обновление базы данных завершено с ошибками.");
      if (!VersionReached) {
        LogInfo(Format("Требуемая версия БД %d", FUserUpdateIntent.FUpdateID));
        LogInfo(Format("Версия БД %d", FUserUpdateInitialState.FUpdateID));
        LogError("Текущая версия базы данных не соответствует необходимой.");
        SendJournalData(Format("Требуемая версия БД %d", FUserUpdateIntent.FUpdateID), 1);
        SendJournalData(Format("Версия БД %d", FUserUpdateInitialState.FUpdateID), 1);
        RunJournalError("Ошибка обновления базы данных.", "Текущая версия базы данных не соответствует необходимой.");
      }
      SendJournalState("Обновление базы данных завершено с ошибками.", 7);
      if (modeE == TMode::mStd) ShowJournalError();
    }
  } catch (...) {
    LogException("TCommonData.TryToUpdateDB: " + ErrorMessage(std::current_exception()));
  }
  CleanUpdatesLists();
  if (ConnectionKept) DisconnectDB();
  return Result;
}

std::vector<std::string> TDM1::PatchKeysOf(const std::string& Script) {
  std::vector<std::string> Keys;
  constexpr std::string_view Tag = "[patch:";
  for (std::size_t At = Script.find(Tag); At != std::string::npos; At = Script.find(Tag, At)) {
    const std::size_t Close = Script.find(']', At + Tag.size());
    if (Close == std::string::npos) break;
    std::string Key = RunTrimmed(std::string_view(Script).substr(At + Tag.size(), Close - At - Tag.size()));
    if (!Key.empty()) Keys.push_back(std::move(Key));
    At = Close + 1;
  }
  return Keys;
}

void TDM1::PrepareVersionColumns(bool& Result) {
  LogInfo("Подготовка таблицы обновлений...");
  if (modeE == TMode::mStd) SendSplashData("Подготовка таблицы обновлений...", -1, 11);
  struct TColumn {
    bool Exists;
    const char* Announced;
    const char* Statement;
    const char* Done;
    const char* Failed;
  };
  // With a default: the engine refuses a bare NOT NULL column on a table that has rows; the
  // rows get their versions right after.
  const TColumn Columns[] = {
      {FieldVMajorIsExist, "Отсутствует поле старшего номера в таблице обновлений. Создаём...",
       "alter table version_info add vmajor integer default 0 not null;", "-> Поле старшено номера успешно создано.",
       "Не удалось создать поле старшего номера. Дальнейшая работа невозможна."},
      {FieldVMinorIsExist, "Отсутствует поле младшего номера в таблице обновлений. Создаём...",
       "alter table version_info add vminor integer default 0 not null;", "-> Поле младшего номера успешно создано.",
       "Не удалось создать поле младшего номера. Дальнейшая работа невозможна."},
      {FieldVReleaseIsExist, "Отсутствует поле номера выпуска в таблице обновлений. Создаём...",
       "alter table version_info add vrelease integer default 0 not null;", "-> Поле номера выпуска успешно создано.",
       "Не удалось создать поле выпуска. Дальнейшая работа невозможна."},
  };
  for (const TColumn& C : Columns) {
    if (C.Exists || FScriptError) continue;
    LogInfo(C.Announced);
    if (ExecuteFDScript(C.Statement)) {
      LogInfo(C.Done);
    } else {
      FScriptError = true;
      LogError(C.Failed);
      RunJournalError(kTableFailed, C.Failed);
    }
  }
  if (!FScriptError) {
    LogInfo("Обновление версий записей в таблице обновлений...");
    try {
      std::string Script;
      if (FUserUpdatesList)
        for (const TUpdateRow* Row : FUserUpdatesList->Rows())
          Script += Format("\nupdate version_info set vmajor = %d, vminor = %d, vrelease = %d where vernumber = %d; commit;",
                           Row->UpdateVersionMajor, Row->UpdateVersionMinor, Row->UpdateVersionRelease,
                           Row->UpdateIdentificator);
      if (!ExecuteFDScript(Script)) throw Exception("the versions of the recorded updates were not written");
      LogInfo("-> Версии записей обновлены.");
    } catch (...) {
      LogError("-> Версии записей НЕ ОБНОВЛЕНЫ.");
      RunJournalError(kTableFailed, "Не удалось обновить записи в таблице обновлений.");
      FScriptError = true;
    }
  }
  Result = !FScriptError;
  LogInfo(Result ? "-> Подготовка таблицы обновлений завершена успешно."
                 : "-> Подготовка таблицы обновлений завершена С ОШИБКОЙ.");
}

void TDM1::ApplyUpdates(bool& Result) {
  std::vector<TUpdateRow*> Rows;
  try {
    LogDebug("Фильтруем список обновлений под версию программы...");
    FUpdatesList->Tag = 1;
    FUpdatesList->Filtered = true;
    LogDebug("-> Список обновлений под версию программы отфильтрован.");
    Rows = FUpdatesList->Rows();
  } catch (...) {
    LogError(std::string("-> ") + std::string(kFilterFailed));
    RunJournalError(kApplyFailed, kFilterFailed);
    return;
  }
  if (Rows.empty()) {
    LogError("Отсутствуют необходимые для базы данных обновления.");
    RunJournalError(kApplyFailed, "Отсутствуют необходимые для базы данных обновления.");
    return;
  }
  const bool Splash = modeE == TMode::mStd;
  LogInfo("Применение обновлений...");
  std::int32_t Applied = 0;
  const auto Total = static_cast<double>(Rows.size());
  if (Splash) SendSplashData("Применение обновлений...", 0, 11);
  for (TUpdateRow* Row : Rows) {
    if (FScriptError) break;
    const std::int32_t Id = Row->UpdateIdentificator;
    LogInfo(Format("Применяем обновление (id: %d; version: %s)...", Id, Row->UpdateVersionStr));
    std::this_thread::sleep_for(kPauseBetweenUpdates);
    std::string Script = Row->UpdateSQL;
    const std::size_t MarksBefore = UpdatedParamsTemplates.size();
    std::string Record;
    bool Pessimistic = false;
    if (!ExecuteSpecialCommandBefore(Script)) {
      FScriptError = true;
    } else {
      while (!Script.empty() && static_cast<unsigned char>(Script.back()) <= ' ') Script.pop_back();
      if (!RunEndsWith(Script, ";") && !RunEndsWith(Script, "^") && !RunEndsWith(Script, "*/")) {
        Script += ";";
        LogInfo("В тело скрипта добавлен символ \";\"");
      }
      Pessimistic = RunLowerAscii(RunTrimmed(GetSpecValueFromScript(Script, "[strategy:", ""))) == "pessimistic";
      // The comment goes in as text of the statement, quotes doubled, and the server turns it
      // from the connection's UTF-8 into the column's character set.
      Record = Format(
          "insert into version_info(vernumber, updatetime, comments, vmajor, vminor, vrelease)\n values(%d, "
          "Current_timestamp, '%s', %d, %d, %d);",
          Id, RunQuotesDoubled(GetSpecValueFromScript(Script, "[comment:", "")), Row->UpdateVersionMajor,
          Row->UpdateVersionMinor, Row->UpdateVersionRelease);
      Script = Format("delete from version_info where vernumber = %d;\ncommit;\n", Id) + Script;
      if (!Pessimistic) Script += "\n" + Record + "\ncommit;";
      if (!ExecuteFDScript(Script)) FScriptError = true;
    }
    if (FScriptError) {
      LogInfo("-> Обновление НЕ ПРИМЕНЕНО.");
      RunJournalError(kApplyFailed, Format("Не удалось применить обновление № %d.", Id));
    } else {
      LogInfo("-> Обновление применено.");
      for (std::size_t I = MarksBefore; I < UpdatedParamsTemplates.size(); ++I)
        UpdatedParamsTemplates[I].Pending = true;
      for (const std::string& Key : PatchKeysOf(Row->UpdateSQL)) {
        std::unique_ptr<TAbstractProduct> Fix = fFactory->getObject(Key);
        if (!Fix) continue;
        const auto Percent = static_cast<std::int32_t>(std::lround(Applied / Total * 100));
        if (!Fix->patchDB(Percent, false)) FScriptError = true;
      }
    }
    Result = !FScriptError;
    if (Pessimistic && !FScriptError) ExecuteSQLStatement(Record);
    ++Applied;
    if (Splash)
      SendSplashData("Применение обновлений...", static_cast<std::int32_t>(Applied / Total * 10000), 11);
  }
  if (Splash) SendSplashData("Применение обновлений...", 9900, 11);
  if (Result) ExecuteSpecialCommandAfter();
  LogInfo(Result ? "Обновления применены успешно." : "Применение обновлений закончилось с ошибкой.");
}

void TDM1::CheckMissingUpdates(bool MissingUpdates, bool& MissingReported) {
  LogInfo("Заключительная проверка базы данных...");
  if (modeE == TMode::mStd) SendSplashData("Проверка базы данных...", -1, -1);
  if (MissingUpdates) {
    LogInfo("Обнаружены НЕДОСТАЮЩИЕ обновления:");
    std::vector<TUpdateRow*> Rows;
    try {
      LogDebug("Фильтруем список обновлений под необходимые, но незакрытые для БД...");
      FUpdatesList->Tag = 2;
      FUpdatesList->Filtered = true;
      LogDebug("-> Список обновлений под необходимые, но незакрытые для БД отфильтрован.");
      Rows = FUpdatesList->Rows();
      if (Rows.empty()) {
        LogError("Отсутствует список незакрытых обновлений.");
        RunJournalError(kFinalCheckFailed, "Отсутствует список незакрытых обновлений.");
      }
    } catch (...) {
      LogError("-> Не удалось отфильтровать список обновлений под необходимые, но незакрытые для БД.");
      RunJournalError(kFinalCheckFailed, "Не удалось отфильтровать список обновлений под необходимые, но незакрытые для БД.");
    }
    if (!Rows.empty()) {
      for (const TUpdateRow* Row : Rows) {
        LogInfo(Format("Обновление № %d (version: %s) не установлено.", Row->UpdateIdentificator,
                       Row->UpdateVersionStr));
        if (!MissingReported && Row->UpdateIdentificator >= kFirstReportedMissingId) {
          MissingReported = true;
          SendJournalData("В базе данных обнаружены НЕДОСТАЮЩИЕ обновления:", 1);
        }
        if (MissingReported) SendJournalData(Format("Обновление № %d.", Row->UpdateIdentificator), 1);
      }
      LogInfo("Запрещено обрабатывать в автоматическом режиме. Обратитесь за помощью к разработчику системы.");
    }
    FUpdatesList->Filtered = false;
    if (MissingReported)
      SendJournalData(
          "Примечание:\nСообщите о пропущенных обновлениях в техническую поддержку.\nБаза данных обновлена до "
          "рабочего состояния, Вы можете продолжить работу.",
          1);
  }
  LogInfo("-> Заключительная проверка базы данных завершена.");
}

}  // namespace qardoa::dbup
