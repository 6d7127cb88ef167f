// The ways SQL text of the library reaches the database: whole scripts through the script
// engine, single statements through an engine or a query of their own, and single values.
#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/base/str_array.h"

namespace qardoa::dbup {

namespace {

constexpr std::string_view kReconnectMarker = "RECONNECT;";
// Run after every script: its statement, line break and thirteen blanks included.
constexpr std::string_view kAlignmentScript =
    "SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION')\n             as version from rdb$database;";

char OperationsUpperAscii(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

// Every occurrence of an upper-case ASCII marker, in any letter case, removed in one pass.
std::string OperationsWithoutMarker(const std::string& Text, std::string_view Marker) {
  std::string Result;
  Result.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size();) {
    std::size_t K = 0;
    while (K < Marker.size() && I + K < Text.size() && OperationsUpperAscii(Text[I + K]) == Marker[K]) ++K;
    if (K == Marker.size()) {
      I += K;
    } else {
      Result += Text[I++];
    }
  }
  return Result;
}

void OperationsTrimRight(std::string& Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.pop_back();
}

void OperationsRollbackQuietly(TFbTransaction& Tr) noexcept {
  try {
    if (Tr.Active()) Tr.Rollback();
  } catch (...) {
    // the connection is gone: its transaction went with it
  }
}

}  // namespace

std::string TDM1::GetSpecValueFromScript(std::string_view Script, std::string_view Tag,
                                         std::string_view Default, std::string_view After) {
  std::size_t From = 0;
  if (!After.empty()) {
    const std::size_t At = Script.find(After);
    if (At != std::string_view::npos) From = At + After.size();
  }
  const std::size_t TagAt = Script.find(Tag, From);
  if (TagAt == std::string_view::npos) return std::string(Default);
  const std::size_t Begin = TagAt + Tag.size();
  const std::size_t Close = Script.find(']', Begin);
  if (Close == std::string_view::npos) return std::string(Default);
  return std::string(Script.substr(Begin, Close - Begin));
}

bool TDM1::ExecuteFDScript(std::string Text) noexcept {
  bool Result = true;
  try {
    Text = OperationsWithoutMarker(Text, kReconnectMarker);
    if (TransactionW.Active()) TransactionW.Commit();
    FDScript1.TxOptions = {.AutoStart = true, .AutoCommit = false, .AutoStop = false};
    TransactionW = DB1.StartTransaction();
    FDScript1.ExecuteScript(Text);
    if (!SameTextAscii(FDScript1.CharacterSet, FDScript2.CharacterSet)) {
      LogDebug("  Запуска скрипта выравнивания кодировки: " + FDScript2.CharacterSet);
      FDScript2.ExecuteScript(kAlignmentScript);
    }
  } catch (...) {
    LogException("TCommonData.ExecuteFDScript: \nerror: " + ErrorMessage(std::current_exception()) +
                 "\nmessage: " + Text);
    Result = false;
  }
  if (FScriptError) Result = false;
  try {
    if (TransactionW.Active()) {
      if (Result)
        TransactionW.Commit();
      else
        TransactionW.Rollback();
    }
  } catch (...) {
    LogException("TCommonData.ExecuteFDScript: " + ErrorMessage(std::current_exception()));
    OperationsRollbackQuietly(TransactionW);
    Result = false;
  }
  return Result;
}

bool TDM1::WriteToScript(std::string Statement) noexcept {
  OperationsTrimRight(Statement);
  if (Statement.empty()) return false;
  if (Statement.back() != ';') Statement += "; ";
  TFbTransaction Tr;
  try {
    Tr = DB1.StartTransaction();
    TFDScript Script(DB1, Tr);
    Script.TxOptions = {.AutoStart = false, .AutoCommit = false, .AutoStop = false};
    Script.ExecuteScript(Statement);
    if (Tr.Active()) Tr.Commit();
    return true;
  } catch (...) {
    OperationsRollbackQuietly(Tr);
    LogException(Format("TCommonData.WriteToScript (sql: %s): %s", Statement,
                        ErrorMessage(std::current_exception())));
    return false;
  }
}

bool TDM1::ExecuteSQLStatement(const std::string& Statement) noexcept {
  TFbTransaction Tr;
  try {
    Tr = DB1.StartTransaction();
    Tr.Prepare(Statement).Execute();
    Tr.Commit();
    return true;
  } catch (...) {
    OperationsRollbackQuietly(Tr);
    LogException("TCommonData.ExecuteSQLStatement: " + ErrorMessage(std::current_exception()));
    return false;
  }
}

std::int32_t TDM1::GetIntValueTemplateFunc(const std::string& Select) noexcept {
  TFbTransaction Tr;
  try {
    Tr = DB1.StartTransaction({.ReadOnly = true});
    TFbResultSet Set = Tr.Open(Select);
    // No row, or no value in it (the max of an empty table), is no number.
    const std::int32_t Value = Set.Eof() || Set.Field(0).IsNull() ? -1 : Set.Field(0).AsInteger();
    Set.Close();
    Tr.Commit();
    return Value;
  } catch (...) {
    OperationsRollbackQuietly(Tr);
    LogException("TCommonData.GetIntValueTemplateFunc: " + ErrorMessage(std::current_exception()));
    return -1;
  }
}

std::string TDM1::GetStringValueTemplateFunc(const std::string& Select) noexcept {
  TFbTransaction Tr;
  try {
    Tr = DB1.StartTransaction({.ReadOnly = true});
    TFbResultSet Set = Tr.Open(Select);
    std::string Value = Set.Eof() ? std::string() : Set.Field(0).AsString();
    Set.Close();
    Tr.Commit();
    return Value;
  } catch (...) {
    OperationsRollbackQuietly(Tr);
    try {
      LogException("TCommonData.GetStringValueTemplateFunc: " +
                   ErrorMessage(std::current_exception()));
    } catch (...) {
      // no memory for the line
    }
    return {};
  }
}

}  // namespace qardoa::dbup
