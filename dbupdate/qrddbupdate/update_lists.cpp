#include <algorithm>
#include <charconv>

#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/embedded_scripts.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/version_text.h"
#include "framework/base/exceptions.h"
#include "framework/base/format.h"

namespace qardoa::dbup {

namespace {

std::int32_t ListCompareVersions(const TVersion& A, const TVersion& B) {
  if (A.FMajor != B.FMajor) return A.FMajor < B.FMajor ? -1 : 1;
  if (A.FMinor != B.FMinor) return A.FMinor < B.FMinor ? -1 : 1;
  if (A.FRelease != B.FRelease) return A.FRelease < B.FRelease ? -1 : 1;
  return 0;
}

bool ListByMode(std::int32_t Order, std::int32_t Mode) {
  switch (Mode) {
    case 0: return Order < 0;
    case 1: return Order > 0;
    case 2: return Order == 0;
    case 3: return Order <= 0;
    case 4: return Order >= 0;
    default: return false;
  }
}

std::int32_t ListCompareInfos(const TUpdateInfo& A, const TUpdateInfo& B) {
  if (const std::int32_t V = ListCompareVersions(A.FVersion, B.FVersion)) return V;
  if (A.FUpdateID != B.FUpdateID) return A.FUpdateID < B.FUpdateID ? -1 : 1;
  return 0;
}

// Optional sign and decimal digits, nothing else.
std::int32_t ListStrictDecimal(std::string_view Text) {
  std::int32_t Value = 0;
  const char* Begin = Text.data();
  if (!Text.empty() && Text.front() == '+') ++Begin;
  const char* End = Text.data() + Text.size();
  const auto [Ptr, Ec] = std::from_chars(Begin, End, Value);
  if (Text.empty() || Ec != std::errc() || Ptr != End)
    throw EConvertError(Format("'%s' is not a valid integer value", Text));
  return Value;
}

TUpdateRow ListRowOfVersionText(std::int32_t Id, std::string VersionText) {
  TUpdateRow Row;
  Row.UpdateIdentificator = Id;
  const TVersion V = VersionStringToTVersion(VersionText);
  Row.UpdateVersionStr = std::move(VersionText);
  Row.UpdateVersionMajor = V.FMajor;
  Row.UpdateVersionMinor = V.FMinor;
  Row.UpdateVersionRelease = V.FRelease;
  return Row;
}

// Writes the exception line of a list operation for the error being handled.
void ListReportError(std::string_view Prefix) noexcept {
  try {
    LogException(std::string(Prefix) + ErrorMessage(std::current_exception()));
  } catch (...) {
    // no memory for the line
  }
}

}  // namespace

bool CompareVersion(const TVersion& A, const TVersion& B, std::int32_t Mode) {
  return ListByMode(ListCompareVersions(A, B), Mode);
}

bool CompareUpdateInfo(const TUpdateInfo& A, const TUpdateInfo& B, std::int32_t Mode) {
  return ListByMode(ListCompareInfos(A, B), Mode);
}

TVersion strToVersion(std::string_view Text) noexcept {
  TVersion V;
  std::int32_t* Parts[] = {&V.FMajor, &V.FMinor, &V.FRelease};
  try {
    std::string Rest(Text);
    if (Rest.empty() || Rest.back() != '.') Rest += '.';
    std::size_t From = 0;
    for (std::int32_t* Part : Parts) {
      const std::size_t Dot = Rest.find('.', From);
      if (Dot == std::string::npos) break;
      *Part = ListStrictDecimal(std::string_view(Rest).substr(From, Dot - From));
      From = Dot + 1;
    }
  } catch (...) {
    ListReportError("TCommonData.strToVersion: ");
  }
  return V;
}

// ---- TUpdateMemTable ----

void TUpdateMemTable::Append(TUpdateRow Row) {
  fRows.push_back(std::move(Row));
  if (fIndexed) Sort();
}

void TUpdateMemTable::SetIndex() {
  fIndexed = true;
  Sort();
}

void TUpdateMemTable::Sort() {
  std::stable_sort(fRows.begin(), fRows.end(), [](const TUpdateRow& A, const TUpdateRow& B) {
    return ListCompareInfos(A.Info(), B.Info()) < 0;
  });
}

std::vector<TUpdateRow*> TUpdateMemTable::Rows() {
  std::vector<TUpdateRow*> Result;
  Result.reserve(fRows.size());
  for (TUpdateRow& R : fRows)
    if (!Filtered || !OnFilterRecord || OnFilterRecord(R, Tag)) Result.push_back(&R);
  return Result;
}

std::vector<const TUpdateRow*> TUpdateMemTable::Rows() const {
  std::vector<const TUpdateRow*> Result;
  for (TUpdateRow* R : const_cast<TUpdateMemTable*>(this)->Rows()) Result.push_back(R);
  return Result;
}

const TUpdateRow* TUpdateMemTable::FindId(std::int32_t Id) const {
  for (const TUpdateRow& R : fRows)
    if (R.UpdateIdentificator == Id) return &R;
  return nullptr;
}

// ---- the lists of the data module ----

void TDM1::CreateUpdatesList() noexcept {
  try {
    LogDebug("Cоздание объекта списка обновлений");
    FUpdatesList = std::make_unique<TUpdateMemTable>();
    FUpdatesList->OnFilterRecord = [this](const TUpdateRow& Row, std::int32_t Mode) {
      return FUpdatesListFilterRecord(Row, Mode);
    };
    LogDebug("-> Объект списка обновлений создан");
  } catch (...) {
    ListReportError("TCommonData.CreateUpdatesList: ");
  }
}

void TDM1::FillUpdatesList() noexcept {
  try {
    LogDebug("Заполнение списка обновлений...");
    if (!FUpdatesList) throw Exception("the list of updates does not exist");
    const std::int32_t LastId = LastUpdateId();
    LogDebug(Format("Последний файл обновления Id: %d", LastId));
    if (LastId > kFirstUpdateId - 1) {
      for (std::int32_t Id = kFirstUpdateId; Id <= LastId; ++Id) {
        const std::string Name = UpdateScriptName(Id);
        if (!ScriptResourceExists(Name)) {
          LogDebug(Format("Файл обновления (id: %d) не обнаружен.", Id));
          continue;
        }
        std::string Script = LoadScriptText(Name);
        TUpdateRow Row =
            ListRowOfVersionText(Id, GetSpecValueFromScript(Script, "[version:", VersionToVStr(BaseUpdateVersion)));
        Row.UpdateSQL = std::move(Script);
        FUpdatesList->Append(std::move(Row));
      }
    }
    LogDebug(Format("Количество обновлений = %d", static_cast<std::int64_t>(FUpdatesList->RecordCount())));
    LogDebug("-> Список обновлений заполнен");
    WriteToDebugFromMemTable(*FUpdatesList);
  } catch (...) {
    ListReportError("TCommonData.FillUpdatesList: ");
  }
}

void TDM1::SortUpdatesList() noexcept {
  try {
    LogDebug("Cортировка списка обновлений...");
    if (!FUpdatesList) throw Exception("the list of updates does not exist");
    FUpdatesList->SetIndex();
    WriteToDebugFromMemTable(*FUpdatesList);
    LogDebug("-> Список обновлений отсортирован.");
  } catch (...) {
    ListReportError("TCommonData.SortUpdatesList: ");
  }
}

void TDM1::CreateUserUpdatesList() noexcept {
  try {
    LogDebug("Создание пользовательского объекта списка обновлений...");
    FUserUpdatesList = std::make_unique<TUpdateMemTable>();
    LogDebug("-> Пользовательский объект списка обновлений создан.");
  } catch (...) {
    ListReportError("TCommonData.CreateUpdatesList: ");
  }
}

void TDM1::FillUserUpdatesList() noexcept {
  try {
    LogDebug("Заполнение пользовательского списка обновлений...");
    if (!FUserUpdatesList) throw Exception("the recorded list of updates does not exist");
    Transaction = DB1.StartTransaction({.ReadOnly = true});
    TFbResultSet Rows = Transaction.Open("select * from version_info");
    Rows.Detach();
    Transaction.Commit();
    if (Rows.Eof()) {
      LogError("-> В таблице version_info отсутствуют какие-либо записи.");
      return;
    }
    LogDebug(Format("Таблица version_info содержит %d записей.", static_cast<std::int64_t>(Rows.RecordCount())));
    FieldVMajorIsExist = Rows.FindField("VMAJOR").has_value();
    FieldVMinorIsExist = Rows.FindField("VMINOR").has_value();
    FieldVReleaseIsExist = Rows.FindField("VRELEASE").has_value();
    const bool HasVersions = FieldVMajorIsExist && FieldVMinorIsExist && FieldVReleaseIsExist;
    LogDebug(HasVersions ? "Таблица version_info содержит поля версии обновлений."
                         : "Таблица version_info НЕ СОДЕРЖИТ поля версии обновлений.");
    for (; !Rows.Eof(); Rows.Next()) {
      const std::int32_t Id = Rows["VERNUMBER"].AsInteger();
      std::string VersionText;
      if (HasVersions) {
        VersionText = Rows["VMAJOR"].AsString() + "." + Rows["VMINOR"].AsString() + "." +
                      Rows["VRELEASE"].AsString();
      } else if (const TUpdateRow* Carried = FUpdatesList ? FUpdatesList->FindId(Id) : nullptr) {
        VersionText = Carried->UpdateVersionStr;
      } else {
        VersionText = VersionToVStr(BaseUpdateVersion);
      }
      FUserUpdatesList->Append(ListRowOfVersionText(Id, std::move(VersionText)));
    }
    LogDebug("-> Пользовательский список обновлений заполнен.");
    WriteToDebugFromMemTable(*FUserUpdatesList);
  } catch (...) {
    try {
      if (Transaction.Active()) Transaction.Rollback();
    } catch (...) {
      // the connection is gone: its transaction went with it
    }
    ListReportError("TCommonData.FillUserUpdatesList: ");
  }
}

void TDM1::SortUserUpdatesList() noexcept {
  try {
    LogDebug("Сортировка пользовательского списка обновлений...");
    if (!FUserUpdatesList) throw Exception("the recorded list of updates does not exist");
    FUserUpdatesList->SetIndex();
    WriteToDebugFromMemTable(*FUserUpdatesList);
    LogDebug("-> Пользовательский список обновлений отсортирован.");
  } catch (...) {
    ListReportError("TCommonData.SortUpdatesList: ");
  }
}

void TDM1::GetUserUpdatesListState(const std::string& aVersion) noexcept {
  try {
    LogDebug("Извлечение статуса базы данных...");
    const bool ByVersion =
        FieldVMajorIsExist && FieldVMinorIsExist && FieldVReleaseIsExist && !aVersion.empty();
    FUserUpdateInitialState.FUpdateID = GetIntValueTemplateFunc(BuildVersionInfoQuery(ByVersion, aVersion));
    const TUpdateRow* Carried =
        FUpdatesList ? FUpdatesList->FindId(FUserUpdateInitialState.FUpdateID) : nullptr;
    if (Carried) {
      FUserUpdateInitialState.FVersion = Carried->Version();
    } else {
      FUserUpdateInitialState.FVersion = BaseUpdateVersion;
      LogError("Не удалось извлечь версию текущего обновления.");
    }
    LogDebug("-> Статус базы данных извлечён.");
  } catch (...) {
    ListReportError("TCommonData.GetUserUpdatesListState: ");
  }
}

std::int32_t TDM1::getNumberUpdateByVersion(const std::string& aVersion) {
  const TVersion Asked = strToVersion(aVersion);
  if (Asked.FMajor <= 0 || Asked.FMinor < 0 || Asked.FRelease < 0) return -1;
  if (!FUpdatesList) return -1;
  const bool WasFiltered = FUpdatesList->Filtered;
  FUpdatesList->Filtered = false;
  const std::vector<TUpdateRow*> Rows = FUpdatesList->Rows();
  FUpdatesList->Filtered = WasFiltered;
  std::int32_t Branch = -1;
  for (auto It = Rows.rbegin(); It != Rows.rend(); ++It) {
    const TUpdateRow& Row = **It;
    if (Row.UpdateVersionMajor != Asked.FMajor || Row.UpdateVersionMinor != Asked.FMinor) continue;
    if (Row.UpdateVersionRelease == Asked.FRelease) return Row.UpdateIdentificator;
    Branch = std::max(Branch, Row.UpdateIdentificator);
  }
  return Branch;
}

bool TDM1::FUpdatesListFilterRecord(const TUpdateRow& Row, std::int32_t Mode) const {
  switch (Mode) {
    case 0: return CompareUpdateInfo(Row.Info(), FUserUpdateIntent, 3);
    case 1: return Row.UpdateStatus == kStatusToApply;
    case 2: return Row.UpdateStatus == kStatusMissing;
    default: return true;
  }
}

void TDM1::SetUpdateStatus(TUpdateRow& Row, const TVersion& ProgramVersion, bool& MissingUpdates) {
  const std::string Head = Format("Обновление (id: %d; version: %s) ", Row.UpdateIdentificator,
                                  Row.UpdateVersionStr);
  if (FUserUpdatesList && FUserUpdatesList->FindId(Row.UpdateIdentificator)) {
    LogDebug(Head + "существует.");
    return;
  }
  const std::string Numbered = Format("Обновление № %d (version: %s)", Row.UpdateIdentificator,
                                      Row.UpdateVersionStr);
  if (CompareVersion(Row.Version(), BaseUpdateVersion, 1) ||
      CompareUpdateInfo(Row.Info(), FUserUpdateInitialState, 4)) {
    if (CompareVersion(Row.Version(), ProgramVersion, 0) &&
        Row.UpdateSQL.find("[version dependent]") != std::string::npos) {
      LogDebug(Head + "не установлено. Обнаружен флаг зависимости от версии программы.");
      return;
    }
    Row.UpdateStatus = kStatusToApply;
    LogInfo(Numbered + "не установлено.");
    return;
  }
  Row.UpdateStatus = kStatusMissing;
  MissingUpdates = true;
  LogDebug(Numbered +
           " не установлено. Запрещено обрабатывать в автоматическом режиме. Обратитесь за помощью к "
           "разработчику системы.");
}

void TDM1::WriteToDebugFromMemTable(const TUpdateMemTable& List) {
  if (!DebugFlag()) return;
  std::string Text;
  for (const TUpdateRow* Row : List.Rows())
    Text += Format("%d(%s); ", Row->UpdateIdentificator, Row->UpdateVersionStr);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.pop_back();
  LogDebug("Cодержимое списка: " + Text);
}

void TDM1::CleanUpdatesLists() noexcept {
  try {
    LogDebug("Очистка списков обновлений...");
    FUpdatesList.reset();
    FUserUpdatesList.reset();
    UpdatedParamsTemplates.clear();
    LogDebug("-> Списки обновлений очищены");
  } catch (...) {
    ListReportError("TCommonData.CleanUpdatesLists: ");
  }
}

}  // namespace qardoa::dbup
