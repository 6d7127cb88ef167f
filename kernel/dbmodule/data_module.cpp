#include "kernel/dbmodule/data_module.h"

#include <exception>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "kernel/dbmodule/connection_definitions.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

TFbTransaction& TKrnQuery::StartTransaction(TFbAttachment& Connection) {
  Close();
  fTransaction = Connection.StartTransaction();
  return *fTransaction;
}

TFbTransaction& TKrnQuery::Transaction() {
  if (!fTransaction) throw Exception("Query has no transaction");
  return *fTransaction;
}

void TKrnQuery::Commit() {
  if (Active()) fTransaction->Commit();
  fTransaction.reset();
}

void TKrnQuery::Close() noexcept {
  try {
    if (Active()) fTransaction->Rollback();
  } catch (...) {  // a dead connection rolls back by itself
  }
  fTransaction.reset();
}

// pending: Kernel database module: core and start-up load
std::unique_ptr<TDM_44> TDM_44::Create(void*, const std::string& DatabaseName,
                                       const std::string& UserName, const std::string& Password,
                                       const std::string& ThreadName) {
  auto module = std::make_unique<TDM_44>(DatabaseName, UserName, Password, ThreadName);
  if (KrnUseConnPool.load() != 0 && FindConnectionDefinition(kQardoDBConnDef))
    module->SetConnectionDefName(std::string(kQardoDBConnDef));
  module->Connect2DB();
  return module;
}

TDM_44::TDM_44(const std::string& DatabaseName, const std::string& UserName,
               const std::string& Password, const std::string& ThreadName)
    : thrname(ThreadName),
      fDatabaseName(DatabaseName),
      fUserName(UserName),
      fPassword(Password) {}

TDM_44::~TDM_44() {
  xSTAQuery.Close();
  try {
    DB1.Close();
  } catch (...) {  // the engine refused; the attachment is released all the same
  }
}

TFbConnectParams TDM_44::ConnectParams() const {
  if (!fConnectionDefName.empty())
    if (auto pooled = FindConnectionDefinition(fConnectionDefName)) return *pooled;
  TFbConnectParams params;
  params.Database = fDatabaseName;
  params.UserName = fUserName;
  params.Password = fPassword;
  params.CharacterSet = "UTF8";
  return params;
}

void TDM_44::LogError(std::string_view Routine, std::string_view Text) const {
  KrnLogError(Format("Трэд(%s) Функция(TDM_44.%s)", thrname, Routine), Text);
}

// pending: Kernel database module: core and start-up load
bool TDM_44::Connect2DB() {
  if (DbConnected()) return true;
  try {
    DB1 = TFbAttachment::Open(ConnectParams());
    fAttachmentId = 0;
    fCriticalErrors.store(0, std::memory_order_relaxed);
  } catch (const std::exception& E) {
    LogError("Connect2DB", E.what());
  }
  return DbConnected();
}

bool TDM_44::DbConnected() const noexcept { return DB1.Connected(); }

// pending: Kernel database module: core and start-up load
bool TDM_44::disconnect(std::string_view Caller, bool) {
  try {
    xSTAQuery.Close();
    fAttachmentId = 0;
    DB1.Close();
    return true;
  } catch (const std::exception& E) {
    LogError("disconnect", Format("%s (%s)", E.what(), Caller));
    return false;
  }
}

// pending: Kernel database module: core and start-up load
void TDM_44::Reconnect(const std::string& DatabaseName, const std::string& UserName,
                       const std::string& Password, std::string_view Caller) {
  try {
    xSTAQuery.Close();
    fAttachmentId = 0;
    DB1.Close();
  } catch (const std::exception& E) {
    LogError("Reconnect", Format("%s (%s)", E.what(), Caller));
  }
  fDatabaseName = DatabaseName;
  fUserName = UserName;
  fPassword = Password;
  Connect2DB();
}

// pending: Kernel database module: core and start-up load
bool TDM_44::CommitTransaction(TKrnQuery& Query) {
  try {
    Query.Commit();
    return true;
  } catch (const std::exception& E) {
    LogError("CommitTransaction", E.what());
    return false;
  }
}

// pending: Database operations: alarms, reactions and customers
std::int64_t TDM_44::GetAttachmentId() {
  if (!DbConnected()) return 0;
  if (fAttachmentId > 0) return fAttachmentId;
  try {
    TFbTransaction tra = DB1.StartTransaction({TFbIsolation::ReadCommitted, true});
    TFbResultSet rows = tra.Open("select current_connection from rdb$database");
    if (!rows.Eof()) fAttachmentId = rows.Field(0).AsInt64();
    tra.Commit();
  } catch (const std::exception& E) {
    LogError("GetAttachmentId", E.what());
    fAttachmentId = 0;
  }
  return fAttachmentId;
}

// pending: Vehicles, maps and miscellaneous database operations
bool TDM_44::xDoDBReconnect(std::int32_t Limit) {
  try {
    return DbConnected() && CriticalErrors() > Limit;
  } catch (const std::exception& E) {
    KrnLogError("xDoDBReconnect: " + thrname + " ->", E.what());
    return false;
  }
}

// pending: Kernel database module: core and start-up load
void TDM_44::ppSetEnableReact112(bool Enable) {
  fEnableReact112.store(Enable, std::memory_order_relaxed);
}

}  // namespace qardoa::krn
