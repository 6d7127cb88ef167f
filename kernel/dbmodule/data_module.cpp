#include "kernel/dbmodule/data_module.h"

#include <algorithm>
#include <exception>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "framework/text/text_case.h"
#include "kernel/dbmodule/connection_definitions.h"
#include "kernel/dbmodule/db_settings.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/db_server_host.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/transport/client_sends.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kClientsAcCode = 99;

TFbTransactionOptions DmTransactionOptions(bool ReadOnly,
                                           TFbIsolation Isolation = TFbIsolation::Snapshot) {
  TFbTransactionOptions options;
  options.Isolation = Isolation;
  options.ReadOnly = ReadOnly;
  options.Wait = true;
  options.LockTimeout = kDmLockTimeoutSeconds;
  return options;
}

// Blank: nothing but blanks and control characters.
bool IsBlankSql(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(),
                     [](char C) { return static_cast<unsigned char>(C) <= ' '; });
}

std::string TrimBlanks(std::string_view Text) {
  std::size_t begin = 0;
  std::size_t end = Text.size();
  while (begin < end && static_cast<unsigned char>(Text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= ' ') --end;
  return std::string(Text.substr(begin, end - begin));
}

const char* BoolText(bool Value) { return Value ? "True" : "False"; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Components

TKrnTransaction::TKrnTransaction(TFbAttachment& Connection, std::string Name,
                                 TFbTransactionOptions Options, bool AutoStartStop)
    : fConnection(Connection),
      fName(std::move(Name)),
      fOptions(Options),
      fAutoStartStop(AutoStartStop) {}

void TKrnTransaction::Start() { fTransaction = fConnection.StartTransaction(fOptions); }

void TKrnTransaction::Commit() {
  if (!Active()) return;
  fTransaction->Commit();
  fTransaction.reset();
}

void TKrnTransaction::Rollback() {
  if (!Active()) return;
  fTransaction->Rollback();
  fTransaction.reset();
}

TFbTransaction& TKrnTransaction::Handle() {
  if (!Active()) throw Exception("Transaction " + fName + " is not active");
  return *fTransaction;
}

void TKrnTransaction::Drop() noexcept {
  try {
    if (Active()) fTransaction->Rollback();
  } catch (...) {  // a dead connection rolls back by itself
  }
  fTransaction.reset();
}

TKrnQuery::TKrnQuery(std::string Name, TKrnTransaction& Transaction, bool FetchAll)
    : fName(std::move(Name)), fTransaction(&Transaction), fFetchAll(FetchAll) {}

void TKrnQuery::SetSQL(std::string Text) {
  Close();
  fSql = std::move(Text);
  fParams.clear();
}

void TKrnQuery::SetParam(std::string_view Name, TFbValue Value) {
  for (auto& [name, value] : fParams)
    if (SameTextIgnoreCase(name, Name)) {
      value = std::move(Value);
      return;
    }
  fParams.emplace_back(std::string(Name), std::move(Value));
}

std::int64_t TKrnQuery::Run(bool OpenOnly) {
  Close();
  if (!fTransaction->Active() && fTransaction->AutoStartStop()) fTransaction->Start();
  TFbStatement statement = fTransaction->Handle().Prepare(fSql);
  for (const auto& [name, value] : fParams) statement.SetParam(name, value);
  if (!OpenOnly && !statement.IsQuery() && statement.ColumnCount() == 0)
    return statement.Execute();
  fRows = statement.Open();
  fOpen = true;
  if (fFetchAll) fRows.Detach();
  return 0;
}

void TKrnQuery::FetchAll() {
  if (fOpen) fRows.Detach();
}

void TKrnQuery::Close() noexcept {
  if (!fOpen) return;
  try {
    fRows.Close();
  } catch (...) {  // the cursor goes with its transaction anyway
  }
  fRows = TFbResultSet();
  fOpen = false;
}

TFbField TKrnQuery::Field(std::size_t Index) const {
  if (!fOpen) throw Exception(fName + ": dataset not in browse mode");
  return fRows.Field(Index);
}

TFbField TKrnQuery::FieldByName(std::string_view Name) const {
  if (!fOpen) throw Exception(fName + ": dataset not in browse mode");
  return fRows.FieldByName(Name);
}

bool TWardexAlarmreactCtrl::AllTargetsSended() {
  if (Target.empty()) return false;
  std::sort(Target.begin(), Target.end());
  std::sort(Sended.begin(), Sended.end());
  return Target == Sended;
}

// ---------------------------------------------------------------------------------------
// Lifecycle

TDM_44::TDM_44()
    : X1_TA(DB1, "X1_TA", DmTransactionOptions(false), false),
      X2_TA(DB1, "X2_TA", DmTransactionOptions(false), false),
      xSTA_TA(DB1, "xSTA_TA", DmTransactionOptions(false), false),
      tmpl_TA(DB1, "tmpl_TA", DmTransactionOptions(true), false),
      taxROQuery(DB1, "taxROQuery", DmTransactionOptions(true), false),
      taxROQuery2(DB1, "taxROQuery2", DmTransactionOptions(true), false),
      taxROQuery3(DB1, "taxROQuery3", DmTransactionOptions(true), true),
      CustQr_TA(DB1, "CustQr_TA", DmTransactionOptions(false), true),
      xtAlarms(DB1, "xtAlarms", DmTransactionOptions(false), true),
      eventsQ_TA(DB1, "eventsQ_TA", DmTransactionOptions(false), true),
      taxWQuery(DB1, "taxWQuery", DmTransactionOptions(false), true),
      Script_TA(DB1, "Script_TA", DmTransactionOptions(false), true),
      Default_RO_TA(DB1, "Default_RO_TA", DmTransactionOptions(true), false),
      Default_TA(DB1, "Default_TA", DmTransactionOptions(false, TFbIsolation::ReadCommitted),
                 false),
      X1("X1", X1_TA),
      X2("X2", X2_TA),
      xSTAQuery("xSTAQuery", xSTA_TA),
      xSTA2Query("xSTA2Query", xSTA_TA),
      tmpl("tmpl", tmpl_TA),
      xROQuery("xROQuery", taxROQuery, true),
      xROQuery2("xROQuery2", taxROQuery2),
      xROQuery3("xROQuery3", taxROQuery3),
      CustQr("CustQr", CustQr_TA),
      xqAlarms("xqAlarms", xtAlarms),
      EventsQ("EventsQ", eventsQ_TA),
      xWQuery("xWQuery", taxWQuery) {
  fParams.CharacterSet = "UTF8";
}

TDM_44::TDM_44(const std::string& dbname, const std::string& user, const std::string& pswd,
               const std::string& OwnerThreadName)
    : TDM_44() {
  fParams.Database = dbname;
  fParams.UserName = user;
  fParams.Password = pswd;
  fIsDefaultEncodingUTF8 = true;
  fOwnerThreadName = OwnerThreadName;
  if (FindConnectionDefinition(kQardoDBConnDef)) fConnectionDefName = std::string(kQardoDBConnDef);
}

std::unique_ptr<TDM_44> TDM_44::Create(void*, const std::string& dbname, const std::string& user,
                                       const std::string& pswd,
                                       const std::string& OwnerThreadName) {
  auto module = std::make_unique<TDM_44>(dbname, user, pswd, OwnerThreadName);
  module->Connect();
  return module;
}

std::unique_ptr<TDM_44> TDM_44::Create(void*, const std::string& dbname, const std::string& user,
                                       const std::string& pswd) {
  auto module = std::make_unique<TDM_44>();
  module->fParams.Database = dbname;
  module->fParams.UserName = user;
  module->fParams.Password = pswd;
  module->Connect();
  return module;
}

TDM_44::~TDM_44() {
  offline.store(true);
  fTMS.clear();
  try {
    CloseConnection();
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("Destroy"), E.what());
  }
}

std::vector<TKrnTransaction*> TDM_44::Transactions() {
  return {&X1_TA,      &X2_TA,      &xSTA_TA,   &tmpl_TA,   &taxROQuery,
          &taxROQuery2, &taxROQuery3, &CustQr_TA, &xtAlarms,  &eventsQ_TA,
          &taxWQuery,  &Script_TA,  &Default_RO_TA, &Default_TA};
}

void TDM_44::DropStatements() noexcept {
  for (TKrnQuery* query : {&X1, &X2, &xSTAQuery, &xSTA2Query, &tmpl, &xROQuery, &xROQuery2,
                           &xROQuery3, &CustQr, &xqAlarms, &EventsQ, &xWQuery})
    query->Close();
  for (TKrnTransaction* transaction : Transactions()) transaction->Drop();
}

void TDM_44::CloseConnection() {
  if (FDEventAlerter1) FDEventAlerter1->Unregister();
  DropStatements();
  DB1.Close();
}

TFbConnectParams TDM_44::EffectiveParams() const {
  if (!fConnectionDefName.empty())
    if (auto defined = FindConnectionDefinition(fConnectionDefName)) return *defined;
  return fParams;
}

void TDM_44::OpenConnection() {
  CloseConnection();
  const TFbConnectParams params = EffectiveParams();
  DB1 = TFbAttachment::Open(params);
  DB1.SetConnectionLostHandler([this] { DB1ConnectionLost(); });
  fParams = params;
}

void TDM_44::Connect() {
  fAttachmentID = -1;
  OpenConnection();
  fLastEventId = 0;
  fEventsViewCount = 100;
  fEventsEnable = false;
  FUpdating = false;
  LastEventSend = 0;
  FCriticalErrorCount.store(0);
  offline.store(false);
}

bool TDM_44::DbConnected() const noexcept {
  try {
    return DB1.Connected();
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("DbConnected"), E.what());
    return false;
  }
}

std::string TDM_44::ThreadPlace(std::string_view Routine) const {
  return "Трэд(" + thrname + ") Функция(TDM_44." + std::string(Routine) + ")";
}

void TDM_44::LogChainError(std::string_view Routine, const std::exception& E,
                           const std::string& PreviosFunction) const {
  KrnLogError(ThreadPlace(Routine) + "  Ошибка:",
              std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
}

bool TDM_44::Connect2DB(bool, bool, const std::string& PreviosFunction) {
  const std::string& owner = fOwnerThreadName;
  const std::string tail = " (" + thrname + ")";
  const std::string head = "(БД connect)  " + owner;
  std::string path;
  std::string user;
  std::string password;
  std::string server;
  bool result = false;
  try {
    LoadDBSettingsFromConfig(path, user, password, server, false);
    WriteThreadLog(head + " X_DB_PATH=\"" + path + "\", X_UserName=\"" + user +
                   "\", X_Server=\"" + server + "\"" + tail);
    // The lookups only make sense for a server that is switched on.
    if (!server.empty() && server.front() != '#') SetDbServerHost(TrimBlanks(server));
    WriteThreadLog(head + " DB1.Connected=" + BoolText(DbConnected()) + tail);
    WriteThreadLog(head + " Сперва закрываем БД." + tail);
    CloseConnection();
    WriteThreadLog(head + " Проверяем параметры подключения" + tail);
    if (server.empty()) {
      WriteThreadLog(head + " Не удалось подключиться к БД(3)..." + server + " " + path + tail);
    } else if (server.front() == '#') {
      server.erase(0, 1);
      CloseConnection();
      WriteThreadLog(head + " Не удалось подключиться к БД(2)..." + server + " " + path + tail);
    } else if (!path.empty() && !user.empty() && !password.empty()) {
      if (HasCyrillicOrSpace(path)) {
        const std::string message = "Путь к файлу рабочей БД \"" + path +
                                    "\" не должен содержать символов кириллицы или пробелов." +
                                    "\r\nИсправьте путь к файлу БД и повторите попытку.";
        KrnLogInfo("connect2DB: " + message);
        throw Exception(message);
      }
      const std::string trimmed = TrimBlanks(server);
      TFbConnectParams params;
      params.Database = path;
      params.UserName = user;
      params.Password = password;
      params.CharacterSet = "UTF8";
      // The item is logged as the settings write it; "localhost" opens the engine in this
      // process with the path alone, any other server is reached over the network.
      const std::string databaseItem = "Database=" + server + ":" + path;
      if (UpperCaseText(trimmed) != "LOCALHOST") {
        std::string scratch;
        params.Host = HasCyrillicOrSpace(server) ? ResolveHostToIPv4Text(scratch, trimmed) : trimmed;
      }
      CloseConnection();
      fConnectionDefName.clear();
      fIsDefaultEncodingUTF8 = true;
      for (const std::string& item : {std::string("DriverID=FB"), databaseItem,
                                      "User_Name=" + user, std::string("CharacterSet=UTF8"),
                                      std::string("OSAuthent=No"), std::string("Pooled=False")})
        KrnLogInfo("    \"" + item + "\"");
      KrnLogInfo("     " + owner + " Пытаемся подключиться к БД " + server + " " + path + tail);
      AddConnectionDefinitionIfMissing(kQardoDBConnDef, params);
      fConnectionDefName = std::string(kQardoDBConnDef);
      try {
        OpenConnection();
        fAttachmentID = -1;
        WriteThreadLog(head + " DB1.Open=" + BoolText(DbConnected()) + tail);
      } catch (const std::exception& E) {
        KrnLogError(thrname + ".Connect2DB", E.what());
        WriteThreadLog(head + " Не удалось подключиться к БД(1)..." + server + " " + path + tail +
                       "\r\nВызовы:" + PreviosFunction);
      }
      result = DbConnected();
    }
  } catch (const std::exception& E) {
    LogChainError("Connect2DB", E, PreviosFunction);
    return false;
  }
  const bool connected = DbConnected();
  KrnLogInfo("     " + owner + " Подключение=" + BoolText(connected) + tail);
  offline.store(!connected);
  return result;
}

void TDM_44::Reconnect(const std::string& DatabaseName, const std::string& user,
                       const std::string& pswd, std::string_view PreviosFunction) {
  try {
    offline.store(true);
    CloseConnection();
    fAttachmentID = -1;
    if (FindConnectionDefinition(kQardoDBConnDef)) {
      fConnectionDefName = std::string(kQardoDBConnDef);
    } else {
      fConnectionDefName.clear();
      fParams.Database = DatabaseName;
      fParams.UserName = user;
      fParams.Password = pswd;
      fParams.CharacterSet = "UTF8";
      fIsDefaultEncodingUTF8 = true;
    }
    try {
      OpenConnection();
    } catch (const std::exception& E) {
      LogChainError("Reconnect", E, std::string(PreviosFunction));
    }
    const bool connected = DbConnected();
    offline.store(!connected);
    WriteThreadLog("(БД connect)  Reconnect к БД Трэд(" + thrname + ") End  = " +
                   BoolText(connected));
  } catch (const std::exception& E) {
    LogChainError("Reconnect", E, std::string(PreviosFunction));
  }
}

bool TDM_44::disconnect(std::string_view PreviosFunction, bool) {
  bool result = true;
  offline.store(true);
  fLastEventId = 0;
  fEventsViewCount = 100;
  try {
    WriteThreadLog("(БД connect)  DB1.Close(Start) (" + thrname + ")");
    CloseConnection();
    fAttachmentID = -1;
    fConnectionDefName.clear();
    KrnSleep(200);
    WriteThreadLog("(БД connect)  DB1.Close(End) (" + thrname + ")");
  } catch (const std::exception& E) {
    LogChainError("disconnect", E, std::string(PreviosFunction));
    result = false;
  }
  try {
    CloseConnection();
  } catch (const std::exception& E) {
    LogChainError("disconnect(DB1.Connected := false)", E, std::string(PreviosFunction));
    result = false;
  }
  return result;
}

void TDM_44::DoDisconnectFromCurrentDB(const std::string& PreviosFunction) {
  try {
    offline.store(true);
    CloseConnection();
    fAttachmentID = -1;
  } catch (const std::exception& E) {
    LogChainError("DoDisconnectFromCurrentDB", E, PreviosFunction);
  }
}

void TDM_44::DB1ConnectionLost() {
  if (KrnDBDefragmenting.load()) return;
  KrnLogInfo("Потеря соединения с БД!(\"" + thrname + "\")");
}

void TDM_44::CheckConnectionLost(const std::exception& E) noexcept {
  try {
    DB1.NoteFailure(E);
  } catch (...) {  // the notice only writes a log line
  }
}

void TDM_44::FDEventAlerter1Alert(const std::string& EventName) { KrnQueueDbEvent(EventName); }

void TDM_44::RegisterEvents(bool DoRegister) {
  if (!DoRegister) {
    if (FDEventAlerter1) FDEventAlerter1->Unregister();
    return;
  }
  if (!FDEventAlerter1)
    FDEventAlerter1 = std::make_unique<TFbEventAlerter>(
        DB1, std::vector<std::string>{"ADD_BAN_ALARM_INFO", "UPDATE_BAN_ALARM_INFO"},
        [this](const std::string& Name) { FDEventAlerter1Alert(Name); });
  FDEventAlerter1->Register();
}

void TDM_44::ShowActiveTransaction(const std::string& PreviosFunction) {
  if (FLookingForActiveTA) return;
  FLookingForActiveTA = true;
  try {
    std::string xml =
        "<TRANSACTIONS><TREAD>" + XMLEscapeAngles(thrname) + "</TREAD><TRANs>";
    try {
      for (TKrnTransaction* transaction : Transactions())
        if (transaction->Active())
          xml += "<TRAN><Name>" + XMLEscapeAngles(transaction->Name()) + "</Name><Date>" +
                 DateTimeToStr(Now()) + "</Date><SQL></SQL></TRAN>";
    } catch (const std::exception& E) {
      KrnLogError("TDM_44.Create(component by transaction in )", E.what());
    }
    xml += "</TRANs></TRANSACTIONS>";
    SendXmlDataToClientsByAcCode2(xml, kClientsAcCode, 0);
  } catch (const std::exception& E) {
    LogChainError("ShowActiveTransaction", E, PreviosFunction);
  }
  FLookingForActiveTA = false;
}

// ---------------------------------------------------------------------------------------
// Primitives

bool TDM_44::StartTransaction(TKrnQuery& Query) {
  if (!TestConnectActive()) return false;
  try {
    CommitTransaction(Query);
    Query.Transaction().Start();
    Query.SetSQL("");
    return true;
  } catch (const std::exception& E) {
    FCriticalErrorCount.fetch_add(1);
    KrnLogError(ThreadPlace("StartTransaction(" + Query.Name()), E.what());
    CheckConnectionLost(E);
    return false;
  }
}

bool TDM_44::CommitTransaction(TKrnQuery& Query) {
  if (offline.load()) return false;
  try {
    if (Query.Active()) {
      Query.Close();
      Query.Transaction().Commit();
    }
    return true;
  } catch (const std::exception& E) {
    FCriticalErrorCount.fetch_add(1);
    KrnLogError(ThreadPlace("CommitTransaction(" + Query.Name()), E.what());
    CheckConnectionLost(E);
    Query.Transaction().Drop();
    return false;
  }
}

void TDM_44::RollbackTransaction(TKrnQuery& Query) {
  try {
    if (Query.Active()) {
      Query.Close();
      Query.Transaction().Rollback();
    }
  } catch (const std::exception& E) {
    FCriticalErrorCount.fetch_add(1);
    KrnLogError(ThreadPlace("RollbackTransaction(" + Query.Name() + ", SQL=" + Query.SQL()),
                E.what());
    CheckConnectionLost(E);
    Query.Transaction().Drop();
  }
}

bool TDM_44::Exec_Query(TKrnQuery& Query, const std::string& SQLstr, bool, bool DoFetchAll) {
  try {
    if (!IsBlankSql(SQLstr)) Query.SetSQL(SQLstr);
    WriteExtMHlTimedLog("------->Трэд(" + thrname + ") " + Query.SQL(), false);
    Query.Run(false);
    if (DoFetchAll) Query.FetchAll();
    SqlStatementCount.fetch_add(1);
    WriteSqlLog(PadStrToLen(thrname, 35, ' ', true) + " ( " + Query.SQL() + " )");
    WriteExtMHlTimedLog("<-------Трэд(" + thrname + ") " + Query.SQL(), false);
    return true;
  } catch (const std::exception& E) {
    FCriticalErrorCount.fetch_add(1);
    CheckConnectionLost(E);
    throw;
  }
}

bool TDM_44::Exec_Query2(TKrnQuery& Query, const std::string& SQLstr, bool, bool DoFetchAll) {
  try {
    if (!IsBlankSql(SQLstr)) Query.SetSQL(SQLstr);
    WriteExtMHlTimedLog("------->Трэд(" + thrname + ") " + Query.SQL(), false);
    Query.Run(true);
    if (DoFetchAll) Query.FetchAll();
    SqlStatementCount.fetch_add(1);
    WriteSqlLog(PadStrToLen(thrname, 35, ' ', true) + " ( " + Query.SQL() + " )");
    WriteExtMHlTimedLog("<-------Трэд(" + thrname + ") " + Query.SQL(), false);
    return true;
  } catch (const std::exception& E) {
    FCriticalErrorCount.fetch_add(1);
    KrnLogError(ThreadPlace("Exec_Query(" + Query.Name() + ", SQL=" + Query.SQL()), E.what());
    CheckConnectionLost(E);
    return false;
  }
}

bool TDM_44::Exec_SQL(TKrnQuery& Query, const std::string& SQLstr, bool DoClose) {
  std::int32_t affected = 0;
  return Exec_SQL(Query, SQLstr, affected, DoClose);
}

bool TDM_44::Exec_SQL(TKrnQuery& Query, const std::string& SQLstr,
                      std::int32_t& AfectedRowsCount, bool DoClose) {
  try {
    if (!IsBlankSql(SQLstr)) {
      if (DoClose) Query.Close();
      Query.SetSQL(SQLstr);
    }
    const std::int64_t changed = Query.Run(false);
    Query.Close();
    AfectedRowsCount = static_cast<std::int32_t>(changed);
    return true;
  } catch (const std::exception& E) {
    FCriticalErrorCount.fetch_add(1);
    KrnLogError(ThreadPlace("Exec_SQL(" + Query.Name() + ", SQL=" + Query.SQL()), E.what());
    CheckConnectionLost(E);
    return false;
  }
}

std::int64_t TDM_44::xGetNextGenValue(const std::string& sqlGetNextGenValue) {
  TFbTransaction transaction =
      DB1.StartTransaction(DmTransactionOptions(false, TFbIsolation::ReadCommitted));
  TFbResultSet rows = transaction.Open(sqlGetNextGenValue);
  const std::int64_t value = rows.Eof() ? 0 : rows.Field(0).AsInt64();
  rows.Close();
  transaction.Commit();
  return value;
}

bool TDM_44::xExecWritingQuery(const std::string& SQLstr) {
  if (!StartTransaction(xSTA2Query)) return false;
  Exec_SQL(xSTA2Query, SQLstr, false);
  return CommitTransaction(xSTA2Query);
}

// ---------------------------------------------------------------------------------------
// Neighbours

// pending: Vehicles, maps and miscellaneous database operations
bool TDM_44::xDoDBReconnect(std::int32_t ErrThreshold) {
  try {
    return !DbConnected() || FCriticalErrorCount.load() > ErrThreshold;
  } catch (const std::exception& E) {
    KrnLogError("xDoDBReconnect: " + thrname + " ->", E.what());
    return false;
  }
}

// pending: Kernel database module: core and start-up load
}  // namespace qardoa::krn
