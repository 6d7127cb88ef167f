#include "framework/database/firebird_database.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "framework/base/command_line.h"
#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "framework/system/app_log.h"
#include "framework/text/regex.h"

namespace qardoa {

namespace {

// The "-fbtrace" trace file; connections copy the flag when they are made.
struct TTrace {
  std::mutex Lock;
  std::string Path;
  std::ofstream File;
};

TTrace& Trace() {
  static TTrace Instance;
  return Instance;
}

bool TraceOn() {
  std::lock_guard Guard(Trace().Lock);
  return Trace().File.is_open();
}

void TraceLine(const void* Connection, const std::string& Text) {
  auto& T = Trace();
  std::lock_guard Guard(T.Lock);
  if (!T.File.is_open()) return;
  T.File << FormatDT("yyyy-mm-dd hh:nn:ss.zzz", Now()) << ' '
         << Format("[0x%.8x] ", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Connection)))
         << Text << '\n';
  T.File.flush();
}

// The value of "-fbtrace" in the arguments (name in any letter case, ":" optional).
std::optional<std::string> TraceSwitch(const std::vector<std::string>& Args) {
  std::string Value;
  if (FindSwitchValue(Args, "fbtrace", Value) && !Value.empty()) return Value;
  return std::nullopt;
}

std::once_flag BindingOnce;

}  // namespace

void SetFirebirdTraceFile(const std::string& Path) {
  auto& T = Trace();
  std::lock_guard Guard(T.Lock);
  if (T.File.is_open()) T.File.close();
  T.Path = Path;
  if (!Path.empty()) T.File.open(Path, std::ios::app);
}

AFirebird::AFirebird() {
  std::call_once(BindingOnce, [] {
    ExecThreadSafe([] {
      EnsureFirebirdBinding();
      if (auto File = TraceSwitch(ProcessArguments())) SetFirebirdTraceFile(*File);
    });
  });
}

void AFirebird::SetServerHome(const std::string& Value) {
  ExecThreadSafe([&] { ::setenv("FIREBIRD", Value.c_str(), 1); });
}

// ---------------------------------------------------------------------------------------

TFirebirdDatabaseAttachment TFirebirdDatabaseAttachment::Create(
    std::int32_t Id, TDateTime Timestamp, std::int32_t ServerPID, std::int32_t RemotePID,
    std::string RemoteProtocol, std::string RemoteAddress, std::string RemoteProcess) {
  TFirebirdDatabaseAttachment A;
  A.fId = Id;
  A.fTimestamp = Timestamp;
  A.fServerPID = ServerPID;
  A.fRemotePID = RemotePID;
  A.fRemoteProtocol = std::move(RemoteProtocol);
  A.fRemoteAddress = std::move(RemoteAddress);
  A.fRemoteProcess = std::move(RemoteProcess);
  return A;
}

std::string TFirebirdDatabaseAttachment::ToString() const {
  return Format("0x%.6x %s - %s (%s; PID=%d) ", fId, DateTimeToStr(fTimestamp), fRemoteAddress,
                fRemoteProcess, fRemotePID);
}

// ---------------------------------------------------------------------------------------

TFirebirdDatabaseTrans::TFirebirdDatabaseTrans(TFbAttachment& Attachment, bool UseRetainingCommit)
    : fAttachment(Attachment),
      fUseRetainingCommit(UseRetainingCommit),
      fTransaction(Attachment.StartTransaction()) {}

TFirebirdDatabaseTrans::~TFirebirdDatabaseTrans() {
  if (!fTransaction.Active()) return;
  try {
    if (fCommitted)
      fTransaction.Commit();
    else
      fTransaction.Rollback();
  } catch (const std::exception& E) {
    // The engine refused to end the unit of work: it is rolled back when the object goes.
    if (TLog* Log = TLog::Current()) Log->Err(&E, "TFirebirdDatabaseTrans.Destroy");
  }
}

TFbStatement TFirebirdDatabaseTrans::Prepare(const std::string& QueryText) {
  return fTransaction.Prepare(QueryText);
}

bool TFirebirdDatabaseTrans::Exec(const std::string& QueryText, const TQueryParams& Params) {
  TFbStatement Stmt = fTransaction.Prepare(QueryText);
  Stmt.SetParams(Params);
  return Stmt.Execute() > 0;
}

void TFirebirdDatabaseTrans::Fix() {
  if (fUseRetainingCommit) {
    fTransaction.CommitRetaining();
    return;
  }
  fTransaction.Commit();
  fTransaction = fAttachment.StartTransaction();
}

void TFirebirdDatabaseTransaction::StartTransaction(const TFbTransactionOptions& Options) {
  fTransaction = fAttachment.StartTransaction(Options);
}

// ---------------------------------------------------------------------------------------

std::string TFirebirdDatabase::TVersion::ToString() const {
  if (!Assigned()) return {};
  if (fMajor >= 0 && fMinor >= 0) return Format("%d.%d", fMajor, fMinor);
  if (fMajor >= 0) return Format("%d", fMajor);
  if (fMinor >= 0) return Format(".%d", fMinor);
  return {};
}

TFirebirdDatabase::TFirebirdDatabase(const std::string& /*Name*/, const std::string& Path,
                                     const std::string& Host, std::int32_t Port,
                                     const std::string& Username, const std::string& Password) {
  fParams.Database = Path;
  fParams.Host = Host;
  fParams.Port = static_cast<std::uint16_t>(Port > 0 && Port <= 65535 ? Port : 0);
  fParams.UserName = Username;
  fParams.Password = Password;
  fParams.Role = "Admin";
  fParams.CharacterSet = "UTF8";
  fParams.Dialect = 3;
}

TFirebirdDatabase::~TFirebirdDatabase() {
  try {
    Disconnect();
  } catch (const std::exception& E) {
    if (TLog* Log = TLog::Current()) Log->Err(&E, "TFirebirdDatabase.Destroy");
  }
}

void TFirebirdDatabase::OnLogin(TFbConnectParams&) {}
void TFirebirdDatabase::OnError(const std::exception&) {}
void TFirebirdDatabase::OnLost() {}
void TFirebirdDatabase::OnRestored() {}
void TFirebirdDatabase::OnRecover(const std::exception&) {}
void TFirebirdDatabase::AfterConnect() {}
void TFirebirdDatabase::AfterDisconnect() {}

void TFirebirdDatabase::ClearVersions() noexcept {
  fCurrentEngineVersion = {};
  fCurrentODSVersion = {};
}

void TFirebirdDatabase::Connect() {
  if (fConnection.Connected()) return;
  TFbConnectParams P = fParams;
  OnLogin(P);
  if (TraceOn()) TraceLine(this, "connect " + P.ConnectionString() + " user " + P.UserName);
  fConnection = TFbAttachment::Open(P);
  ClearVersions();
  if (fAutoValid) {
    // A connection left attached would make the next Connect return without a check.
    try {
      std::string Engine, ODS;
      if (!Validate(Engine, ODS)) throw EFirebirdValidateException(Engine, ODS);
    } catch (...) {
      fConnection.Close();
      ClearVersions();
      throw;
    }
  }
  AfterConnect();
  if (fLost) {
    fLost = false;
    OnRestored();
  }
}

void TFirebirdDatabase::Disconnect() {
  if (!fConnection.Connected()) return;
  if (TraceOn()) TraceLine(this, "disconnect");
  fConnection.Close();
  ClearVersions();
  AfterDisconnect();
}

bool TFirebirdDatabase::Test() {
  if (!fConnection.Connected()) return false;
  if (fConnection.Ping()) return true;
  fLost = true;
  OnRecover(EFirebirdException("Connection lost"));
  OnLost();
  return false;
}

bool TFirebirdDatabase::TryConnect() {
  std::exception_ptr Ignored;
  return TryConnect(Ignored);
}

bool TFirebirdDatabase::TryConnect(std::exception_ptr& Reason) {
  Reason = nullptr;
  try {
    Connect();
    return Connected();
  } catch (...) {
    Reason = std::current_exception();
    return false;
  }
}

template <class F>
void TFirebirdDatabase::InTransaction(const F& Work) {
  if (!fConnection.Connected()) throw EFirebirdException("Database is not connected");
  TFbTransaction Tra = fConnection.StartTransaction();
  try {
    Work(Tra);
    Tra.Commit();
    if (TraceOn()) TraceLine(this, "commit");
  } catch (const std::exception& E) {
    if (TraceOn()) TraceLine(this, std::string("rollback: ") + E.what());
    OnError(E);
    if (Tra.Active()) {
      try {
        Tra.Rollback();
      } catch (const std::exception&) {
        // the statement's error is the one to report; the transaction goes with Tra
      }
    }
    throw;
  }
}

std::int64_t TFirebirdDatabase::Exec(const std::string& QueryText, const TQueryParams& Params) {
  std::int64_t Rows = 0;
  InTransaction([&](TFbTransaction& Tra) {
    if (TraceOn()) TraceLine(this, "exec " + QueryText);
    TFbStatement Stmt = Tra.Prepare(QueryText);
    Stmt.SetParams(Params);
    Rows = Stmt.Execute();
  });
  return Rows;
}

template <class F>
void TFirebirdDatabase::FirstValue(const std::string& QueryText, const TQueryParams& Params,
                                   const F& Take) {
  InTransaction([&](TFbTransaction& Tra) {
    if (TraceOn()) TraceLine(this, "value " + QueryText);
    TFbStatement Stmt = Tra.Prepare(QueryText);
    Stmt.SetParams(Params);
    TFbResultSet Rs = Stmt.Open();
    if (Rs.Eof()) throw EFirebirdFieldException("Query returned no row: " + QueryText);
    if (Rs.FieldCount() == 0) throw EFirebirdFieldException("Query returned no column: " + QueryText);
    TFbField Field = Rs.Field(0);
    if (Field.IsNull()) throw EFirebirdFieldException("Query returned NULL: " + QueryText);
    Take(Field);
  });
}

bool TFirebirdDatabase::ReqValue(const std::string& QueryText, std::int32_t& Value,
                                 const TQueryParams& Params) {
  FirstValue(QueryText, Params, [&](const TFbField& F) { Value = F.AsInteger(); });
  return true;
}

bool TFirebirdDatabase::ReqValue(const std::string& QueryText, std::string& Value,
                                 const TQueryParams& Params) {
  Value.clear();
  FirstValue(QueryText, Params, [&](const TFbField& F) { Value = F.AsString(); });
  return true;
}

bool TFirebirdDatabase::ReqValue(const std::string& QueryText, double& Value,
                                 const TQueryParams& Params) {
  FirstValue(QueryText, Params, [&](const TFbField& F) { Value = F.AsDouble(); });
  return true;
}

bool TFirebirdDatabase::ReqDateTime(const std::string& QueryText, TDateTime& Value,
                                    const TQueryParams& Params) {
  FirstValue(QueryText, Params, [&](const TFbField& F) { Value = F.AsDateTime(); });
  return true;
}

bool TFirebirdDatabase::ReqData(const std::string& QueryText, const TQueryDataHandler& Handler,
                                const TQueryParams& Params) {
  InTransaction([&](TFbTransaction& Tra) {
    if (TraceOn()) TraceLine(this, "data " + QueryText);
    TFbStatement Stmt = Tra.Prepare(QueryText);
    Stmt.SetParams(Params);
    TFbResultSet Rs = Stmt.Open();
    if (!Rs.Eof() && Handler) Handler(Rs);
  });
  return true;
}

bool TFirebirdDatabase::ReqData(const std::string& QueryText, TFbResultSet& DataSet,
                                const TQueryParams& Params) {
  InTransaction([&](TFbTransaction& Tra) {
    if (TraceOn()) TraceLine(this, "data " + QueryText);
    TFbStatement Stmt = Tra.Prepare(QueryText);
    Stmt.SetParams(Params);
    TFbResultSet Rs = Stmt.Open();
    Rs.Detach();
    DataSet = std::move(Rs);
  });
  return true;
}

std::unique_ptr<TFirebirdDatabaseTrans> TFirebirdDatabase::GetTrans() {
  return std::make_unique<TFirebirdDatabaseTrans>(fConnection, false);
}

std::unique_ptr<TFirebirdDatabaseTransaction> TFirebirdDatabase::GetTransaction() {
  return std::make_unique<TFirebirdDatabaseTransaction>(fConnection);
}

TFirebirdDatabase::TConnectionInfo TFirebirdDatabase::GetConnectionInfo() const {
  return {fParams.Database, fParams.UserName, fParams.Password, fParams.Host, fParams.Port};
}

TDateTime TFirebirdDatabase::GetTimestamp() {
  TDateTime Value = 0;
  ReqDateTime("select cast('now' as timestamp) from rdb$database;", Value);
  return Value;
}

TFirebirdDatabase::TVersion TFirebirdDatabase::ParseEngineVersion(const std::string& Text) {
  static const TRegex Pattern("(\\d+).(\\d+)");
  TVersion V;
  if (auto M = Pattern.Search(Text)) {
    try {
      V.fMajor = std::stoi((*M)[1]);
      V.fMinor = std::stoi((*M)[2]);
    } catch (const std::exception&) {
      V = {};  // digits beyond 32 bits: no version
    }
  }
  return V;
}

TFirebirdDatabase::TVersion TFirebirdDatabase::EngineVersion() {
  if (!fCurrentEngineVersion.Assigned()) {
    std::string Text;
    ReqValue("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database;", Text);
    fCurrentEngineVersion = ParseEngineVersion(Text);
  }
  return fCurrentEngineVersion;
}

TFirebirdDatabase::TVersion TFirebirdDatabase::ODSVersion() {
  if (!fCurrentODSVersion.Assigned()) {
    ReqData("select MON$ODS_MAJOR, MON$ODS_MINOR from MON$DATABASE;", [this](TFbResultSet& Rs) {
      fCurrentODSVersion.fMajor = Rs.Field(0).AsInteger();
      fCurrentODSVersion.fMinor = Rs.Field(1).AsInteger();
    });
  }
  return fCurrentODSVersion;
}

bool TFirebirdDatabase::VersionsMatch(const TVersion& Engine, const TVersion& ODS) {
  if (Engine.Equals(3, 0)) return ODS.fMajor == 12;
  if (Engine.Equals(2, 5)) return ODS.Equals(11, 2);
  if (Engine.Equals(2, 1)) return ODS.Equals(11, 1);
  if (Engine.Equals(2, 0)) return ODS.Equals(11, 0);
  if (Engine.Equals(1, 5)) return ODS.Equals(10, 1);
  if (Engine.Equals(1, 0)) return ODS.Equals(10, 0);
  return false;
}

bool TFirebirdDatabase::Validate() {
  std::string Engine, ODS;
  return Validate(Engine, ODS);
}

bool TFirebirdDatabase::Validate(std::string& AEngineVersion, std::string& AODSVersion) {
  const TVersion Engine = EngineVersion();
  const TVersion ODS = ODSVersion();
  AEngineVersion = Engine.ToString();
  AODSVersion = ODS.ToString();
  return VersionsMatch(Engine, ODS);
}

bool TFirebirdDatabase::GetAttachments(PFirebirdDatabaseAttachments& Attachments, bool OnlyActive) {
  std::string Sql =
      "select * from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION";
  if (OnlyActive) Sql += " and MON$STATE <> 0";
  Sql += " order by MON$TIMESTAMP;";
  TFbResultSet Rs;
  const bool Result = ReqData(Sql, Rs);
  Attachments.clear();
  Attachments.reserve(Rs.RecordCount());
  for (; !Rs.Eof(); Rs.Next())
    Attachments.push_back(TFirebirdDatabaseAttachment::Create(
        Rs["MON$ATTACHMENT_ID"].AsInteger(), Rs["MON$TIMESTAMP"].AsDateTime(),
        Rs["MON$SERVER_PID"].AsInteger(), Rs["MON$REMOTE_PID"].AsInteger(),
        Rs["MON$REMOTE_PROTOCOL"].AsString(), Rs["MON$REMOTE_ADDRESS"].AsString(),
        Rs["MON$REMOTE_PROCESS"].AsString()));
  return Result;
}

void TFirebirdDatabase::ClearAttachments() {
  Exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION;");
}

std::string TFirebirdDatabase::Cast(TDateTime Value) {
  return FormatDT("dd.mm.yyyy hh:nn:ss.zzz", Value);
}

}  // namespace qardoa
