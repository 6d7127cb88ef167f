// The health of the Firebird database as the database module reads it from the monitoring
// tables, one record per row: MON$DATABASE (TDBStat), MON$ATTACHMENTS (TDBConnection, in
// the order of MON$ATTACHMENT_ID), MON$TRANSACTIONS (TDBTransaction) and MON$STATEMENTS
// (TDBStatement); and TKrnR_DBInfo, one database the kernel can connect to. In memory only.
//
// Each record's column-to-field mapping is data (the TDbMonColumn tables below), so the
// reader selects exactly these columns and fills a record without naming a field twice.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "framework/base/date_time.h"

namespace qardoa::krn {

struct TDBStat {
  std::string DATABASE_NAME;
  std::int16_t PAGE_SIZE = 0;
  std::int16_t ODS_MAJOR = 0;
  std::int16_t ODS_MINOR = 0;
  std::int32_t OLDEST_TRANSACTION = 0;
  std::int32_t OLDEST_ACTIVE = 0;
  std::int32_t OLDEST_SNAPSHOT = 0;
  std::int32_t NEXT_TRANSACTION = 0;
  std::int32_t PAGE_BUFFERS = 0;
  std::int16_t SQL_DIALECT = 0;
  std::int16_t SHUTDOWN_MODE = 0;
  std::int32_t SWEEP_INTERVAL = 0;
  std::int16_t READ_ONLY = 0;
  std::int16_t FORCED_WRITES = 0;
  std::int16_t RESERVE_SPACE = 0;
  TDateTime CREATION_DATE = 0;
  std::int64_t PAGES = 0;
  std::int32_t STAT_ID = 0;
  std::int16_t BACKUP_STATE = 0;
};

struct TDBConnection {
  std::int32_t ATTACHMENT_ID = 0;
  std::int32_t SERVER_PID = 0;
  std::int16_t STATE = 0;
  std::string ATTACHMENT_NAME;
  std::string krnThread_Name;  // no column: the database module names its own threads
  std::string USER;
  std::string ROLE;
  std::string REMOTE_PROTOCOL;
  std::string REMOTE_ADDRESS;
  std::int32_t REMOTE_PID = 0;
  std::int16_t CHARACTER_SET_ID = 0;
  TDateTime TIMESTAMP = 0;
  std::int16_t GARBAGE_COLLECTION = 0;
  std::string REMOTE_PROCESS;
  std::int32_t STAT_ID = 0;
};

struct TDBTransaction {
  std::int32_t TRANSACTION_ID = 0;
  std::int32_t ATTACHMENT_ID = 0;
  std::int16_t STATE = 0;
  TDateTime TIMESTAMP = 0;
  std::int32_t TOP_TRANSACTION = 0;
  std::int32_t OLDEST_TRANSACTION = 0;
  std::int32_t OLDEST_ACTIVE = 0;
  std::int16_t ISOLATION_MODE = 0;
  std::int16_t LOCK_TIMEOUT = 0;
  std::int16_t READ_ONLY = 0;
  std::int16_t AUTO_COMMIT = 0;
  std::int16_t AUTO_UNDO = 0;
  std::int32_t STAT_ID = 0;
};

struct TDBStatement {
  std::int32_t STATEMENT_ID = 0;
  std::int32_t ATTACHMENT_ID = 0;
  std::int32_t TRANSACTION_ID = 0;
  std::int16_t STATE = 0;
  TDateTime TIMESTAMP = 0;
  std::string SQL_TEXT;
  std::int32_t STAT_ID = 0;
};

// One database the kernel knows of. The password stays in memory: DescribeDBInfo is the
// text to log or show.
struct TKrnR_DBInfo {
  std::int32_t id = 0;
  std::string USER;
  std::string PSWR;      // password of USER
  std::string host;
  std::string PATH;
  std::string FullPATH;  // host and path in connection form
  std::string name;      // display name
  bool Current = false;  // the database in use
  bool Good = false;     // the last check succeeded
  std::string Script;
};

// "id=%d name=%s host=%s path=%s user=%s password=******** current=%d good=%d"; the
// password is never written out, only whether one is set ("<none>" when empty).
std::string DescribeDBInfo(const TKrnR_DBInfo& Info);

// One value of a monitoring column as read: a null leaves the field as it is.
struct TDbMonValue {
  enum TKind : std::uint8_t { mvNull, mvInteger, mvFloat, mvText } Kind = mvNull;
  std::int64_t Integer = 0;
  double Float = 0;  // date-times arrive as TDateTime
  std::string Text;
};

// One column and the field it fills.
template <class R>
struct TDbMonColumn {
  std::string_view Column;
  std::variant<std::int16_t R::*, std::int32_t R::*, std::int64_t R::*, TDateTime R::*,
               std::string R::*>
      Field;
};

std::span<const TDbMonColumn<TDBStat>> DBStatColumns() noexcept;
std::span<const TDbMonColumn<TDBConnection>> DBConnectionColumns() noexcept;
std::span<const TDbMonColumn<TDBTransaction>> DBTransactionColumns() noexcept;
std::span<const TDbMonColumn<TDBStatement>> DBStatementColumns() noexcept;

std::string DBStatSql();
std::string DBConnectionSql();  // in the order of MON$ATTACHMENT_ID
std::string DBTransactionSql();
std::string DBStatementSql();

// Value into the record's field of Column; integers are cut to the field's width, texts
// go only to text fields and numbers only to number fields (a mismatch leaves the field).
template <class R>
void ApplyDbMonValue(R& Record, const TDbMonColumn<R>& Column, const TDbMonValue& Value) {
  if (Value.Kind == TDbMonValue::mvNull) return;
  std::visit(
      [&](auto Member) {
        using TField = std::remove_reference_t<decltype(Record.*Member)>;
        if constexpr (std::is_same_v<TField, std::string>) {
          if (Value.Kind == TDbMonValue::mvText) Record.*Member = Value.Text;
        } else if constexpr (std::is_same_v<TField, TDateTime>) {
          if (Value.Kind == TDbMonValue::mvFloat) Record.*Member = Value.Float;
          if (Value.Kind == TDbMonValue::mvInteger)
            Record.*Member = static_cast<TDateTime>(Value.Integer);
        } else {
          if (Value.Kind == TDbMonValue::mvInteger)
            Record.*Member = static_cast<TField>(Value.Integer);
        }
      },
      Column.Field);
}

// The kind of value the column's field takes: text, a date-time (as mvFloat) or an integer.
template <class R>
TDbMonValue::TKind DbMonColumnKind(const TDbMonColumn<R>& Column) noexcept {
  return std::visit(
      [](auto Member) {
        using TField = std::remove_reference_t<decltype(std::declval<R&>().*Member)>;
        if constexpr (std::is_same_v<TField, std::string>) return TDbMonValue::mvText;
        else if constexpr (std::is_same_v<TField, TDateTime>) return TDbMonValue::mvFloat;
        else return TDbMonValue::mvInteger;
      },
      Column.Field);
}

// Fills every mapped field: ValueOf(Index, Column) gives the value of the row's column.
template <class R, class F>
void FillDbMonRecord(R& Record, std::span<const TDbMonColumn<R>> Columns, F&& ValueOf) {
  for (std::size_t i = 0; i < Columns.size(); ++i)
    ApplyDbMonValue(Record, Columns[i], ValueOf(i, Columns[i].Column));
}

}  // namespace qardoa::krn
