// The kernel's data module: one Firebird connection with a fixed set of transactions and
// statements on it, the primitives through which every database operation of the kernel
// starts, runs and commits, and the typed one-statement routines. Every database-using
// kernel thread owns one module; the kernel start-up owns the main one ("mdm"). A module
// is used by one thread at a time and takes no lock of its own.
//
// The operation sets of the other database subsystems are companion files of their own
// directories that take a TDM_44&; they use the statements and primitives declared here.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/database/firebird_client.h"
#include "framework/database/firebird_events.h"
#include "kernel/custcache/db_api_queries.h"
#include "kernel/dbmodule/db_stat_snapshot.h"

namespace qardoa::krn {

// The cache loads of the start-up, in their order (after the latest events and the strings
// table come the objects, and so on). P names a load that is still pending (declared and
// given a do-nothing body here), R one that has its own declaration and body.
#define KRN_STARTUP_CACHE_LOADS(P, R)                                                      \
  R(xKrnGetSomeLatestEvents) R(xKrnFillInMemObjects3) R(xKrnFillInObjLinksTable)            \
  R(xKrnFillInStringsTable) R(xLoadRangeTable) R(xLoadAllScriptStuff)                       \
  R(xKrnFillInLocalRequestsTable) R(xKrnFillInMemPersonsAndKeys)                            \
  R(xKrnLoadDeviceConnectivityTable) R(xInitTacticsParams) R(xKrnFillInMemCusts3)           \
  R(xKrnFillInCustNotificationStatus) R(xKrnFillInMemACustsXO) R(xKrnFillInLocalAlarmsTable) \
  R(xMPO_FillAlarmsTable) R(xKrnFillInTzs) R(xKrnFillInPhones) R(xKrnFillInOpsTypes)        \
  R(xGetXmlPotsList) R(xKrnFillInCarRegions) R(xKrnFillInWayPoints) R(xFillReactionGZch)    \
  R(xKrnFillInTempDevConInfoTab) R(xKrnFillTimeZones) R(xKrnFillInInfoModesWork)           \
  P(xFillArmedInOutRezTimeFromDB) P(section_Load) P(InitUsersRight)                         \
  P(GetDBListEventsForFilterHistory)
#define KRN_STARTUP_LOAD_NONE(Name)

struct TAlarmRec;
struct TLinkInfo;
struct TKrnCustRec;
struct TKrnAlarmRec;
struct TOperReqsRec;
struct TmpoAlarmRec;
struct TReqRecType1;
struct TKrnMsgHandlerRec;
struct TEventRec;
struct TKrnConfigTreeNodeRec2;
struct TKrnMemoryStream;
struct TEventFullInfoRecord;
struct TKrnEventHandlerRec;
struct TKrnConfigTreeNodeRec2;

struct TKrnMemoryStream;

// One column of an OBJECTS row and its new value; the column must be one of
// kObjectColumns.
struct TObjectColumnValue {
  std::string Column;
  TFbValue Value;
};
inline constexpr std::string_view kObjectColumns[] = {"PARID", "NUMBER", "LABEL", "NCNTYPE",
                                                      "NCN",   "ISACTIVE", "CUST_ID", "ZONE_ID"};

// One ROM field of a device as a device reports it.
struct TObjRomField {
  std::int32_t Type = 0;
  std::string Data;
  std::string Dt;
  std::int32_t DtOffset = 0;
};

// Seconds a transaction waits on a lock conflict before the statement fails.
inline constexpr std::uint32_t kDmLockTimeoutSeconds = 10;

// A transaction component of the module, bound to the module's connection.
class TKrnTransaction : public TDbApiTransaction {
 public:
  TKrnTransaction(TFbAttachment& Connection, std::string Name, TFbTransactionOptions Options,
                  bool AutoStartStop);
  TKrnTransaction(const TKrnTransaction&) = delete;
  TKrnTransaction& operator=(const TKrnTransaction&) = delete;

  const std::string& Name() const noexcept { return fName; }
  bool AutoStartStop() const noexcept { return fAutoStartStop; }
  const TFbTransactionOptions& Options() const noexcept { return fOptions; }
  bool Active() const noexcept override { return fTransaction && fTransaction->Active(); }
  void Start() override;
  void Commit() override;
  void Rollback();
  // The running transaction; raises when none runs.
  TFbTransaction& Handle() override;
  // Forgets the transaction; one still running rolls back, errors are dropped.
  void Drop() noexcept;

 private:
  TFbAttachment& fConnection;
  std::string fName;
  TFbTransactionOptions fOptions;
  bool fAutoStartStop;
  std::optional<TFbTransaction> fTransaction;
};

// A statement component: its text and parameters, the transaction it is bound to and, once
// run, its rows (forward only).
class TKrnQuery {
 public:
  TKrnQuery(std::string Name, TKrnTransaction& Transaction, bool FetchAll = false);
  TKrnQuery(const TKrnQuery&) = delete;
  TKrnQuery& operator=(const TKrnQuery&) = delete;

  const std::string& Name() const noexcept { return fName; }
  TKrnTransaction& Transaction() noexcept { return *fTransaction; }
  // True while the statement's transaction runs.
  bool Active() const noexcept { return fTransaction->Active(); }

  const std::string& SQL() const noexcept { return fSql; }
  // A new text; the parameters set before are dropped and the rows closed.
  void SetSQL(std::string Text);
  // A value for ":Name" in the current text, bound when the statement runs.
  void SetParam(std::string_view Name, TFbValue Value);

  // Runs the current text in the bound transaction (started here when it is not running
  // and the transaction starts by itself). OpenOnly: the text must return rows. Returns
  // the number of rows changed (0 for a statement that returned rows).
  std::int64_t Run(bool OpenOnly);
  // Reads every remaining row now.
  void FetchAll();

  // Drops the rows; the text and the transaction stay.
  void Close() noexcept;
  bool IsOpen() const noexcept { return fOpen; }
  bool Eof() const noexcept { return !fOpen || fRows.Eof(); }
  bool Next() { return fOpen && fRows.Next(); }
  std::size_t RecordCount() const noexcept { return fOpen ? fRows.RecordCount() : 0; }
  std::size_t FieldCount() const noexcept { return fOpen ? fRows.FieldCount() : 0; }
  TFbField Field(std::size_t Index) const;
  TFbField FieldByName(std::string_view Name) const;

 private:
  std::string fName;
  TKrnTransaction* fTransaction;
  bool fFetchAll;
  std::string fSql;
  std::vector<std::pair<std::string, TFbValue>> fParams;
  TFbResultSet fRows;
  bool fOpen = false;
};

// The ids an alarm hand-off must reach and the ids it reached.
struct TWardexAlarmreactCtrl {
  std::vector<std::int32_t> Target;
  std::vector<std::int32_t> Sended;
  // False for an empty Target; otherwise sorts both and compares them.
  bool AllTargetsSended();
};

class TDM_44 {
 public:
  // The place an operation logs its failures under: "Трэд(<thread>) Функция(TDM_44.<Routine>)".
  std::string ThreadPlace(std::string_view Routine) const;
  // Builds the module and connects it: through the shared definition when it exists,
  // otherwise with the given parameters. A connection error reaches the caller.
  static std::unique_ptr<TDM_44> Create(void* AOwner, const std::string& dbname,
                                        const std::string& user, const std::string& pswd,
                                        const std::string& OwnerThreadName);
  // The second form: the layout's connection parameters with only the database, user name
  // and password replaced (no shared definition); a connection error reaches the caller.
  static std::unique_ptr<TDM_44> Create(void* AOwner, const std::string& dbname,
                                        const std::string& user, const std::string& pswd);
  // Builds the module without connecting; Connect or Connect2DB connects it.
  TDM_44(const std::string& dbname, const std::string& user, const std::string& pswd,
         const std::string& OwnerThreadName);
  // The main module: built from the layout alone; Connect2DB connects it.
  TDM_44();
  virtual ~TDM_44();
  TDM_44(const TDM_44&) = delete;
  TDM_44& operator=(const TDM_44&) = delete;

  // Connects through the shared definition when it exists, otherwise with the creator's
  // parameters; raises on failure.
  void Connect();
  // Connects with the kernel's database settings; true when connected.
  bool Connect2DB(bool ShowErrorInfo = false, bool DoRefreshIniFile = false,
                  const std::string& PreviosFunction = "");
  bool DbConnected() const noexcept;
  void DoDisconnectFromCurrentDB(const std::string& PreviosFunction);
  // Reconnects; check DbConnected or offline afterwards.
  void Reconnect(const std::string& DatabaseName, const std::string& user,
                 const std::string& pswd, std::string_view PreviosFunction);
  // Closes the connection; false when closing raised.
  virtual bool disconnect(std::string_view PreviosFunction, bool DoDropFDManager);
  // Full records of an alarm, a mobile-object alarm and a request for the workstations'
  // packets; false after an error (the numeric head is set whatever happens), for a
  // mobile-object alarm whose object is gone, and for a request of a type other than 1.
  bool xFillInFullAlarmRec(const TAlarmRec& AR, TKrnAlarmRec& EAR,
                           const std::string& PreviosFunction);
  bool xFillInMPOAlarmRec(const TmpoAlarmRec& AR, TKrnAlarmRec& EAR,
                          const std::string& PreviosFunction);
  bool xFillInFullReqRec(const TOperReqsRec& RR, TReqRecType1& RRE,
                         const std::string& PreviosFunction);
  // The events other processes wrote after CurrentId, into the event tape; true when one
  // was added.
  bool xKrnGetForeignEventsWithGreaterId(std::uint32_t CurrentId,
                                         const std::string& PreviosFunction);
  // The full record of a tape event for the workstations' feeds; false after an error.
  bool xFillInFullEventRec(const TEventRec& ER, TEventFullInfoRecord& EER,
                           const std::string& PreviosFunction);
  // Listens (true) or stops listening (false) for the database events "ADD_BAN_ALARM_INFO"
  // and "UPDATE_BAN_ALARM_INFO"; an error reaches the caller.
  void RegisterEvents(bool DoRegister);
  // Sends the report of the running transactions to the clients of application code 99.
  void ShowActiveTransaction(const std::string& PreviosFunction);
  // The connection was lost: noted in the main log unless the database is being
  // defragmented.
  void DB1ConnectionLost();
  // A database event arrived: handed to the kernel's request queue by name.
  void FDEventAlerter1Alert(const std::string& EventName);

  // Applies the object's property document ei to its node and to the object cache's side
  // tables; an error ends it with a log line, keeping what earlier stages wrote.
  void xGetObjectExtInfo(const std::string& ei, TKrnConfigTreeNodeRec2& krnobj,
                         const std::string& PreviosFunction, bool isFirstInitCache);

  // Reloads after a change in the database. xObjectModifyOrAdd reads the object of the
  // notice ei ("<ID>", "<IDOPER>", "<IDAPP>", "<UPDXML>") into the object cache, tells the
  // clients (at once with instantUpd) and reloads its card; the id, -1 without one.
  // xObjectDelete removes the object of ei and tells the clients; the id, -1 without one
  // or for one that is no number. xCustModifyOrAdd reads one card into the card cache
  // (DoItInOpenedTr: xROQuery's transaction runs already); 0, or -1 on failure.
  // xCustModifyOrAdd_All does so for every card bound to an object and a range.
  // xDogModifyOrAdd reads one contract (all of them for an Id_Dog below 0) and writes the
  // ids of the contract's cards into aMS; the last id written or 0, -1 without a card cache.
  std::int32_t xObjectModifyOrAdd(const std::string& ei, bool Modify, const std::string& PreviosFunction,
                                  bool instantUpd);
  std::int32_t xObjectDelete(const std::string& ei, std::int32_t objCode);
  std::int32_t xCustModifyOrAdd(std::int32_t Id_Cust, const std::string& PreviosFunction, bool DoItInOpenedTr,
                                bool DoQueryBlobs);
  std::int32_t xCustModifyOrAdd_All(const std::string& PreviosFunction);
  std::int32_t xDogModifyOrAdd(std::int32_t Id_Dog, TKrnMemoryStream* aMS, const std::string& PreviosFunction,
                               bool DoItInOpenedTr);

  // Start-up loads of the customer-side caches; each logs its own failure and keeps what
  // it added before it.
  void xKrnFillInMemCusts3(const std::string& PreviosFunction);
  // The card of the row the query stands on; false when a column cannot be read.
  bool xFillCustStructureByQuery(TKrnQuery* Query, TKrnCustRec& tmpCust, bool FillAllFields,
                                 bool FillFieldsEx);
  void xKrnFillInCustNotificationStatus(const std::string& PreviosFunction);
  void xKrnFillInMemACustsXO(const std::string& PreviosFunction);
  void xKrnFillInTzs(const std::string& PreviosFunction);
  void xKrnFillInPhones(const std::string& PreviosFunction);
  void xKrnFillTimeZones(const std::string& PreviosFunction);
  // The key holders, their keys and the zone sanctions, in one read transaction; true when
  // all three tables were read to the end. Only then are keys and sanctions that the
  // database no longer holds removed from their caches.
  bool xKrnFillInMemPersonsAndKeys(const std::string& PreviosFunction);
  // Start-up loads of the event tape (an error reaches the caller), the open requests and
  // alarms, the equipment types and the test-mode timers; false when the read did not run.
  bool xKrnGetSomeLatestEvents(const std::string& PreviosFunction);
  bool xKrnFillInLocalRequestsTable(const std::string& PreviosFunction);
  bool xKrnFillInLocalAlarmsTable(const std::string& PreviosFunction);
  bool xKrnFillInOpsTypes(const std::string& PreviosFunction);
  bool xKrnFillInInfoModesWork(const std::string& PreviosFunction);
  // The map regions with the car bindings, then their route points; false when the read
  // did not run.
  bool xKrnFillInCarRegions(const std::string& PreviosFunction, bool WriteToKrnLog = true);
  bool xKrnFillInWayPoints(const std::string& PreviosFunction, bool WriteToKrnLog = true);
  // The reaction caches from the reaction tables, replayed without writing back; lives with
  // the reaction operations in dbops.
  bool xFillReactionGZch(const std::string& PreviosFunction, bool WriteToKrnLog = true);
  // The kernel's alarm-pot list from TABLE283; lives with the dictionary documents in dbops.
  bool xGetXmlPotsList(const std::string& PreviosFunction, bool WriteToKrnLog = true);
  // The mobile-object alarm table from MPO_ALARMS; lives with the mobile-object alarms in dbops.
  bool xMPO_FillAlarmsTable(const std::string& PreviosFunction);
  // Set by this start's card and object loads when they read to the end; the alarm and
  // timer loads delete rows of missing cards and objects only then.
  bool fCustsLoaded = false;
  bool fObjectsLoaded = false;

  // Start-up loads of the object tree and the object cache's side tables; each logs its
  // own failure, keeps what it added before it and answers whether it added anything.
  bool xKrnFillInMemObjects3(const std::string& PreviosFunction);
  bool xKrnFillInStringsTable(const std::string& PreviosFunction, bool DoClearTable = false);
  bool xKrnFillInObjLinksTable(const std::string& PreviosFunction);
  bool xLoadRangeTable(const std::string& PreviosFunction);
  bool xLoadAllScriptStuff(const std::string& PreviosFunction);
  bool xKrnFillInTempDevConInfoTab(const std::string& PreviosFunction);
  bool xKrnLoadDeviceConnectivityTable(const std::string& PreviosFunction);

  // Statement primitives.
  bool StartTransaction(TKrnQuery& Query);
  bool CommitTransaction(TKrnQuery& Query);
  void RollbackTransaction(TKrnQuery& Query);
  bool Exec_Query(TKrnQuery& Query, const std::string& SQLstr, bool GoToFirstRecord,
                  bool DoFetchAll);
  bool Exec_Query2(TKrnQuery& Query, const std::string& SQLstr, bool GoToFirstRecord,
                   bool DoFetchAll);
  bool Exec_SQL(TKrnQuery& Query, const std::string& SQLstr, bool DoClose);
  bool Exec_SQL(TKrnQuery& Query, const std::string& SQLstr, std::int32_t& AfectedRowsCount,
                bool DoClose);
  std::int64_t xGetNextGenValue(const std::string& sqlGetNextGenValue);
  bool xExecWritingQuery(const std::string& SQLstr);

  // Typed one-statement routines.
  std::int64_t xGetIntValueTemplateFunc(const std::string& SQLstr, const std::string& FuncName,
                                        bool& RaiseExp, const std::string& PreviosFunction);
  std::int64_t xGetIntValueTemplateFunc(const std::string& SQLstr, const std::string& FuncName,
                                        const std::string& PreviosFunction);
  std::string xGetStringValueTemplateFunc(const std::string& SQLstr, const std::string& FuncName,
                                          bool& RaiseExp, const std::string& PreviosFunction);
  std::string xGetStringValueTemplateFunc(const std::string& SQLstr, const std::string& FuncName,
                                          const std::string& PreviosFunction);
  TDateTime xGetDateTimeValueTemplateFunc(const std::string& SQLstr, const std::string& FuncName,
                                          bool& RaiseExp, const std::string& PreviosFunction);
  TDateTime xGetDateTimeValueTemplateFunc(const std::string& SQLstr, const std::string& FuncName,
                                          const std::string& PreviosFunction);
  std::int32_t xGet1DateTimeValuesTemplateFunc(const std::string& SQLstr, TDateTime& dt,
                                               const std::string& FuncName,
                                               const std::string& PreviosFunction);
  std::int32_t xGet1Int1StrValuesTemplateFunc(const std::string& SQLstr, std::string& s1,
                                              const std::string& FuncName,
                                              const std::string& PreviosFunction);
  std::int32_t xGet2IntValuesTemplateFunc(const std::string& SQLstr, std::int32_t& par2,
                                          const std::string& FuncName,
                                          const std::string& PreviosFunction);
  std::int32_t xGet3IntValuesTemplateFunc(const std::string& SQLstr, std::int32_t& par2,
                                          std::int32_t& par3, const std::string& FuncName,
                                          const std::string& PreviosFunction);
  std::int32_t xGet4IntValuesTemplateFunc(const std::string& SQLstr, std::int32_t& par2,
                                          std::int32_t& par3, std::int32_t& par4,
                                          const std::string& FuncName,
                                          const std::string& PreviosFunction);
  std::int32_t xGetIntValueTemplateFuncWithExistingQuery(TKrnQuery& q, const std::string& SQLstr,
                                                         const std::string& FuncName,
                                                         const std::string& PreviosFunction);
  bool xGetStrValuesTemplateFunc2List(const std::string& SQLstr, std::vector<std::string>& lst,
                                      const std::string& FuncName,
                                      const std::string& PreviosFunction);
  bool xGetAllStrValuesTemplateFunc2List(const std::string& SQLstr,
                                         std::vector<std::string>& lst,
                                         const std::string& FuncName,
                                         const std::string& PreviosFunction);
  bool xExecSQL(const std::string& SQLstr, const std::string& ErrInfo,
                const std::string& PreviosFunction);
  bool xExecSQLwithRead(const std::string& SQLstr, const std::string& ErrInfo,
                        const std::string& PreviosFunction);
  bool xExecSQL(TKrnQuery& q, const std::string& SQLstr, const std::string& ErrInfo,
                const std::string& PreviosFunction);
  bool xExecSQL_ByNewParam(const std::string& SQLstr, const std::string& ErrInfo,
                           const std::string& PreviosFunction);
  bool xExecSQL_ByNewParam(TKrnQuery& q, const std::string& SQLstr, const std::string& ErrInfo,
                           const std::string& PreviosFunction);
  std::string xGetLabelsLabel(std::int32_t LabId, const std::string& PreviosFunction);
  TDateTime xGetServerTime(const std::string& fName, const std::string& PreviosFunction);

  // Events and states.
  // Writes one event: the row through the deferred-SQL queue, the card's last event, the
  // event tape. The id (EvId when given, else a new one), or 0 when none could be had.
  std::uint32_t xLogEvent(std::int32_t ObjId, std::int32_t UserId, std::int32_t Code,
                          std::int32_t MsgId, std::uint32_t EvClass, std::int32_t CustId,
                          std::int32_t XoId, const std::string& AddInfo);
  std::uint32_t xLogEvent(std::int32_t ObjId, std::int32_t UserId, std::int32_t Code,
                          std::int32_t MsgId, std::uint32_t EvClass, std::int32_t CustId,
                          std::int32_t XoId, const std::string& AddInfo, TDateTime MSG_DT);
  std::uint32_t xLogEvent(std::int32_t ObjId, std::int32_t UserId, std::int32_t Code,
                          std::int32_t MsgId, std::uint32_t EvClass, std::int32_t CustId,
                          std::int32_t XoId, const std::string& AddInfo,
                          const std::string& PreviosFunction);
  std::uint32_t xLogEvent(std::int32_t ObjId, std::int32_t UserId, std::int32_t Code,
                          std::int32_t MsgId, std::uint32_t EvClass, std::int32_t CustId,
                          std::int32_t XoId, const std::string& AddInfo, TDateTime MSG_DT,
                          const std::string& PreviosFunction, std::uint32_t EvId);
  // The next event id: from EVENTS_GEN, or from the reserved block while the database is
  // defragmented; 0 on failure.
  std::uint32_t xGetNextEventId();
  // Reserves (true) or releases (false) the block of event ids of a defragmentation run.
  bool xUpdateEventsGen2(bool DoSetPool);
  bool xUpdateEventsGen(bool DoSetPool);
  // Moves EVENTS_GEN past the highest id used (0: read from the events table) when it lags;
  // true when it was moved.
  bool xVerifyEventsGen(std::uint32_t CurMaxEventIdValue);
  // An event from the tape, else from the events table (the row then joins the tape).
  std::optional<TEventRec> xGetEventRecById(std::uint32_t eventId, const std::string& PreviosFunction);
  std::string xGetEventInfoById(std::uint32_t eventId, const std::string& PreviosFunction);
  // The card's last event from the tape, else the row LastEventId (set to the id read).
  std::optional<TEventRec> xGetLastEventRecByCustId(std::int32_t Id_Cust, std::uint32_t& LastEventId,
                                                    const std::string& PreviosFunction);
  // Names and texts of a full event record by its class bits; false after an error.
  bool xApplyEventClass(TEventFullInfoRecord& EER, const std::string& PreviosFunction);
  // Writes the states of the object (-1 keeps a value): the node, then one statement on the
  // deferred-SQL queue; nothing for an id below 1.
  bool xUpdateDeviceState(std::int32_t deviceId, std::int32_t newState, std::int32_t NewExtState,
                          std::int32_t NewHWState);
  // As xUpdateDeviceState, with the object's last message code.
  bool xUpdateDeviceStateWithPmCode(std::int32_t deviceId, std::int32_t newState,
                                    std::int32_t NewExtState, std::int32_t NewHWState,
                                    std::int32_t PmCode);
  // xUpdateDeviceState for each node from Id_From up to Id_To (only active ones with
  // CheckIsActive); nothing when Id_To is no ancestor.
  void xUpdateDeviceChainStates(std::int32_t Id_From, std::int32_t Id_To, std::int32_t newState,
                                std::int32_t NewExtState, std::int32_t NewHWState, bool CheckIsActive);
  // xUpdateDeviceState for the device's loops whose subtype bit (subtype - 1) is in the mask.
  void xUpdateAllShleifs(std::int32_t deviceId, std::uint32_t ShlTypeMask, std::int32_t newState,
                         std::int32_t NewExtState, std::int32_t NewHWState);
  // Sets or clears the active bit of the device: node, objects row, property document.
  void xUpdateDeviceOnFlag(std::int32_t deviceId, bool DoEnable);
  // Changes the card's flag word (cache, row, clients); with writeEvent and addFlag 1 the
  // regime-time event 931 (setFlag) or 930.
  void xUpdateFlagCust(std::int32_t objid, std::int32_t custId, std::uint16_t addFlag, bool setFlag,
                       bool writeEvent, std::uint16_t eraseMask);
  // Queues the panel's new serial number into its stored configuration.
  void xUpdatePPKSerialNum(std::int32_t PPK_id, std::int32_t NewSeriaNumber);
  // Fills the card fields of a message record from its card and the object states of its
  // loop or device; true when the card is cached. Lives with the card info reads in dbops.
  bool xGetCustInfo2(TKrnMsgHandlerRec& MHR);
  // Stores the device's current connection channel state.
  bool xUpdateDeviceConnInfo(std::int32_t ObjId);
  // The id of the GPRS profile with these settings, created when missing; -1 on failure.
  std::int32_t xAddGPRSProfile(const std::string& title, const std::string& apn,
                               const std::string& apnLogin, const std::string& apnPass,
                               const std::string& extIP, const std::string& extPort,
                               std::int32_t opsosID);
  // Writes the states to the device objects of the zone (-1 keeps a value).
  bool xUpdateAllZoneDeviceStates(std::int32_t ZoneId, std::int32_t DevId, std::int32_t newState,
                                  std::int32_t NewExtState, std::int32_t NewHWState);
  // Takes and deletes one stored one-day pass; true when one was left.
  bool GetOneDayPass(std::string& Pass);
  // The key holder of the last accepted arm or disarm request on this thread.
  std::int32_t CurrentXoId = -1;
  // The connection type of a base station from its properties. pending: Kernel database
  // module: core and start-up load
  std::int32_t xGetBSConnectionType(std::int32_t BsId);
  // Routes a device command through the object tree and hands it to the packet sender;
  // true when the sender took it. xEnqueueRavixCmd writes cust_id, OK_id and address back
  // into CHR.
  // A CmdSize below 0 or beyond the bytes of buf is refused with a log line.
  bool xEnqueueRavixCmd(TKrnEventHandlerRec& CHR, std::int32_t CmdSize,
                        std::span<const std::uint8_t> buf, bool SkipGPRSConCheck);
  bool xEnqueueRavixCmdForOK(std::int32_t DevId, std::int32_t CmdSize,
                             std::span<const std::uint8_t> buf);

  // The start-up load: the security and global parameters, then each cache from the
  // database, in the order of kStartupCacheLoads; each answers false on a failure it logged.
  // pending: kernel database module start-up load
  bool xGetSecurityParams();
  bool xGetAllQardoGlobalParams(std::string& Errors, const std::string& PreviosFunction);
  // A client reported the change of one parameter ("<ID>", "<VALUE>", "<APPLY>"): the row
  // is read again, the change written as event 100 and the parameters broadcast.
  void xUpdateParams(const std::string& ei);
  // The objects of the three arming tactics; true when one was found.
  bool xInitTacticsParams(const std::string& PreviosFunction);
  // parDamage2Alarm from parameter 26 (only the value 1 sets it).
  void xReadDamage2AlarmParam(const std::string& PreviosFunction);
#define KRN_STARTUP_CACHE_LOAD(Name) bool Name(const std::string& PreviosFunction);
  KRN_STARTUP_CACHE_LOADS(KRN_STARTUP_CACHE_LOAD, KRN_STARTUP_LOAD_NONE)
#undef KRN_STARTUP_CACHE_LOAD
  bool xConvertDB2Files(const std::string& PreviosFunction);
  void xVerifyEventsGen(const std::string& PreviosFunction);
  void ReadImportParams(const std::string& PreviosFunction);
  void xCalcSHA1ForPhotoXO(const std::string& PreviosFunction);
  void FillCacheCarsByOperators(const std::string& PreviosFunction);
  // Bulk-loading: set while the start-up fills the caches.
  std::atomic<bool> FBulkLoading{false};

  // Bans of client computers after failed logins; an all-zero GUID asks nothing and gives
  // the neutral answer. Errors are logged, never raised.
  std::string xBanConnect(const TGuidBytes& aGuid, std::int32_t aProg);
  std::int32_t xActionAfterAuth(const TGuidBytes& aGuid, std::int32_t aProg, bool resAuth, std::string& errMsg);
  bool xCreateAlarmBan(std::int32_t AlarmType, const TLinkInfo& li, const std::string& Login, const std::string& Info);
  bool xCreateAlarmBan(std::int32_t AlarmType, std::uint16_t ProgType, const std::string& Guid, const std::string& IP,
                       const std::string& CompName, const std::string& Version, const std::string& Login,
                       const std::string& Info);

  // Responder panels: their states and their children's saved per client link before a
  // poll, then put back (7 when an alarm was among them) or dropped; the card is written
  // either way.
  void xStashOtvetchikStates(std::int32_t deviceId, std::uint64_t Link);
  std::int32_t xTryToSetOtvetchikStates(std::int32_t deviceId, std::int32_t newState,
                                        std::int32_t& NewExtState, std::int32_t& NewHWState,
                                        std::uint64_t Link, bool JustDropDevInfo);
  void xDropOtvetchikStatesSnapshot(std::int32_t deviceId, std::uint64_t Link);
  // Small card writes: the last operator action (cache, then the queued row), the software
  // arming mask of a mobile object's inputs, the label of the group a card is the base of.
  void xUpdateAnothercustLastEI(std::int32_t fev_id, std::int32_t custId);
  void xSoftwareArm(std::int32_t objid, std::int32_t Cmd, std::int32_t Inp);
  std::string IsParentForGroup(std::int32_t tCardId, const std::string& PreviosFunction);

  // Computer registration, SMS support, report blanks and card lookups; each logs its own
  // failure under its name and answers what it had reached.
  // Registers the kernel's computer when no cached computer has the address: true only for
  // a new one; ACompId and CompName tell the computer, ACompId 0 when none.
  bool xGetCompId(std::uint32_t IPaddress, std::uint32_t IPmask, std::string& CompName,
                  std::int32_t& ACompId);
  std::int32_t xGetObjectId();
  // The type's name, a blank and the catalogue number with six digits (Num -1: the next).
  std::string xGetDefaultLabel(std::int32_t NCNType, std::int32_t& Num);
  bool GetAdditionalPhonesListByCar(std::int32_t objid, std::vector<std::string>* AddPhonesList);
  bool SendSMSByCarId(const std::string& SMSText, std::int32_t objid);
  bool SendSMSByCustId(const std::string& SMSText, std::int32_t custId, std::int32_t objid);
  bool xIsCyrillicSMS_Valid(std::int32_t objid);
  void getPassportDataFromDB(std::int32_t id, std::string& passportS, std::string& passportN,
                             std::string& passportAgency, std::string& passportDate);
  std::uint32_t xGetBranchMask(std::int32_t OP_Id);
  // The cards of the group based on tCardId: each id as text with the id beside it.
  void xGetGroupCardByBaseCard(std::int32_t tCardId,
                               std::vector<std::pair<std::string, std::int32_t>>* List);
  bool xGetFR3BlankFromDB(std::int32_t ID_REPORT, std::string& as1);
  bool xGetFR3BlanksListByTypeFromDB(std::int32_t FORM_TYPE, std::string& as1);
  std::string xGetContractPauseAndActiveInfo(std::int32_t Id_Cust, std::string& hintInfo);

  // Database statistics from the server's monitoring tables, read with QRO. DoStart false:
  // QRO's transaction runs already; DoCommit: commit it at the end. The readers log their
  // errors and answer false (GetActiveDBConnections -1).
  bool GetDBStatistics(TKrnQuery& QRO, TDBStat& dbst, bool DoStart, bool DoCommit);
  bool GetDBConnections(TKrnQuery& QRO, TDBConnections& dbcons, bool DoSearchEA, bool DoStart,
                        bool DoCommit);
  // The attachments, one line each into conlist; the count of all of them, or with
  // DoCheckOnlyKrnConns of the kernel process's.
  std::int32_t GetActiveDBConnections(TKrnQuery& QRO, TDBConnections& dbcons,
                                      std::vector<std::string>& conlist, bool DoCheckOnlyKrnConns);
  bool GetDBTransactions(TKrnQuery& QRO, std::int32_t Transaction_Id, std::int32_t Attachment_Id,
                         TDBTransactions& DBtrs, bool DoStart, bool DoCommit);
  bool GetDBStatements(TKrnQuery& QRO, std::int32_t Transaction_Id, std::int32_t Attachment_Id,
                       TDBStatements& DBStms, bool DoStart, bool DoCommit);
  // The snapshot for the logs by the bits of mode, and with bit 8 the XML into DBInfoXML
  // (none without it); false when none was taken, an error included.
  bool GetDBStatSnapshot(TKrnQuery& QRO, std::int32_t mode, std::string* DBInfoXML);
  // A snapshot when the oldest active transaction lags the next by more than Threshold.
  bool CheckDBStats(TKrnQuery& QRO, std::int32_t mode, std::int32_t Threshold);

  // Single-row reloads of the caches after a client changed one row; each logs its own
  // failure and answers what it had reached.
  bool xAddPersonFromBD(std::int32_t Id_XO, std::string& GlobalXML, TKrnMemoryStream& tm);
  std::int32_t xAddACustsXoByIdCust(std::int32_t Id_Cust, const std::string& PreviosFunction);
  std::int32_t xAddPhoneByIdOwnerAdnOwnerType(std::int32_t Id_Owner, std::int32_t Owner_Type,
                                              const std::string& PreviosFunction);
  std::int32_t xAddPhone(std::int32_t Id_phone);
  std::int32_t xDelPhone(std::int32_t Id_phone);
  bool xUpdateObjLinkRec(std::int32_t LinkId, const std::string& PreviosFunction);
  bool xUpdateRangeRec(std::int32_t RangeID, std::int32_t& ObjID, const std::string& PreviosFunction);
  // Raises what the object cache raises.
  void xDelInfoCamInCacheCust(std::int32_t LinkId, const std::string& PreviosFunction);

  // Object property documents, object columns, notification phones and small writes. Every
  // value travels as a bound parameter; the columns come from a fixed list.
  // pending: device parameter dictionary
  // The label of the device's parameter of that number; empty when none.
  std::string GetParLabelByNumAndObjId(std::int32_t ID_OBJ, std::int32_t ParamNumber);
  bool GetDevPropsByObjId(std::int32_t ID_OBJ, std::string& xml);
  bool SetDevPropsByObjId(std::int32_t ID_OBJ, const std::string& xml);
  bool UpdObjectByObjId(std::int32_t id, const std::vector<TObjectColumnValue>& setpath);
  bool UpdObjectExByObjId(std::int32_t id, const std::vector<TObjectColumnValue>& ObjTable,
                          const std::string& ObjProps);
  // One ROM field of the object through INS_UPD_FIELD_OBJECTS_ROM; Act gets its answer.
  bool SetObjROMByObjIdInDB(std::int32_t ID_OBJ, const TObjRomField& Field, std::int32_t& Act);
  std::int32_t UpdNotyPhone(std::int32_t CustId, std::int32_t EventMask, const std::string& Phone,
                            std::uint8_t Status, std::int32_t ProgNum, std::int32_t UserId,
                            std::int32_t Unused, const std::string& CompName);
  bool ChangeNotyPhone(const std::string& Phone, const std::string& ids);
  void xInsertKeyPass(std::int32_t id_key, std::int32_t id_az, std::int32_t id_reader);
  std::string xGetOpLabelFromOpsTypes(std::int32_t IdObj, std::string& infoEx, const std::string& infoSIM,
                                      const std::string& infoFW, const std::string& PreviosFunction);
  std::string xGetGSMPhoneNumFromXml(std::int32_t OP_Id);
  std::vector<std::int32_t> xGetGsmTermsForGSMBase(std::int32_t Ut_id);
  std::vector<std::int32_t> xGetGSMBasesForGSMTerm(std::int32_t TermId);

  // The connection check before every transaction start.
  bool TestConnectActive();
  // The connection's attachment id, read once per connection; -1 when unknown.
  std::int64_t GetAttachmentId();
  // True when the connection is down or more than ErrThreshold primitives failed.
  bool xDoDBReconnect(std::int32_t ErrThreshold);

  void CountCriticalError() noexcept { FCriticalErrorCount.fetch_add(1); }
  std::int32_t CriticalErrors() const noexcept { return FCriticalErrorCount.load(); }
  // The named connection definition to connect through; empty for the own parameters.
  void SetConnectionDefName(std::string Name) { fConnectionDefName = std::move(Name); }
  const std::string& ConnectionDefName() const noexcept { return fConnectionDefName; }
  // The parameters the connection uses (or would use).
  const std::string& DatabaseName() const noexcept { return fParams.Database; }
  const std::string& UserName() const noexcept { return fParams.UserName; }
  const std::string& Password() const noexcept { return fParams.Password; }
  const TFbConnectParams& ConnectParams() const noexcept { return fParams; }

  // Parameter 586, whether alarms may be passed to the emergency-dispatch service: keeps
  // the built-in "112" executor entry of LABELS in step and sets parEnableReact112.
  void ppSetEnableReact112(bool Value, const std::string& PreviosFunction = "");

  // The connection and the module's components, in component order.
  TFbAttachment DB1;
  TKrnTransaction X1_TA;
  TKrnTransaction X2_TA;
  TKrnTransaction xSTA_TA;
  TKrnTransaction tmpl_TA;
  TKrnTransaction taxROQuery;
  TKrnTransaction taxROQuery2;
  TKrnTransaction taxROQuery3;
  TKrnTransaction CustQr_TA;
  TKrnTransaction xtAlarms;
  TKrnTransaction eventsQ_TA;
  TKrnTransaction taxWQuery;
  TKrnTransaction Script_TA;
  TKrnTransaction Default_RO_TA;
  TKrnTransaction Default_TA;
  TKrnQuery X1;
  TKrnQuery X2;
  TKrnQuery xSTAQuery;
  TKrnQuery xSTA2Query;
  TKrnQuery tmpl;
  TKrnQuery xROQuery;
  TKrnQuery xROQuery2;
  TKrnQuery xROQuery3;
  TKrnQuery CustQr;
  TKrnQuery xqAlarms;
  TKrnQuery EventsQ;
  TKrnQuery xWQuery;

  // Fields.
  std::string fTMS;
  std::string fOwnerThreadName;
  TDateTime fLastDTSendXMLInfo = 0;
  bool FEnableStopWatch = false;
  bool FLookingForActiveTA = false;
  std::int32_t fCreatedPointer = 0;
  std::int32_t fDisposePointer = 0;
  std::int32_t fCreated = 0;
  std::int32_t fFree = 0;
  std::int64_t fAttachmentID = -1;
  bool fIsDefaultEncodingUTF8 = false;
  std::uint32_t fLastEventId = 0;
  std::uint32_t fEventsViewCount = 100;
  bool fEventsEnable = false;
  bool FUsingDBEvents = false;
  bool FUpdating = false;
  std::atomic<bool> offline{false};
  TDateTime LastEventSend = 0;
  std::string thrname;
  std::int32_t US_xo_id = -1;
  std::int32_t US_Op_id = -1;
  bool doexit = false;
  std::atomic<std::int32_t> FCriticalErrorCount{0};

 private:
  // Every transaction component in component order.
  std::vector<TKrnTransaction*> Transactions();
  // Forgets every transaction and all rows (before the connection closes).
  void DropStatements() noexcept;
  // Closes DB1, dropping what its statements hold.
  void CloseConnection();
  // The parameters to connect with: the definition's when DB1 uses one, else fParams.
  TFbConnectParams EffectiveParams() const;
  void OpenConnection();
  // Tells the connection of a failure; a lost connection raises its notice once.
  void CheckConnectionLost(const std::exception& E) noexcept;
  // One event row read by Sql on xROQuery; nothing when none or on a logged failure.
  std::optional<TEventRec> ReadEventRow(const std::string& Sql, const std::string& Routine,
                                        const std::string& PreviosFunction);
  // The single-device state write behind xUpdateDeviceState and its PmCode form.
  bool WriteDeviceState(std::int32_t deviceId, std::int32_t newState, std::int32_t NewExtState,
                        std::int32_t NewHWState, std::int32_t PmCode, bool WithPmCode);
  void LogChainError(std::string_view Routine, const std::exception& E,
                     const std::string& PreviosFunction) const;
  // The trimmed ADDITIONAL_PHONES text of a vehicle's property document.
  std::string ReadAdditionalPhones(std::int32_t ObjId, const std::string& FuncName);
  // Every attachment in id order with its registered thread name (Unnamed when none).
  void ReadDBConnections(TKrnQuery& QRO, TDBConnections& dbcons, const std::string& Unnamed);

  TFbConnectParams fParams;
  std::string fConnectionDefName;
  std::unique_ptr<TFbEventAlerter> FDEventAlerter1;
};

}  // namespace qardoa::krn
