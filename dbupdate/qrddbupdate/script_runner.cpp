#include "dbupdate/qrddbupdate/script_runner.h"

#include <vector>

#include "framework/database/sql_script_splitter.h"

namespace qardoa::dbup {

namespace {

constexpr unsigned kDialect = 3;

bool RunnerIsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

// The first Count words of a statement, upper-cased (ASCII), and the text behind them.
std::vector<std::string> RunnerLeadingWords(std::string_view Text, std::size_t Count, std::string_view& Rest) {
  std::vector<std::string> Words;
  std::size_t I = 0;
  while (Words.size() < Count) {
    while (I < Text.size() && RunnerIsBlank(Text[I])) ++I;
    if (I == Text.size()) break;
    std::string Word;
    while (I < Text.size() && !RunnerIsBlank(Text[I])) {
      char C = Text[I++];
      if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
      Word += C;
    }
    Words.push_back(std::move(Word));
  }
  while (I < Text.size() && RunnerIsBlank(Text[I])) ++I;
  Rest = Text.substr(I);
  return Words;
}

}  // namespace

void TFDScript::EnsureTransaction() {
  if (fTransaction.Active()) return;
  if (!TxOptions.AutoStart) throw EFirebirdException("Transaction is not active");
  fTransaction = fConnection.StartTransaction();
}

void TFDScript::ExecuteStatement(const std::string& Text) {
  std::string_view Rest;
  const std::vector<std::string> W = RunnerLeadingWords(Text, 3, Rest);
  const auto Is = [&W](std::initializer_list<const char*> Words) {
    if (W.size() < Words.size()) return false;
    std::size_t I = 0;
    for (const char* Word : Words)
      if (W[I++] != Word) return false;
    return true;
  };
  std::string_view Tail;
  if (Is({"SET", "SQL", "DIALECT"})) {
    if (Rest != "3") throw EFirebirdException("Unsupported SQL dialect " + std::string(Rest));
    return;
  }
  if (Is({"SET", "NAMES"})) {
    RunnerLeadingWords(Text, 2, Tail);
    if (Tail.empty()) throw EFirebirdException("SET NAMES without a character set");
    CharacterSet = Tail;
    return;
  }
  if ((W.size() == 1 && Is({"COMMIT"})) || (W.size() == 2 && Is({"COMMIT", "WORK"}))) {
    if (fTransaction.Active()) fTransaction.Commit();
    return;
  }
  if (Is({"SET", "TRANSACTION"})) {
    RunnerLeadingWords(Text, 2, Tail);
    if (!Tail.empty()) throw EFirebirdException("SET TRANSACTION with options is not supported");
    if (fTransaction.Active()) fTransaction.Commit();
    fTransaction = fConnection.StartTransaction();
    return;
  }
  if (Is({"CREATE", "DATABASE"})) {
    if (fTransaction.Active()) fTransaction.Commit();
    fConnection = TFbAttachment::CreateByStatement(Text, kDialect);
    return;
  }
  EnsureTransaction();
  fTransaction.Prepare(Text).Execute();
  if (TxOptions.AutoCommit) fTransaction.Commit();
}

void TFDScript::ExecuteScript(std::string_view Script) {
  TSqlScriptStatement Statement;
  {
    TSqlScriptSplitter Check(Script);
    while (Check.Next(Statement)) {
    }
  }
  TSqlScriptSplitter Splitter(Script);
  const auto Total = static_cast<std::int64_t>(Script.size());
  try {
    while (Splitter.Next(Statement)) {
      ExecuteStatement(Statement.Text);
      if (OnProgress && Total > 0)
        OnProgress(Total, 1000.0 * static_cast<double>(Statement.End) / static_cast<double>(Total));
    }
    if (TxOptions.AutoStop && fTransaction.Active()) fTransaction.Commit();
  } catch (...) {
    if (TxOptions.AutoStop && fTransaction.Active()) {
      try {
        fTransaction.Rollback();
      } catch (...) {
        // the statement's error is the one to report
      }
    }
    throw;
  }
}

}  // namespace qardoa::dbup
