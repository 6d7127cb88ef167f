// The one Firebird access layer of the system, over the client's object API: attachments,
// transactions, prepared statements with positional ("?") and named (":NAME") parameters,
// result sets read by column name or index, blobs as raw bytes, and execute-immediate.
//
// A database given without a host ("/data/qardoa.fdb") opens the embedded engine in this
// process; "host:path", "host/port:path" or a separate host and port go to a server.
// Text in memory is UTF-8. Text columns and parameters travel in the attachment's character
// set (UTF8 by default) and are converted here, and only here: a text column in a
// single-byte character set (WIN1251, WIN1252, DOS866, …) is decoded through the code-page
// codec; OCTETS columns come back as their raw bytes.
//
// Every object owns its client handle and releases it when it goes: a transaction that
// was neither committed nor rolled back is rolled back, a statement is freed, a cursor is
// closed, an attachment is detached. Objects are used by one thread at a time.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/text/code_page.h"

namespace qardoa {

// An error reported by the Firebird client or engine: its message is the engine's text
// (lines joined by "; "); the codes tell errors apart.
class EFirebirdException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFirebirdException)
  EFirebirdException(std::string Message, std::int64_t GdsCode = 0, std::int32_t SqlCode = 0,
                     std::string SqlState = {});
  // The first engine error code of the status (isc_… numbers), 0 when none.
  std::int64_t GdsCode() const noexcept { return fGdsCode; }
  std::int32_t SqlCode() const noexcept { return fSqlCode; }
  const std::string& SqlState() const noexcept { return fSqlState; }

 private:
  std::int64_t fGdsCode;
  std::int32_t fSqlCode;
  std::string fSqlState;
};

// A field or parameter asked for by a name or index the statement does not have, a value
// that does not convert, a NULL where a value is needed.
class EFirebirdFieldException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFirebirdFieldException)
  using Exception::Exception;
};

// Where a database is and how to attach to it.
struct TFbConnectParams {
  // A file path (or a server-side alias), or a whole "host:path" / "host/port:path".
  std::string Database;
  // When set, the database is on this server (Port 0: the server's default port).
  std::string Host;
  std::uint16_t Port = 0;
  std::string UserName = "SYSDBA";
  std::string Password;
  std::string Role;
  // Character set of the attachment: the form text travels in between us and the engine.
  std::string CharacterSet = "UTF8";
  unsigned Dialect = 3;

  // What the client is given: Database alone, "Host:Database" or "Host/Port:Database".
  std::string ConnectionString() const;
  // True when the connection string names a server (and not the embedded engine).
  bool IsRemote() const;
};

// Options of a new database.
struct TFbCreateParams {
  std::uint32_t PageSize = 16384;
  std::string DefaultCharacterSet = "WIN1251";
};

enum class TFbIsolation : std::uint8_t { ReadCommitted, Snapshot, Consistency };

struct TFbTransactionOptions {
  TFbIsolation Isolation = TFbIsolation::ReadCommitted;
  bool ReadOnly = false;
  // Wait on a lock conflict (LockTimeout seconds, 0 without a limit) rather than fail at once.
  bool Wait = true;
  std::uint32_t LockTimeout = 0;
};

// One value for a parameter. Integers, floats, UTF-8 text, raw bytes (for blobs and
// OCTETS), date-times (TDateTime), booleans and NULL; the engine converts it to the
// parameter's declared type.
class TFbValue {
 public:
  enum class TKind : std::uint8_t { Null, Integer, Float, Text, Bytes, DateTime, Boolean };

  TFbValue() = default;
  TFbValue(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  TFbValue(T Value) : fKind(TKind::Integer), fInteger(static_cast<std::int64_t>(Value)) {}  // NOLINT
  TFbValue(bool Value) : fKind(TKind::Boolean), fInteger(Value ? 1 : 0) {}  // NOLINT
  TFbValue(double Value) : fKind(TKind::Float), fFloat(Value) {}  // NOLINT
  TFbValue(std::string_view Text) : fKind(TKind::Text), fText(Text) {}  // NOLINT
  TFbValue(const char* Text) : fKind(TKind::Text), fText(Text ? Text : "") {}  // NOLINT
  TFbValue(const std::string& Text) : fKind(TKind::Text), fText(Text) {}  // NOLINT
  TFbValue(std::string&& Text) : fKind(TKind::Text), fText(std::move(Text)) {}  // NOLINT

  static TFbValue Null() { return {}; }
  static TFbValue Bytes(std::string Data);
  static TFbValue DateTime(TDateTime Value);
  // Empty optional as NULL.
  template <class T>
  static TFbValue Optional(const std::optional<T>& Value) {
    return Value ? TFbValue(*Value) : TFbValue();
  }

  TKind Kind() const noexcept { return fKind; }
  bool IsNull() const noexcept { return fKind == TKind::Null; }
  std::int64_t AsInteger() const noexcept { return fInteger; }
  double AsFloat() const noexcept { return fFloat; }
  const std::string& AsText() const noexcept { return fText; }

 private:
  TKind fKind = TKind::Null;
  std::int64_t fInteger = 0;
  double fFloat = 0;
  std::string fText;
};

class TFbAttachment;
class TFbTransaction;
}  // namespace qardoa
namespace Firebird {
class IAttachment;
}  // namespace Firebird
namespace qardoa {
class TFbStatement;
class TFbResultSet;

namespace fbdetail {
struct TAttachmentState;
struct TTransactionState;
struct TStatementState;
struct TCursorState;
}  // namespace fbdetail

// One column of the current row of a result set: a view that lives as long as the set.
// A NULL reads as 0, empty text, false or 0.0; IsNull tells it apart.
class TFbField {
 public:
  const std::string& Name() const;
  bool IsNull() const;
  std::int32_t AsInteger() const;  // raises when the value does not fit 32 bits
  std::int64_t AsInt64() const;
  double AsDouble() const;
  bool AsBoolean() const;
  // Text as UTF-8: text columns decoded from their character set, text blobs read whole,
  // numbers and dates as text; OCTETS and binary blobs give their bytes unchanged.
  std::string AsString() const;
  // The stored bytes unchanged (blobs read whole, text in the attachment's encoding).
  std::string AsBytes() const;
  TDateTime AsDateTime() const;
  std::optional<std::int64_t> AsOptionalInt64() const;
  std::optional<std::string> AsOptionalString() const;

 private:
  friend class TFbResultSet;
  TFbField(const TFbResultSet& Set, std::size_t Index) : fSet(&Set), fIndex(Index) {}
  const TFbResultSet* fSet;
  std::size_t fIndex;
};

// Rows of a query. A set is positioned on its first row when it arrives (Eof when there
// is none); Next moves on. An open cursor keeps its transaction alive and reads rows on
// demand; a detached set (Detach, or a query that returned one output row) holds its rows
// in memory and outlives the transaction that produced it.
class TFbResultSet {
 public:
  TFbResultSet();
  ~TFbResultSet();
  TFbResultSet(TFbResultSet&&) noexcept;
  TFbResultSet& operator=(TFbResultSet&&) noexcept;

  bool Eof() const noexcept;
  // Moves to the next row; false (and Eof) after the last one.
  bool Next();
  // Reads every remaining row (blobs included) into memory and lets go of the cursor, so
  // the set stays readable after its transaction has ended. The current row stays current.
  void Detach();
  // Rows held in memory (a detached set), or the rows read so far (an open cursor).
  std::size_t RecordCount() const noexcept;

  std::size_t FieldCount() const noexcept;
  const std::string& FieldName(std::size_t Index) const;
  TFbField Field(std::size_t Index) const;
  // By column name or alias, letter case ignored; the first of equal names wins.
  TFbField FieldByName(std::string_view Name) const;
  std::optional<TFbField> FindField(std::string_view Name) const;
  TFbField operator[](std::string_view Name) const { return FieldByName(Name); }
  TFbField operator[](std::size_t Index) const { return Field(Index); }

  // The cursor's engine objects are released; the set becomes empty.
  void Close();

 private:
  friend class TFbStatement;
  friend class TFbField;
  explicit TFbResultSet(std::unique_ptr<fbdetail::TCursorState> State);
  std::unique_ptr<fbdetail::TCursorState> fState;
};

// A prepared statement. Parameters are "?" (by position, from 0) or ":NAME" (by name,
// letter case ignored; one name may stand in several places). Names are not looked for
// inside quotes, comments, EXECUTE BLOCK or data-definition statements, whose ":x" belong
// to the procedural language. Parameters keep their values between runs.
class TFbStatement {
 public:
  TFbStatement();
  ~TFbStatement();
  TFbStatement(TFbStatement&&) noexcept;
  TFbStatement& operator=(TFbStatement&&) noexcept;

  std::size_t ParamCount() const noexcept;
  // The distinct parameter names in order of first use (empty for "?" statements).
  const std::vector<std::string>& ParamNames() const noexcept;
  TFbStatement& SetParam(std::size_t Index, TFbValue Value);
  TFbStatement& SetParam(std::string_view Name, TFbValue Value);
  // All positional parameters at once, in order.
  TFbStatement& SetParams(std::initializer_list<TFbValue> Values);
  TFbStatement& SetParams(const std::vector<TFbValue>& Values);
  void ClearParams();

  std::size_t ColumnCount() const noexcept;
  // True for a statement that returns rows (a select) rather than at most one output row.
  bool IsQuery() const noexcept;

  // Runs the statement; the number of rows it inserted, updated or deleted. Output of a
  // query is not read; output of "returning" or "execute procedure" is dropped.
  std::int64_t Execute();
  // Runs a query and gives its cursor; a statement with one output row (returning,
  // execute procedure) gives a detached set of that row.
  TFbResultSet Open();

 private:
  friend class TFbTransaction;
  explicit TFbStatement(std::shared_ptr<fbdetail::TStatementState> State);
  std::shared_ptr<fbdetail::TStatementState> fState;
};

// A transaction. Ends with Commit or Rollback; one that goes without either rolls back.
class TFbTransaction {
 public:
  TFbTransaction();
  ~TFbTransaction();
  TFbTransaction(TFbTransaction&&) noexcept;
  TFbTransaction& operator=(TFbTransaction&&) noexcept;

  bool Active() const noexcept;
  void Commit();
  void Rollback();
  // Commits the work and keeps the transaction open (its snapshot stays).
  void CommitRetaining();
  void RollbackRetaining();

  // Statements of this transaction.
  TFbStatement Prepare(std::string_view Sql);
  std::int64_t Execute(std::string_view Sql, std::initializer_list<TFbValue> Params = {});
  TFbResultSet Open(std::string_view Sql, std::initializer_list<TFbValue> Params = {});
  std::int64_t Execute(std::string_view Sql, const std::vector<TFbValue>& Params);
  TFbResultSet Open(std::string_view Sql, const std::vector<TFbValue>& Params);
  // Runs a statement without preparing it apart (data definition, "set generator" …).
  void ExecuteImmediate(std::string_view Sql);

 private:
  friend class TFbAttachment;
  explicit TFbTransaction(std::shared_ptr<fbdetail::TTransactionState> State);
  std::shared_ptr<fbdetail::TTransactionState> fState;
};

namespace fbdetail {
Firebird::IAttachment* AttachmentHandle(const TFbAttachment& Attachment);
}  // namespace fbdetail

// An attachment to one database.
class TFbAttachment {
 public:
  TFbAttachment();
  ~TFbAttachment();
  TFbAttachment(TFbAttachment&&) noexcept;
  TFbAttachment& operator=(TFbAttachment&&) noexcept;

  static TFbAttachment Open(const TFbConnectParams& Params);
  // Creates the database file and attaches to it; raises when it exists.
  static TFbAttachment Create(const TFbConnectParams& Params, const TFbCreateParams& Options = {});
  // Runs a whole "CREATE DATABASE 'file' USER … PAGE_SIZE … DEFAULT CHARACTER SET …"
  // statement, the way a creation script starts, and attaches to the new database. The
  // statement takes no parameters: its values are literals. The attachment talks in
  // character set NONE (text passes as bytes); attach again for text work. Raises when the
  // database exists or the statement is not a database creation.
  static TFbAttachment CreateByStatement(std::string_view Sql, unsigned Dialect = 3);

  bool Connected() const noexcept;
  const TFbConnectParams& Params() const;
  // Detaches; nothing happens when not attached. Raises when the engine refuses (open
  // transactions are rolled back first).
  void Close();
  // Asks the engine whether the attachment is alive; false instead of an error.
  bool Ping();
  // Deletes the database and ends the attachment.
  void Drop();

  TFbTransaction StartTransaction(const TFbTransactionOptions& Options = {});
  // Runs one statement outside any transaction the caller holds: its own transaction,
  // committed when it succeeds, rolled back when it raises.
  void ExecuteImmediate(std::string_view Sql);

  // The connection-lost notice: Handler runs once per attachment (and again after a new
  // Open) when NoteFailure is told of an error that means the attachment is gone.
  void SetConnectionLostHandler(std::function<void()> Handler);
  // Tells the attachment that an operation on it failed; true when the failure means the
  // connection is lost (the notice is raised then, the first time).
  bool NoteFailure(const std::exception& Error);

 private:
  friend Firebird::IAttachment* fbdetail::AttachmentHandle(const TFbAttachment& Attachment);
  explicit TFbAttachment(std::shared_ptr<fbdetail::TAttachmentState> State);
  std::shared_ptr<fbdetail::TAttachmentState> fState;
};

// True for an engine error that means the attachment is gone: a network failure, a
// shutdown of the database or the attachment, a connection closed by the server.
bool IsConnectionLostError(const std::exception& Error);

// Makes sure the process-wide binding to the client library exists (it is created on first
// use and kept for the life of the process). Safe to call from any thread.
void EnsureFirebirdBinding();

// Where ":NAME" parameters are in a statement: the text with each name replaced by "?" and
// the name of every "?" in order (upper-cased; empty for a "?" written as such).
struct TFbParsedSql {
  std::string Sql;
  std::vector<std::string> Params;
};
TFbParsedSql ParseNamedParams(std::string_view Sql);

// The single-byte code page of a character set (WIN1251, WIN1252, WIN1250, DOS866, letter
// case ignored); none for UTF8, UNICODE_FSS, NONE, OCTETS and sets the codec does not know,
// whose bytes pass unchanged.
std::optional<CodePage> CodePageOfCharacterSet(std::string_view Name);

}  // namespace qardoa
