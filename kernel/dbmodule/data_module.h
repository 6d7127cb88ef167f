// The kernel's data module: one database connection of the kernel with its operations.
// Every database-using kernel thread owns one; the module is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/database/firebird_client.h"

namespace qardoa::krn {

// A query of the module: the transaction it has open, if any.
class TKrnQuery {
 public:
  bool Active() const noexcept { return fTransaction && fTransaction->Active(); }
  // Starts a transaction on Connection (the one running is rolled back first).
  TFbTransaction& StartTransaction(TFbAttachment& Connection);
  TFbTransaction& Transaction();
  void Commit();
  // Forgets the transaction; one still running rolls back.
  void Close() noexcept;

 private:
  std::optional<TFbTransaction> fTransaction;
};

class TDM_44 {
 public:
  // Creates the module and opens its connection: through the pooled definition when
  // pooling is on and it is registered, otherwise with the explicit parameters. A failed
  // open is logged; the module then exists unconnected.
  static std::unique_ptr<TDM_44> Create(void* AOwner, const std::string& DatabaseName,
                                        const std::string& UserName,
                                        const std::string& Password,
                                        const std::string& ThreadName);
  TDM_44(const std::string& DatabaseName, const std::string& UserName,
         const std::string& Password, const std::string& ThreadName);
  virtual ~TDM_44();
  TDM_44(const TDM_44&) = delete;
  TDM_44& operator=(const TDM_44&) = delete;

  // Opens the connection when it is not open; true when it is open afterwards.
  bool Connect2DB();
  // True while the module's connection is open.
  bool DbConnected() const noexcept;
  // Closes the connection; true on success.
  virtual bool disconnect(std::string_view Caller, bool DropManager);
  // Closes the connection, sets its parameters again and opens it; the caller reads the
  // connected state afterwards.
  void Reconnect(const std::string& DatabaseName, const std::string& UserName,
                 const std::string& Password, std::string_view Caller);
  // Commits the open transaction of Query; false and logged on error.
  bool CommitTransaction(TKrnQuery& Query);
  // The attachment id of the connection ("current_connection"), asked once per
  // connection; 0 or less when unknown.
  std::int64_t GetAttachmentId();
  // True when the connection is open and more than Limit critical errors were counted.
  bool xDoDBReconnect(std::int32_t Limit);

  // Counts a failure that leaves the connection suspect.
  void CountCriticalError() noexcept { fCriticalErrors.fetch_add(1, std::memory_order_relaxed); }
  std::int32_t CriticalErrors() const noexcept {
    return fCriticalErrors.load(std::memory_order_relaxed);
  }
  // The named connection definition to connect through; empty for the explicit parameters.
  void SetConnectionDefName(std::string Name) { fConnectionDefName = std::move(Name); }
  const std::string& ConnectionDefName() const noexcept { return fConnectionDefName; }
  const std::string& DatabaseName() const noexcept { return fDatabaseName; }
  const std::string& UserName() const noexcept { return fUserName; }
  const std::string& Password() const noexcept { return fPassword; }

  // Receives parameter 586: whether alarms may be passed to the emergency-dispatch
  // service.
  void ppSetEnableReact112(bool Enable);
  bool EnableReact112() const noexcept { return fEnableReact112.load(std::memory_order_relaxed); }

  // The connection.
  TFbAttachment DB1;
  // The module's status query.
  TKrnQuery xSTAQuery;
  // The owning thread's name, for the module's log lines.
  std::string thrname;

 private:
  TFbConnectParams ConnectParams() const;
  void LogError(std::string_view Routine, std::string_view Text) const;

  std::string fDatabaseName;
  std::string fUserName;
  std::string fPassword;
  std::string fConnectionDefName;
  std::int64_t fAttachmentId = 0;
  std::atomic<std::int32_t> fCriticalErrors{0};
  std::atomic<bool> fEnableReact112{false};
};

}  // namespace qardoa::krn
