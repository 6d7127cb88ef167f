// The data module: the one object that does the library's work. It owns the database
// connection and its two transactions, remembers the arguments of the last connection, holds
// the state the update engine keeps between calls, and owns the data-fix factory. Used on the
// thread of the current exported call only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbupdate/qrddbupdate/connection_args.h"
#include "dbupdate/qrddbupdate/data_fix_factory.h"
#include "dbupdate/qrddbupdate/script_runner.h"
#include "dbupdate/qrddbupdate/update_lists.h"
#include "dbupdate/qrddbupdate/update_info.h"
#include "framework/database/firebird_client.h"
#include "framework/system/app_log.h"

namespace qardoa::dbup {

enum class TMode { mUnknown, mStd, mTest };

// A device template whose parameters a script changed; at most one entry per template id.
struct TTemplateUpdateMark {
  std::int32_t TemplateId = -1;  // -1 when the type has none
  std::int32_t DeviceType = 0;
  std::int32_t SubType = 0;
  bool Pending = false;
};

class TDM1 {
 public:
  TDM1();
  ~TDM1();
  TDM1(const TDM1&) = delete;
  TDM1& operator=(const TDM1&) = delete;

  // "host[/port]:path" into its parts; a text without ":" is a path on localhost, port
  // 3050. False (all parts empty) for an empty text.
  static bool SplitPathToDB(const std::string& PathToDB, std::string& Host, std::string& Path,
                            std::string& Port);

  // Keeps the arguments as those of the connection, closes the connection and rebuilds its
  // parameters and the client-library setting; reports its own errors.
  void FillDatabaseInfo(const TConnectionArgs& Args) noexcept;
  // FillDatabaseInfo, then opens the connection. On failure ErrorText holds
  // Error:  "<message>" for the caller to log; nothing is logged here.
  bool ConnectDB(const TConnectionArgs& Args, std::string& ErrorText) noexcept;
  // The connection is open to this database with these credentials (the client folder is
  // not compared).
  bool IsConnectedTo(const TConnectionArgs& Args) const noexcept;
  bool DisconnectDB() noexcept;
  // The database's server is this computer.
  bool CheckDataBase(const std::string& PathToDB) noexcept;
  // The engine version and the on-disk structure version of the open database; the texts
  // as far as they were read when it fails.
  bool GetServerVersions(std::string& EngineVersion, std::string& ODS) noexcept;
  // Applies the client-library search to the folder, leaving the other settings alone.
  void UpdateDBServerParams(const std::string& PathToDBS_Bin);
  // Progress of the script engine: its total job size and the share done in tenths of a
  // percent (0..1000).
  void FDScript1Progress(std::int64_t TotalJobSize, double TotalPct10Done) noexcept;

  // The connection parameters as "Name=value" lines, in the order they were added.
  const std::vector<std::string>& ConnectionParams() const noexcept { return fParams; }
  // The client-library folder of the connection (empty: found by its bare name).
  const std::string& ClientLibraryFolder() const noexcept { return fClientLibraryFolder; }
  bool Connected() const noexcept { return DB1.Connected(); }

  // The outer operations of the plain exports: split PathToDB and go on with the inner
  // operation of the same name and no client folder.
  bool TryToVersionDB(const std::string& PathToDB, const std::string& UserName,
                      const std::string& Password, const std::string& aVersionForTest,
                      std::int32_t& AValue);
  bool TryToCreateDB(const std::string& PathToDB, const std::string& UserName,
                     const std::string& Password, const std::string& aVersionForTest,
                     const std::string& TemplateText, std::int32_t RequiredDBVersion);
  bool TryToUpdateDB(const std::string& PathToDB, const std::string& UserName,
                     const std::string& Password, std::int32_t UpdateIndex,
                     const std::string& aVersionForTest);
  bool TryToExecuteSomeScript(const std::string& PathToDB, const std::string& UserName,
                              const std::string& Password, const std::string& ScriptText);
  bool TryToLoadActionTemplates(const std::string& PathToDB, const std::string& UserName,
                                const std::string& Password, const std::string& TemplateText);
  bool TryToAddMissingParam_AllDevices(const std::string& PathToDB, const std::string& UserName,
                                       const std::string& Password, std::int32_t& aCntChanges);

  // The inner operations, one home each.
  bool TryToVersionDB(const TConnectionArgs& Args, const std::string& aVersionForTest,
                      std::int32_t& AValue);
  bool TryToGetAttachments(const TConnectionArgs& Args, bool OnlyActive,
                           std::vector<std::string>& AList);
  bool TryToCreateDB(const TConnectionArgs& Args, const std::string& aVersionForTest,
                     const std::string& TemplateText, std::int32_t RequiredDBVersion);
  bool TryToUpdateDB(const TConnectionArgs& Args, std::int32_t UpdateIndex,
                     const std::string& aVersionForTest);
  bool TryToExecuteSomeScript(const TConnectionArgs& Args, const std::string& ScriptText);
  bool TryToLoadActionTemplates(const TConnectionArgs& Args, const std::string& TemplateText,
                                bool DoUseTemplatesAsIs);
  bool TryToAddMissingParam_AllDevices(const TConnectionArgs& Args, std::int32_t& aCntChanges);
  std::int32_t TryToExecuteSelectQuery(const TConnectionArgs& Args, const std::string& ScriptText);

  // The update number the open database has reached for program version M.m.r: -2 without
  // VERSION_INFO (true), the highest update of the highest version not above M.m.r (any
  // version when VERSION_INFO has no VMAJOR), -1 when there is none (false). Errors are
  // swallowed: false, the number as far as it got.
  bool GetDBVersionNumber(std::int32_t M, std::int32_t m, std::int32_t r,
                          std::int32_t& Number) noexcept;
  // The other attachments of the open database, oldest first, one line each; errors pass
  // to the caller with the lines read so far.
  bool GetAttachmentsList(std::vector<std::string>& AList, bool OnlyActive);
  // An attachment id as the lines show it: at least eight upper-case hexadecimal digits.
  static std::string AttachmentIdText(std::int64_t Id);

  // The value of a bracket tag ("[comment:") up to the next "]", untrimmed; searched from
  // the start, or from behind the first occurrence of After when After is given. Default
  // when the tag or its "]" is missing.
  static std::string GetSpecValueFromScript(std::string_view Script, std::string_view Tag,
                                            std::string_view Default, std::string_view After = {});
  // Runs a whole script in the write transaction, then the alignment script; commits on
  // success, rolls back on failure. Never leaves the write transaction open.
  bool ExecuteFDScript(std::string Text) noexcept;
  // Runs one statement through its own engine and transaction.
  bool WriteToScript(std::string Statement) noexcept;
  // Runs one plain statement in its own transaction.
  bool ExecuteSQLStatement(const std::string& Statement) noexcept;
  // The first column of the first row of a query run in its own read transaction: -1 or
  // empty when there is no row or on an error.
  std::int32_t GetIntValueTemplateFunc(const std::string& Select) noexcept;
  std::string GetStringValueTemplateFunc(const std::string& Select) noexcept;

  // The update lists of a run (one home: update_lists.cpp).
  void CreateUpdatesList() noexcept;
  void FillUpdatesList() noexcept;
  void SortUpdatesList() noexcept;
  void CreateUserUpdatesList() noexcept;
  void FillUserUpdatesList() noexcept;
  void SortUserUpdatesList() noexcept;
  // The current update of the database for a program version (empty: the newest of all).
  void GetUserUpdatesListState(const std::string& aVersion) noexcept;
  // The id of the newest carried update of a program version, else the highest id of its
  // major.minor branch; -1 when there is none. Raises what it meets.
  std::int32_t getNumberUpdateByVersion(const std::string& aVersion);
  // The record filter of FUpdatesList.
  bool FUpdatesListFilterRecord(const TUpdateRow& Row, std::int32_t Mode) const;
  // Gives a carried update that passed the requested-update filter its status against the
  // recorded list and the program version; sets MissingUpdates for status 2.
  void SetUpdateStatus(TUpdateRow& Row, const TVersion& ProgramVersion, bool& MissingUpdates);
  static void WriteToDebugFromMemTable(const TUpdateMemTable& List);
  void CleanUpdatesLists() noexcept;

  // The data-fix keys of a script: each "[patch:" value trimmed, in script order.
  static std::vector<std::string> PatchKeysOf(const std::string& Script);

  // Action templates and scenarios (one home: action_templates.cpp).
  // The default scenario file beside the program, uploaded when there is one; false only
  // on an error.
  bool LoadActionFromINI() noexcept;
  // Inserts or updates the scenario row of that name from a UTF-8 file.
  bool UploadScript(const std::string& FileName, const std::string& ScriptName, std::int32_t Type,
                    std::int32_t Dialect) noexcept;
  // The program templates into the program objects' properties, then the operator groups
  // with the full-rights profile and the administrator.
  bool LoadAppActionFromTemplate(const std::string& Templates) noexcept;
  // Writes the template as the object's properties; returns what was written. Raises.
  std::string WriteObjectProperties(std::int32_t ObjectId, const std::string& Xml);
  // The id of the program object with that code, -1 when there is none or on an error.
  std::int32_t convertAppNCN2ID(std::int32_t ProgramCode) noexcept;

  // The database path of the connection when it has one, else the trimmed part after the
  // first ":" of PathToDB.
  std::string GetDatabaseFilePath(const std::string& PathToDB) const;

  // The special comments of a script, carried out before it runs; false stops the script.
  bool ExecuteSpecialCommandBefore(const std::string& Script);
  // Refreshes the parameters of the device types that the run's scripts marked.
  void ExecuteSpecialCommandAfter();
  // The executors of the three kinds: parameter commands, application objects, guarded
  // statements.
  bool ExecuteCommand_0(const std::string& Text) noexcept;
  bool ExecuteCommand_1(const std::string& Text) noexcept;
  bool ExecuteCommand_2(const std::string& Text) noexcept;
  // Adds the template's missing parameters to every device of the types sharing the
  // template of Type/SubType.
  void updateParamsForDevice(std::int32_t Type, std::int32_t SubType) noexcept;

  // The connection and its two transactions: Transaction reads, TransactionW writes (read
  // committed); the operations start and end both themselves.
  TFbAttachment DB1;
  TFbTransaction Transaction;
  TFbTransaction TransactionW;
  // The script engine on DB1 and TransactionW, and the alignment script that follows each
  // script of FDScript1.
  TFDScript FDScript1{DB1, TransactionW};
  TFDScript FDScript2{DB1, TransactionW};

  // Arguments of the last connection attempt, successful or not.
  std::string FDB_SERVER_NAME;
  std::string FDB_PATH;
  std::string FDB_Server_binaries;
  std::string FDB_PORT;
  std::string FDB_USER;
  std::string FDB_PASSWORD;
  std::string FAppVersion = "3.8.3";
  TUpdateInfo FUserUpdateInitialState;
  TUpdateInfo FUserUpdateIntent;
  bool FScriptError = false;
  std::vector<TTemplateUpdateMark> UpdatedParamsTemplates;
  std::unique_ptr<TUpdateMemTable> FUpdatesList;
  std::unique_ptr<TUpdateMemTable> FUserUpdatesList;
  bool FieldVMajorIsExist = false;
  bool FieldVMinorIsExist = false;
  bool FieldVReleaseIsExist = false;
  // Progress of the script engine goes out as splash notices.
  bool FDoSendProgress = false;
  std::int32_t FProgressSendCount = 0;
  TMode modeE = TMode::mUnknown;
  std::unique_ptr<TFactory> fFactory;
  // The status text sent when creation fails.
  std::string InfoStr;

 private:
  // Steps of the update run.
  void PrepareVersionColumns(bool& Result);
  void ApplyUpdates(bool& Result);
  void CheckMissingUpdates(bool MissingUpdates, bool& MissingReported);
  // Splits a plain PathToDB into Args; when it cannot, writes the path and FailureLine.
  static bool PlainArgs(const std::string& PathToDB, const std::string& UserName,
                        const std::string& Password, const char* FailureLine,
                        TConnectionArgs& Args);
  TFbConnectParams OpenParams() const;
  // After a failed connection: closed, and its parameters gone.
  void ClearConnection() noexcept;

  std::vector<std::string> fParams;
  std::string fClientLibraryFolder;
};

}  // namespace qardoa::dbup
