// The framework programs' Firebird connection: one TFirebirdDatabase per connection with
// the statement interface IDatabase (each statement in a transaction of its own), explicit
// transactions, the engine and on-disk-structure versions of the server and the other
// attachments of the database. Written over the access layer of framework/database.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/database/database.h"
#include "framework/database/firebird_client.h"

namespace qardoa {

// Base of the framework's Firebird objects: constructing one makes sure the process-wide
// binding to the client library exists. The first construction also reads the switch
// "-fbtrace:<file>" (colon optional, name in any case): every connection made from then on
// is traced into that file.
class AFirebird {
 public:
  AFirebird();
  virtual ~AFirebird() = default;
  AFirebird(const AFirebird&) = default;
  AFirebird& operator=(const AFirebird&) = default;

  // The engine's home folder (what the client reads from FIREBIRD). Set it at start, before
  // the first connection and before other threads run.
  static void SetServerHome(const std::string& Value);
};

// A failed version check on connect: carries the two version texts and no message.
class EFirebirdValidateException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFirebirdValidateException)
  EFirebirdValidateException(std::string EngineVersion, std::string ODSVersion)
      : fEngineVersion(std::move(EngineVersion)), fODSVersion(std::move(ODSVersion)) {}
  const std::string& EngineVersion() const noexcept { return fEngineVersion; }
  const std::string& ODSVersion() const noexcept { return fODSVersion; }

 private:
  std::string fEngineVersion;
  std::string fODSVersion;
};

// One other attachment of the database.
struct TFirebirdDatabaseAttachment {
  std::int32_t fId = 0;
  TDateTime fTimestamp = 0;
  std::int32_t fServerPID = 0;
  std::int32_t fRemotePID = 0;
  std::string fRemoteProtocol;
  std::string fRemoteAddress;
  std::string fRemoteProcess;

  static TFirebirdDatabaseAttachment Create(std::int32_t Id, TDateTime Timestamp,
                                            std::int32_t ServerPID, std::int32_t RemotePID,
                                            std::string RemoteProtocol, std::string RemoteAddress,
                                            std::string RemoteProcess);
  // "0x%.6x %s - %s (%s; PID=%d) " of id, time stamp, address, process and remote PID.
  std::string ToString() const;
};
using PFirebirdDatabaseAttachments = std::vector<TFirebirdDatabaseAttachment>;

class TFirebirdDatabase;

// One unit of work: the transaction is started when the wrapper is made and ends with it,
// committed when Commit was set, rolled back otherwise.
class TFirebirdDatabaseTrans {
 public:
  TFirebirdDatabaseTrans(TFbAttachment& Attachment, bool UseRetainingCommit);
  ~TFirebirdDatabaseTrans();
  TFirebirdDatabaseTrans(const TFirebirdDatabaseTrans&) = delete;
  TFirebirdDatabaseTrans& operator=(const TFirebirdDatabaseTrans&) = delete;

  // A statement of this transaction (the caller owns it).
  TFbStatement Prepare(const std::string& QueryText);
  // Runs a statement; true when it changed at least one row (false also when it ran well
  // and changed none).
  bool Exec(const std::string& QueryText, const TQueryParams& Params = {});
  // Makes the work so far durable and goes on in an open transaction.
  void Fix();
  // Marks the unit of work as good: it is committed when the wrapper goes.
  void SetCommit(bool Value) { fCommitted = Value; }
  TFbTransaction& Transaction() { return fTransaction; }

 private:
  TFbAttachment& fAttachment;
  bool fUseRetainingCommit;
  bool fCommitted = false;
  TFbTransaction fTransaction;
};

// A transaction of a connection that the caller starts and ends itself.
class TFirebirdDatabaseTransaction {
 public:
  explicit TFirebirdDatabaseTransaction(TFbAttachment& Attachment) : fAttachment(Attachment) {}
  void StartTransaction(const TFbTransactionOptions& Options = {});
  bool Active() const noexcept { return fTransaction.Active(); }
  void Commit() { fTransaction.Commit(); }
  void Rollback() { fTransaction.Rollback(); }
  // A statement bound to this transaction (the caller owns it).
  TFbStatement GetQuery(const std::string& QueryText) { return fTransaction.Prepare(QueryText); }
  TFbTransaction& Transaction() { return fTransaction; }

 private:
  TFbAttachment& fAttachment;
  TFbTransaction fTransaction;
};

class TFirebirdDatabase : public AFirebird, public IDatabase {
 public:
  // A version pair; 0 in both parts is "not known". A part of 0 counts as unset, so
  // versions such as 3.0 are read again on every request.
  struct TVersion {
    std::int32_t fMajor = 0;
    std::int32_t fMinor = 0;
    bool Assigned() const noexcept { return fMajor != 0 && fMinor != 0; }
    std::string ToString() const;
    bool Equals(std::int32_t AMajor, std::int32_t AMinor) const noexcept {
      return fMajor == AMajor && fMinor == AMinor;
    }
    bool Equals(const std::function<bool(std::int32_t, std::int32_t)>& Condition) const {
      return Condition(fMajor, fMinor);
    }
  };
  using HVersion = TVersion;

  struct TConnectionInfo {
    std::string Path;
    std::string Username;
    std::string Password;
    std::string Host;
    std::uint16_t Port = 0;
  };

  // Name is not used. Without Host the database is opened by the embedded engine; with one,
  // on that server (Port 0: the server's default). Text travels as UTF8.
  TFirebirdDatabase(const std::string& Name, const std::string& Path, const std::string& Host,
                    std::int32_t Port, const std::string& Username, const std::string& Password);
  ~TFirebirdDatabase() override;
  TFirebirdDatabase(const TFirebirdDatabase&) = delete;
  TFirebirdDatabase& operator=(const TFirebirdDatabase&) = delete;

  using IDatabase::Exec;
  using IDatabase::ReqData;
  using IDatabase::ReqValue;

  void Connect() override;
  void Disconnect() override;
  bool Test() override;
  bool TryConnect();
  // On failure Reason holds the caught exception; on success it is empty.
  bool TryConnect(std::exception_ptr& Reason);
  bool Connected() const noexcept { return fConnection.Connected(); }

  std::int64_t Exec(const std::string& QueryText, const TQueryParams& Params) override;
  bool ReqValue(const std::string& QueryText, std::int32_t& Value,
                const TQueryParams& Params) override;
  bool ReqValue(const std::string& QueryText, std::string& Value,
                const TQueryParams& Params) override;
  bool ReqValue(const std::string& QueryText, double& Value,
                const TQueryParams& Params) override;
  // The first column of the first row, which must be a date, time or time stamp.
  bool ReqDateTime(const std::string& QueryText, TDateTime& Value, const TQueryParams& Params = {});
  bool ReqData(const std::string& QueryText, const TQueryDataHandler& Handler,
               const TQueryParams& Params) override;
  bool ReqData(const std::string& QueryText, TFbResultSet& DataSet,
               const TQueryParams& Params) override;

  // A new unit of work on this connection, its transaction started (retaining commit off).
  std::unique_ptr<TFirebirdDatabaseTrans> GetTrans();
  // A new transaction object on this connection, not started.
  std::unique_ptr<TFirebirdDatabaseTransaction> GetTransaction();
  TConnectionInfo GetConnectionInfo() const;
  // The server's current time.
  TDateTime GetTimestamp();

  TVersion EngineVersion();
  TVersion ODSVersion();
  bool Validate();
  bool Validate(std::string& AEngineVersion, std::string& AODSVersion);
  // Whether an engine version goes with an on-disk-structure version.
  static bool VersionsMatch(const TVersion& Engine, const TVersion& ODS);
  // The engine version of a text such as "3.0.11" (0.0 when it holds none).
  static TVersion ParseEngineVersion(const std::string& Text);

  // The other attachments of the database (the caller's own never), oldest first; with
  // OnlyActive also without the idle ones.
  bool GetAttachments(PFirebirdDatabaseAttachments& Attachments, bool OnlyActive);
  // Ends every other attachment of the database.
  void ClearAttachments();

  // "dd.mm.yyyy hh:mm:ss.zzz"
  static std::string Cast(TDateTime Value);

  // With AutoValid, a connect whose versions do not belong together (or cannot be read)
  // detaches before it raises, so the next Connect checks again.
  bool AutoValid() const noexcept { return fAutoValid; }
  void SetAutoValid(bool Value) noexcept { fAutoValid = Value; }
  const TFbConnectParams& Params() const noexcept { return fParams; }
  // The connection itself, for work beyond the statement interface.
  TFbAttachment& Connection() { return fConnection; }

 protected:
  // Hooks for subclasses; empty here. OnLogin may change the parameters of the attachment.
  virtual void OnLogin(TFbConnectParams& AParams);
  // A statement of the interface failed (called before its transaction is rolled back).
  virtual void OnError(const std::exception& AException);
  // Test found the connection gone: OnRecover with the reason, then OnLost. Nothing here
  // reconnects; OnRestored follows the next successful Connect.
  virtual void OnLost();
  virtual void OnRestored();
  virtual void OnRecover(const std::exception& AException);
  virtual void AfterConnect();
  virtual void AfterDisconnect();

 private:
  template <class F>
  void InTransaction(const F& Work);
  template <class F>
  void FirstValue(const std::string& QueryText, const TQueryParams& Params, const F& Take);
  void ClearVersions() noexcept;

  bool fAutoValid = false;
  bool fLost = false;
  TFbConnectParams fParams;
  TFbAttachment fConnection;
  TVersion fCurrentEngineVersion;
  TVersion fCurrentODSVersion;
};

// Trace of every connection made after the switch "-fbtrace" was read: attachments,
// statement texts and transaction ends, one time-stamped line each (no parameter values,
// no passwords). An empty path turns it off.
void SetFirebirdTraceFile(const std::string& Path);

}  // namespace qardoa
