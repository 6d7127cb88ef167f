// The library's script engine: runs an SQL script statement by statement on one connection
// and one write transaction, and stops at the first error, which it raises. Besides plain
// SQL it obeys SET TERM, SET SQL DIALECT, SET NAMES (kept as the script's character set),
// COMMIT [WORK], SET TRANSACTION and CREATE DATABASE; "RECONNECT;" markers are the
// caller's to remove.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/database/firebird_client.h"

namespace qardoa::dbup {

// When the engine starts and ends its transaction by itself: before a statement that
// needs one, after every statement, at the end of the script (rolled back on an error).
struct TScriptTxOptions {
  bool AutoStart = true;
  bool AutoCommit = false;
  bool AutoStop = false;
};

class TFDScript {
 public:
  // Both are the caller's and must outlive the engine; a CREATE DATABASE replaces the
  // connection with one to the new database.
  TFDScript(TFbAttachment& Connection, TFbTransaction& Transaction)
      : fConnection(Connection), fTransaction(Transaction) {}

  // Checks the whole script's syntax first, so a malformed script runs nothing; then runs
  // it. Progress goes to OnProgress after every statement.
  void ExecuteScript(std::string_view Script);

  std::string CharacterSet;
  TScriptTxOptions TxOptions;
  // The script's size and the share done in tenths of a percent (0..1000).
  std::function<void(std::int64_t TotalJobSize, double TotalPct10Done)> OnProgress;

 private:
  void ExecuteStatement(const std::string& Text);
  void EnsureTransaction();

  TFbAttachment& fConnection;
  TFbTransaction& fTransaction;
};

}  // namespace qardoa::dbup
