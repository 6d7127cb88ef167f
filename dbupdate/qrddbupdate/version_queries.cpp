// Which update a database has reached, and which other connections it has: two read-only
// questions asked on a connection of their own.
#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/version_text.h"
#include "framework/base/date_time.h"
#include "framework/base/format.h"

namespace qardoa::dbup {

namespace {

constexpr std::string_view kConnectionFailed = "Ошибка подключения к базе данных";

// "id ; time ; server pid ; remote pid ; protocol ; address ; process" of one attachment.
std::string QueryAttachmentLine(const TFbResultSet& Row) {
  return Format("%s ; %s ; %d ; %d ; %s ; %s ; %s",
                TDM1::AttachmentIdText(Row["MON$ATTACHMENT_ID"].AsInt64()),
                FormatDT("dd.mm.yy hh:nn:ss", Row["MON$TIMESTAMP"].AsDateTime()),
                Row["MON$SERVER_PID"].AsOptionalInt64().value_or(0),
                Row["MON$REMOTE_PID"].AsOptionalInt64().value_or(0),
                Row["MON$REMOTE_PROTOCOL"].AsString(), Row["MON$REMOTE_ADDRESS"].AsString(),
                Row["MON$REMOTE_PROCESS"].AsString());
}

// The first column of the first row as text; empty without a row.
std::string QuerySingleText(TFbTransaction& Tr, std::string_view Sql) {
  TFbResultSet Set = Tr.Open(Sql);
  return Set.Eof() ? std::string() : Set.Field(0).AsString();
}

}  // namespace

bool TDM1::TryToVersionDB(const TConnectionArgs& Args, const std::string& aVersionForTest,
                          std::int32_t& AValue) {
  std::string Error;
  if (!ConnectDB(Args, Error)) {
    LogError(std::string(kConnectionFailed) + "\"" + Error + "\"");
    ClearConnection();
    return false;
  }
  bool Result = false;
  try {
    LogInfo("Запрос версии БД");
    const TVersion V = VersionStringToTVersion(aVersionForTest);
    Result = GetDBVersionNumber(V.FMajor, V.FMinor, V.FRelease, AValue);
  } catch (...) {
    DisconnectDB();
    throw;
  }
  DisconnectDB();
  return Result;
}

bool TDM1::TryToGetAttachments(const TConnectionArgs& Args, bool OnlyActive,
                               std::vector<std::string>& AList) {
  AList.clear();
  std::string Error;
  if (!ConnectDB(Args, Error)) {
    LogError(std::string(kConnectionFailed) + "\"" + Error + "\"");
    ClearConnection();
    return false;
  }
  bool Result = false;
  try {
    LogInfo("Запрос списка подключений БД");
    Result = GetAttachmentsList(AList, OnlyActive);
  } catch (...) {
    DisconnectDB();
    throw;
  }
  DisconnectDB();
  return Result;
}

bool TDM1::GetDBVersionNumber(std::int32_t M, std::int32_t m, std::int32_t r,
                              std::int32_t& Number) noexcept {
  Number = -2;
  bool Result = false;
  try {
    Transaction = DB1.StartTransaction();
    if (QuerySingleText(Transaction,
                   "select 1 from rdb$relations where rdb$relation_name = 'VERSION_INFO'") != "1") {
      Result = true;
    } else {
      TFbResultSet Count = Transaction.Open(
          "select count(rdb$relation_name) from rdb$relation_fields where rdb$field_name = 'VMAJOR'");
      const bool HasVersions = Count.Field(0).AsInt64() != 0;
      Count.Close();
      TFbResultSet Value = Transaction.Open(
          HasVersions ? VersionInfoQuery({M, m, r}) : std::string("select max(vernumber) from version_info"));
      if (!Value.Eof() && !Value.Field(0).IsNull()) {
        Number = Value.Field(0).AsInteger();
        Result = true;
      } else {
        Number = -1;
      }
    }
    Transaction.Commit();
    return Result;
  } catch (...) {
    try {
      if (Transaction.Active()) Transaction.Rollback();
    } catch (...) {
      // the connection is gone: its transaction went with it
    }
    return false;
  }
}

std::string TDM1::AttachmentIdText(std::int64_t Id) { return Format("%.8X", Id); }

bool TDM1::GetAttachmentsList(std::vector<std::string>& AList, bool OnlyActive) {
  std::string Sql = " select * from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION";
  if (OnlyActive) Sql += " and MON$STATE <> 0";
  Sql += " order by MON$TIMESTAMP;";
  Transaction = DB1.StartTransaction();
  try {
    TFbResultSet Rows = Transaction.Open(Sql);
    Rows.Detach();
    AList.reserve(Rows.RecordCount());
    for (; !Rows.Eof(); Rows.Next()) AList.push_back(QueryAttachmentLine(Rows));
  } catch (...) {
    try {
      Transaction.Commit();
    } catch (...) {
      // the read's own error is the one that counts
    }
    throw;
  }
  Transaction.Commit();
  return true;
}

}  // namespace qardoa::dbup
