#include "framework/database/firebird_client.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "framework/base/format.h"
#include "framework/base/str_array.h"
#include "framework/database/firebird_binding.h"

namespace qardoa {

using namespace Firebird;
using fbdetail::TRef;
using fbdetail::TStatus;
using fbdetail::TXpb;

namespace {

constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kMaxVarcharBytes = 32765;
constexpr unsigned kBlobChunk = 32768;

struct TCharsetInfo {
  const char* Name;
  unsigned Id;
  std::optional<CodePage> Page;
};

// The character sets that text of the system meets; ids are the engine's.
constexpr TCharsetInfo kCharsets[] = {
    {"NONE", 0, std::nullopt},         {"OCTETS", 1, std::nullopt},
    {"ASCII", 2, std::nullopt},        {"UNICODE_FSS", 3, std::nullopt},
    {"UTF8", 4, std::nullopt},         {"DOS866", 48, CodePage::Cp866},
    {"WIN1250", 51, CodePage::Cp1250}, {"WIN1251", 52, CodePage::Cp1251},
    {"WIN1252", 53, CodePage::Cp1252},
};

std::string Upper(std::string_view Text) {
  std::string Result(Text);
  for (char& C : Result)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return Result;
}

const TCharsetInfo* CharsetByName(std::string_view Name) {
  for (const auto& Info : kCharsets)
    if (SameTextAscii(Info.Name, Name)) return &Info;
  return nullptr;
}

const TCharsetInfo* CharsetById(unsigned Id) {
  for (const auto& Info : kCharsets)
    if (Info.Id == Id) return &Info;
  return nullptr;
}

bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9') || C == '$'; }

// Skips blanks and comments from I; the index of the next token.
std::size_t SkipSpace(std::string_view Sql, std::size_t I) {
  while (I < Sql.size()) {
    if (Sql[I] == ' ' || Sql[I] == '\t' || Sql[I] == '\r' || Sql[I] == '\n') {
      ++I;
    } else if (Sql.substr(I, 2) == "--") {
      while (I < Sql.size() && Sql[I] != '\n') ++I;
    } else if (Sql.substr(I, 2) == "/*") {
      std::size_t End = Sql.find("*/", I + 2);
      I = End == std::string_view::npos ? Sql.size() : End + 2;
    } else {
      break;
    }
  }
  return I;
}

std::string_view WordAt(std::string_view Sql, std::size_t I) {
  std::size_t J = I;
  while (J < Sql.size() && IsIdentChar(Sql[J])) ++J;
  return Sql.substr(I, J - I);
}

// Statements whose ":x" belong to the procedural language.
bool HasProceduralBody(std::string_view Sql) {
  std::size_t I = SkipSpace(Sql, 0);
  std::string_view First = WordAt(Sql, I);
  if (SameTextAscii(First, "CREATE") || SameTextAscii(First, "ALTER") ||
      SameTextAscii(First, "RECREATE"))
    return true;
  if (!SameTextAscii(First, "EXECUTE")) return false;
  I = SkipSpace(Sql, I + First.size());
  return SameTextAscii(WordAt(Sql, I), "BLOCK");
}

// A statement without the ";" that scripts end statements with (the engine refuses it).
std::string_view WithoutTerminator(std::string_view Sql) {
  std::size_t End = Sql.size();
  while (End > 0 && (Sql[End - 1] == ' ' || Sql[End - 1] == '\t' || Sql[End - 1] == '\r' ||
                     Sql[End - 1] == '\n'))
    --End;
  if (End > 0 && Sql[End - 1] == ';') --End;
  return Sql.substr(0, End);
}

// Days since 1899-12-30 of an engine date, and back.
TDateTime FromIscTimestamp(ISC_DATE Date, ISC_TIME Time) {
  IUtil* Util = FirebirdMaster()->getUtilInterface();
  unsigned Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0, F = 0;
  Util->decodeDate(Date, &Y, &M, &D);
  Util->decodeTime(Time, &H, &N, &S, &F);
  return EncodeDateTime(static_cast<int>(Y), static_cast<int>(M), static_cast<int>(D),
                        static_cast<int>(H), static_cast<int>(N), static_cast<int>(S),
                        static_cast<int>(F / 10));
}

ISC_TIMESTAMP ToIscTimestamp(TDateTime Value) {
  const TDateTimeParts P = DecodeDateTime(Value);
  IUtil* Util = FirebirdMaster()->getUtilInterface();
  ISC_TIMESTAMP Ts{};
  Ts.timestamp_date = Util->encodeDate(static_cast<unsigned>(P.Year), static_cast<unsigned>(P.Month),
                                       static_cast<unsigned>(P.Day));
  Ts.timestamp_time = Util->encodeTime(static_cast<unsigned>(P.Hour), static_cast<unsigned>(P.Minute),
                                       static_cast<unsigned>(P.Second),
                                       static_cast<unsigned>(P.MilliSecond) * 10);
  return Ts;
}

std::string ScaledToText(std::int64_t Value, int Scale) {
  if (Scale >= 0) {
    std::string Text = std::to_string(Value);
    if (Value != 0) Text.append(static_cast<std::size_t>(Scale), '0');
    return Text;
  }
  const bool Negative = Value < 0;
  const std::uint64_t Magnitude =
      Negative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
  std::string Digits = std::to_string(Magnitude);
  const auto Places = static_cast<std::size_t>(-Scale);
  if (Digits.size() <= Places) Digits.insert(0, Places - Digits.size() + 1, '0');
  Digits.insert(Digits.size() - Places, ".");
  return Negative ? "-" + Digits : Digits;
}

std::string Trimmed(std::string_view Text) {
  std::size_t B = 0, E = Text.size();
  while (B < E && (Text[B] == ' ' || Text[B] == '\t')) ++B;
  while (E > B && (Text[E - 1] == ' ' || Text[E - 1] == '\t')) --E;
  return std::string(Text.substr(B, E - B));
}

}  // namespace

[[noreturn]] void RaiseFirebirdStatus(IStatus* Status) {
  char Buffer[2048];
  FirebirdMaster()->getUtilInterface()->formatStatus(Buffer, sizeof Buffer, Status);
  std::string Message(Buffer);
  while (!Message.empty() && (Message.back() == '\n' || Message.back() == ' ')) Message.pop_back();
  std::string Joined;
  for (std::size_t I = 0; I < Message.size(); ++I) {
    if (Message[I] == '\n') {
      Joined += "; ";
      if (I + 1 < Message.size() && Message[I + 1] == '-') ++I;
    } else {
      Joined += Message[I];
    }
  }
  const intptr_t* Errors = Status->getErrors();
  std::int64_t Gds = 0;
  if (Errors && Errors[0] == isc_arg_gds) Gds = Errors[1];
  const auto* Vector = reinterpret_cast<const ISC_STATUS*>(Errors);
  std::int32_t SqlCode = Errors ? static_cast<std::int32_t>(isc_sqlcode(Vector)) : 0;
  char State[6] = {};
  if (Errors) fb_sqlstate(State, Vector);
  throw EFirebirdException(std::move(Joined), Gds, SqlCode, State);
}

EFirebirdException::EFirebirdException(std::string Message, std::int64_t GdsCode,
                                       std::int32_t SqlCode, std::string SqlState)
    : Exception(std::move(Message)),
      fGdsCode(GdsCode),
      fSqlCode(SqlCode),
      fSqlState(std::move(SqlState)) {}

// ---------------------------------------------------------------------------------------
// Parameters and names

TFbValue TFbValue::Bytes(std::string Data) {
  TFbValue V;
  V.fKind = TKind::Bytes;
  V.fText = std::move(Data);
  return V;
}

TFbValue TFbValue::DateTime(TDateTime Value) {
  TFbValue V;
  V.fKind = TKind::DateTime;
  V.fFloat = Value;
  return V;
}

std::string TFbConnectParams::ConnectionString() const {
  if (Host.empty()) return Database;
  if (Port == 0) return Host + ":" + Database;
  return Host + "/" + std::to_string(Port) + ":" + Database;
}

bool TFbConnectParams::IsRemote() const {
  if (!Host.empty()) return true;
  const std::size_t Colon = Database.find(':');
  if (Colon == std::string::npos || Colon < 2) return false;  // "C:\…" is a drive, not a host
  // "host:path" or "host/port:path"; a "/" of a path before the colon makes it local.
  const std::string_view Prefix = std::string_view(Database).substr(0, Colon);
  const std::size_t Slash = Prefix.find('/');
  if (Slash == std::string_view::npos) return true;
  const std::string_view Port = Prefix.substr(Slash + 1);
  return Slash > 0 && !Port.empty() &&
         Port.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<CodePage> CodePageOfCharacterSet(std::string_view Name) {
  const TCharsetInfo* Info = CharsetByName(Name);
  return Info ? Info->Page : std::nullopt;
}

TFbParsedSql ParseNamedParams(std::string_view Sql) {
  TFbParsedSql Result;
  const bool Named = !HasProceduralBody(Sql);
  std::size_t I = 0;
  while (I < Sql.size()) {
    const char C = Sql[I];
    if (C == '\'' || C == '"') {
      std::size_t J = I + 1;
      while (J < Sql.size()) {
        if (Sql[J] == C) {
          if (J + 1 < Sql.size() && Sql[J + 1] == C) {
            J += 2;
            continue;
          }
          break;
        }
        ++J;
      }
      J = std::min(J + 1, Sql.size());
      Result.Sql.append(Sql.substr(I, J - I));
      I = J;
    } else if (Sql.substr(I, 2) == "--" || Sql.substr(I, 2) == "/*") {
      std::size_t J = Sql[I] == '-' ? Sql.find('\n', I) : Sql.find("*/", I + 2);
      J = J == std::string_view::npos ? Sql.size() : J + (Sql[I] == '-' ? 0 : 2);
      Result.Sql.append(Sql.substr(I, J - I));
      I = J;
    } else if (C == '?') {
      Result.Params.emplace_back();
      Result.Sql += C;
      ++I;
    } else if (Named && C == ':' && I + 1 < Sql.size() && IsIdentStart(Sql[I + 1]) &&
               (I == 0 || !IsIdentChar(Sql[I - 1]))) {
      std::size_t J = I + 1;
      while (J < Sql.size() && IsIdentChar(Sql[J])) ++J;
      Result.Params.push_back(Upper(Sql.substr(I + 1, J - I - 1)));
      Result.Sql += '?';
      I = J;
    } else {
      Result.Sql += C;
      ++I;
    }
  }
  return Result;
}

// ---------------------------------------------------------------------------------------
// Engine object states

namespace fbdetail {

struct TAttachmentState {
  TFbConnectParams Params;
  std::function<void()> OnConnectionLost;
  std::atomic<bool> LostNoticed{false};
  IAttachment* Att = nullptr;
  unsigned CharsetId = 4;
  std::optional<CodePage> Page;  // the attachment's single-byte page, if any
  std::vector<std::weak_ptr<TTransactionState>> Transactions;

  ~TAttachmentState() { Detach(false); }

  void CheckOpen() const {
    if (!Att) throw EFirebirdException("Database is not connected");
  }
  // Text of the statement in the attachment's encoding.
  std::string EncodeSql(std::string_view Sql) const {
    return Page ? EncodeText(Sql, *Page) : std::string(Sql);
  }
  void Detach(bool Raise);
};

struct TTransactionState {
  std::shared_ptr<TAttachmentState> Attachment;
  ITransaction* Tra = nullptr;

  ~TTransactionState() { End(false, false); }

  void CheckActive() const {
    if (!Tra) throw EFirebirdException("Transaction is not active");
    Attachment->CheckOpen();
  }
  void End(bool Commit, bool Raise) {
    if (!Tra) return;
    TStatus St;
    if (Commit)
      Tra->commit(&St);
    else
      Tra->rollback(&St);
    if (!St.Failed()) {
      Tra = nullptr;  // commit and rollback release the interface
      return;
    }
    if (Commit && Raise) St.Check();  // a failed commit leaves the transaction open
    Tra->release();
    Tra = nullptr;
    if (Raise) St.Check();
  }
};

void TAttachmentState::Detach(bool Raise) {
  if (!Att) return;
  for (auto& Weak : Transactions)
    if (auto Tra = Weak.lock()) Tra->End(false, false);
  Transactions.clear();
  TStatus St;
  Att->detach(&St);
  if (St.Failed()) {
    Att->release();
    Att = nullptr;
    if (Raise) St.Check();
    return;
  }
  Att = nullptr;
}

// One column as described by the engine.
struct TColumn {
  std::string Name;
  unsigned Type = 0;
  int SubType = 0;
  int Scale = 0;
  unsigned Length = 0;
  unsigned Charset = 0;
  unsigned Offset = 0;
  unsigned NullOffset = 0;
};

std::vector<TColumn> DescribeColumns(IMessageMetadata* Meta) {
  std::vector<TColumn> Columns;
  if (!Meta) return Columns;
  TStatus St;
  const unsigned Count = Meta->getCount(&St);
  St.Check();
  for (unsigned I = 0; I < Count; ++I) {
    TColumn C;
    const char* Alias = Meta->getAlias(&St, I);
    St.Check();
    C.Name = Alias && *Alias ? Alias : "";
    if (C.Name.empty()) {
      const char* Field = Meta->getField(&St, I);
      St.Check();
      C.Name = Field ? Field : "";
    }
    C.Type = Meta->getType(&St, I) & ~1u;
    St.Check();
    C.SubType = Meta->getSubType(&St, I);
    St.Check();
    C.Scale = Meta->getScale(&St, I);
    St.Check();
    C.Length = Meta->getLength(&St, I);
    St.Check();
    C.Charset = Meta->getCharSet(&St, I);
    St.Check();
    C.Offset = Meta->getOffset(&St, I);
    St.Check();
    C.NullOffset = Meta->getNullOffset(&St, I);
    St.Check();
    Columns.push_back(std::move(C));
  }
  return Columns;
}

std::string ReadBlob(TAttachmentState& Att, ITransaction* Tra, const ISC_QUAD& Id) {
  if (!Tra) throw EFirebirdException("Transaction is not active");
  Att.CheckOpen();
  TStatus St;
  ISC_QUAD Copy = Id;
  IBlob* Blob = Att.Att->openBlob(&St, Tra, &Copy, 0, nullptr);
  St.Check();
  std::string Data;
  char Buffer[kBlobChunk];
  for (;;) {
    unsigned Got = 0;
    const int Rc = Blob->getSegment(&St, sizeof Buffer, Buffer, &Got);
    if (St.Failed()) {
      Blob->release();
      St.Check();
    }
    if (Rc == IStatus::RESULT_NO_DATA) break;
    Data.append(Buffer, Got);
  }
  Blob->close(&St);
  if (St.Failed()) {
    Blob->release();
    St.Check();
  }
  return Data;
}

ISC_QUAD WriteBlob(TAttachmentState& Att, ITransaction* Tra, std::string_view Data) {
  TStatus St;
  ISC_QUAD Id{};
  IBlob* Blob = Att.Att->createBlob(&St, Tra, &Id, 0, nullptr);
  St.Check();
  for (std::size_t Pos = 0; Pos < Data.size(); Pos += kBlobChunk) {
    const auto Len = static_cast<unsigned>(std::min<std::size_t>(kBlobChunk, Data.size() - Pos));
    Blob->putSegment(&St, Len, Data.data() + Pos);
    if (St.Failed()) {
      TStatus Cancel;
      Blob->cancel(&Cancel);
      if (Cancel.Failed()) Blob->release();
      St.Check();
    }
  }
  Blob->close(&St);
  if (St.Failed()) {
    Blob->release();
    St.Check();
  }
  return Id;
}

struct TStatementState {
  std::shared_ptr<TAttachmentState> Attachment;
  std::shared_ptr<TTransactionState> Transaction;
  IStatement* Stmt = nullptr;
  TRef<IMessageMetadata> InMeta;
  TRef<IMessageMetadata> OutMeta;
  std::vector<TColumn> InColumns;
  std::vector<TColumn> OutColumns;
  std::vector<std::string> ParamNamesByPos;
  std::vector<std::string> DistinctNames;
  std::vector<TFbValue> Values;
  bool HasCursor = false;

  ~TStatementState() {
    if (!Stmt) return;
    TStatus St;
    Stmt->free(&St);
    if (St.Failed()) Stmt->release();
  }
};

struct TRow {
  std::vector<unsigned char> Buffer;
  std::vector<std::optional<std::string>> Blobs;  // read blob contents of a detached row
};

struct TCursorState {
  std::shared_ptr<TStatementState> Statement;  // keeps the engine statement of a cursor alive
  std::shared_ptr<TAttachmentState> Attachment;
  std::shared_ptr<TTransactionState> Transaction;
  std::vector<TColumn> Columns;
  IResultSet* Cursor = nullptr;
  std::vector<unsigned char> Buffer;  // current row of an open cursor
  std::vector<TRow> Rows;             // rows of a detached set
  std::size_t Current = 0;            // index in Rows, or rows read from the cursor
  bool Detached = false;
  bool AtEnd = true;

  ~TCursorState() { CloseCursor(); }

  void CloseCursor() {
    if (!Cursor) return;
    TStatus St;
    Cursor->close(&St);
    if (St.Failed()) Cursor->release();
    Cursor = nullptr;
  }
  bool FetchFromCursor() {
    TStatus St;
    const int Rc = Cursor->fetchNext(&St, Buffer.data());
    St.Check();
    return Rc == IStatus::RESULT_OK;
  }
  const unsigned char* RowData() const {
    return Detached ? Rows[Current].Buffer.data() : Buffer.data();
  }
  TRow CopyRow(const unsigned char* Data) const {
    TRow Row;
    Row.Buffer.assign(Data, Data + Buffer.size());
    Row.Blobs.resize(Columns.size());
    for (std::size_t I = 0; I < Columns.size(); ++I) {
      const TColumn& C = Columns[I];
      if (C.Type != SQL_BLOB) continue;
      if (*reinterpret_cast<const short*>(Data + C.NullOffset) != 0) continue;
      ISC_QUAD Id;
      std::memcpy(&Id, Data + C.Offset, sizeof Id);
      Row.Blobs[I] = ReadBlob(*Attachment, Transaction ? Transaction->Tra : nullptr, Id);
    }
    return Row;
  }
};

}  // namespace fbdetail

using fbdetail::TColumn;

// ---------------------------------------------------------------------------------------
// Fields

namespace {

const TColumn& ColumnOf(const fbdetail::TCursorState& S, std::size_t Index) {
  if (Index >= S.Columns.size())
    throw EFirebirdFieldException(Format("Field index %d out of range", static_cast<int>(Index)));
  return S.Columns[Index];
}

const fbdetail::TCursorState& ReadableState(const std::unique_ptr<fbdetail::TCursorState>& State) {
  if (!State || State->AtEnd) throw EFirebirdFieldException("No current row");
  return *State;
}

// A field of the current row: its cursor, its column and its bytes (null for SQL NULL).
struct TFieldValue {
  const fbdetail::TCursorState& State;
  const TColumn& Column;
  const unsigned char* Data;
};

TFieldValue FieldValue(const std::unique_ptr<fbdetail::TCursorState>& State, std::size_t Index) {
  const auto& S = ReadableState(State);
  const TColumn& C = ColumnOf(S, Index);
  const unsigned char* Row = S.RowData();
  const bool IsNull = *reinterpret_cast<const short*>(Row + C.NullOffset) != 0;
  return {S, C, IsNull ? nullptr : Row + C.Offset};
}

// The single-byte page text of a column is stored in (none: bytes are UTF-8 or raw).
std::optional<CodePage> TextPage(const fbdetail::TCursorState& S, const TColumn& C) {
  if (C.Charset == kCharsetOctets) return std::nullopt;
  if (C.Charset == kCharsetNone) return S.Attachment ? S.Attachment->Page : std::nullopt;
  const TCharsetInfo* Info = CharsetById(C.Charset);
  return Info ? Info->Page : std::nullopt;
}

// The stored whole number of an integer column, scale not applied.
std::int64_t RawInteger(const TColumn& C, const unsigned char* P) {
  switch (C.Type) {
    case SQL_SHORT: {
      std::int16_t V;
      std::memcpy(&V, P, sizeof V);
      return V;
    }
    case SQL_LONG: {
      std::int32_t V;
      std::memcpy(&V, P, sizeof V);
      return V;
    }
    default: {
      std::int64_t V;
      std::memcpy(&V, P, sizeof V);
      return V;
    }
  }
}

}  // namespace

const std::string& TFbField::Name() const { return ColumnOf(*fSet->fState, fIndex).Name; }

bool TFbField::IsNull() const { return FieldValue(fSet->fState, fIndex).Data == nullptr; }

std::string TFbField::AsBytes() const {
  const auto [S, C, P] = FieldValue(fSet->fState, fIndex);
  if (P == nullptr) return {};
  switch (C.Type) {
    case SQL_TEXT:
      return std::string(reinterpret_cast<const char*>(P), C.Length);
    case SQL_VARYING: {
      std::uint16_t Len;
      std::memcpy(&Len, P, sizeof Len);
      return std::string(reinterpret_cast<const char*>(P + 2), std::min<unsigned>(Len, C.Length));
    }
    case SQL_BLOB: {
      if (S.Detached) return S.Rows[S.Current].Blobs[fIndex].value_or(std::string());
      ISC_QUAD Id;
      std::memcpy(&Id, P, sizeof Id);
      return fbdetail::ReadBlob(*S.Attachment, S.Transaction ? S.Transaction->Tra : nullptr, Id);
    }
    default:
      return AsString();
  }
}

std::string TFbField::AsString() const {
  const auto [S, C, P] = FieldValue(fSet->fState, fIndex);
  if (P == nullptr) return {};
  switch (C.Type) {
    case SQL_TEXT:
    case SQL_VARYING: {
      std::string Bytes = AsBytes();
      if (C.Type == SQL_TEXT && C.Charset != kCharsetOctets)
        while (!Bytes.empty() && Bytes.back() == ' ') Bytes.pop_back();
      const auto Page = TextPage(S, C);
      return Page ? DecodeBytes(Bytes, *Page) : Bytes;
    }
    case SQL_BLOB: {
      std::string Bytes = AsBytes();
      if (C.SubType != 1) return Bytes;
      const auto Page = TextPage(S, C);
      return Page ? DecodeBytes(Bytes, *Page) : Bytes;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return ScaledToText(RawInteger(C, P), C.Scale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      char Buffer[64];
      const double V = AsDouble();
      auto [End, Ec] = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
      return Ec == std::errc() ? std::string(Buffer, End) : std::string();
    }
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      return FormatDT(C.Type == SQL_TYPE_DATE   ? "dd.mm.yyyy"
                      : C.Type == SQL_TYPE_TIME ? "hh:nn:ss"
                                                : "dd.mm.yyyy hh:nn:ss",
                      AsDateTime());
    case SQL_BOOLEAN:
      return *P ? "1" : "0";
    default:
      (void)P;
      throw EFirebirdFieldException(
          Format("Field %s: type %d is not supported", C.Name, static_cast<int>(C.Type)));
  }
}

std::int64_t TFbField::AsInt64() const {
  const auto [S, C, P] = FieldValue(fSet->fState, fIndex);
  if (P == nullptr) return 0;
  std::int64_t Raw = 0;
  switch (C.Type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      Raw = RawInteger(C, P);
      break;
    case SQL_BOOLEAN:
      return *P ? 1 : 0;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      const double D = std::round(AsDouble());
      if (!(D >= -9.2e18 && D <= 9.2e18))
        throw EFirebirdFieldException(Format("Field %s: value out of range", C.Name));
      return static_cast<std::int64_t>(D);
    }
    default: {
      const std::string Text = Trimmed(AsString());
      std::int64_t V = 0;
      auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
      if (Text.empty() || Ec != std::errc() || End != Text.data() + Text.size())
        throw EFirebirdFieldException(
            Format("Field %s: '%s' is not a valid integer value", C.Name, Text));
      return V;
    }
  }
  for (int I = 0; I < -C.Scale; ++I) Raw /= 10;  // scaled numbers read as whole numbers
  for (int I = 0; I < C.Scale; ++I) Raw *= 10;
  return Raw;
}

std::int32_t TFbField::AsInteger() const {
  const std::int64_t V = AsInt64();
  if (V < std::numeric_limits<std::int32_t>::min() || V > std::numeric_limits<std::int32_t>::max())
    throw EFirebirdFieldException(Format("Field %s: value %d out of 32-bit range", Name(), V));
  return static_cast<std::int32_t>(V);
}

double TFbField::AsDouble() const {
  const auto [S, C, P] = FieldValue(fSet->fState, fIndex);
  if (P == nullptr) return 0;
  switch (C.Type) {
    case SQL_FLOAT: {
      float V;
      std::memcpy(&V, P, sizeof V);
      return V;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      double V;
      std::memcpy(&V, P, sizeof V);
      return V;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return static_cast<double>(RawInteger(C, P)) * std::pow(10.0, C.Scale);
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      return AsDateTime();
    case SQL_BOOLEAN:
      return *P ? 1 : 0;
    default: {
      const std::string Text = Trimmed(AsString());
      double V = 0;
      auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
      if (Text.empty() || Ec != std::errc() || End != Text.data() + Text.size())
        throw EFirebirdFieldException(
            Format("Field %s: '%s' is not a valid floating point value", C.Name, Text));
      return V;
    }
  }
}

bool TFbField::AsBoolean() const { return AsInt64() != 0; }

TDateTime TFbField::AsDateTime() const {
  const auto [S, C, P] = FieldValue(fSet->fState, fIndex);
  if (P == nullptr) return 0;
  switch (C.Type) {
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP Ts;
      std::memcpy(&Ts, P, sizeof Ts);
      return FromIscTimestamp(Ts.timestamp_date, Ts.timestamp_time);
    }
    case SQL_TYPE_DATE: {
      ISC_DATE D;
      std::memcpy(&D, P, sizeof D);
      return FromIscTimestamp(D, 0);
    }
    case SQL_TYPE_TIME: {
      ISC_TIME T;
      std::memcpy(&T, P, sizeof T);
      return FromIscTimestamp(0, T) - FromIscTimestamp(0, 0);
    }
    default:
      throw EFirebirdFieldException(Format("Field %s is not a date-time", C.Name));
  }
}

std::optional<std::int64_t> TFbField::AsOptionalInt64() const {
  if (IsNull()) return std::nullopt;
  return AsInt64();
}

std::optional<std::string> TFbField::AsOptionalString() const {
  if (IsNull()) return std::nullopt;
  return AsString();
}

// ---------------------------------------------------------------------------------------
// Result sets

TFbResultSet::TFbResultSet() = default;
TFbResultSet::~TFbResultSet() = default;
TFbResultSet::TFbResultSet(TFbResultSet&&) noexcept = default;
TFbResultSet& TFbResultSet::operator=(TFbResultSet&&) noexcept = default;
TFbResultSet::TFbResultSet(std::unique_ptr<fbdetail::TCursorState> State) : fState(std::move(State)) {}

bool TFbResultSet::Eof() const noexcept { return !fState || fState->AtEnd; }

bool TFbResultSet::Next() {
  if (Eof()) return false;
  auto& S = *fState;
  if (S.Detached) {
    ++S.Current;
    S.AtEnd = S.Current >= S.Rows.size();
    return !S.AtEnd;
  }
  if (S.FetchFromCursor()) {
    ++S.Current;
    return true;
  }
  S.AtEnd = true;
  S.CloseCursor();
  return false;
}

void TFbResultSet::Detach() {
  if (!fState || fState->Detached) return;
  auto& S = *fState;
  std::vector<fbdetail::TRow> Rows;
  if (!S.AtEnd) {
    Rows.push_back(S.CopyRow(S.Buffer.data()));
    while (S.Cursor && S.FetchFromCursor()) Rows.push_back(S.CopyRow(S.Buffer.data()));
  }
  S.CloseCursor();
  S.Rows = std::move(Rows);
  S.Current = 0;
  S.Detached = true;
  S.AtEnd = S.Rows.empty();
  S.Statement.reset();
  S.Transaction.reset();
}

std::size_t TFbResultSet::RecordCount() const noexcept {
  if (!fState) return 0;
  return fState->Detached ? fState->Rows.size() : fState->Current + (fState->AtEnd ? 0 : 1);
}

std::size_t TFbResultSet::FieldCount() const noexcept { return fState ? fState->Columns.size() : 0; }

const std::string& TFbResultSet::FieldName(std::size_t Index) const {
  if (!fState) throw EFirebirdFieldException("Result set is closed");
  return ColumnOf(*fState, Index).Name;
}

TFbField TFbResultSet::Field(std::size_t Index) const {
  if (!fState) throw EFirebirdFieldException("Result set is closed");
  ColumnOf(*fState, Index);
  return TFbField(*this, Index);
}

std::optional<TFbField> TFbResultSet::FindField(std::string_view Name) const {
  if (!fState) return std::nullopt;
  for (std::size_t I = 0; I < fState->Columns.size(); ++I)
    if (SameTextAscii(fState->Columns[I].Name, Name)) return TFbField(*this, I);
  return std::nullopt;
}

TFbField TFbResultSet::FieldByName(std::string_view Name) const {
  if (auto F = FindField(Name)) return *F;
  throw EFirebirdFieldException(Format("Field '%s' not found", Name));
}

void TFbResultSet::Close() { fState.reset(); }

// ---------------------------------------------------------------------------------------
// Statements

namespace {

// The input message of a statement for its current values.
struct TInputMessage {
  TRef<IMessageMetadata> Meta;
  std::vector<unsigned char> Buffer;
};

TInputMessage BuildInput(fbdetail::TStatementState& S) {
  TInputMessage Msg;
  const std::size_t Count = S.InColumns.size();
  if (Count == 0) return Msg;
  auto& Att = *S.Attachment;
  ITransaction* Tra = S.Transaction->Tra;
  TStatus St;
  TRef<IMetadataBuilder> Builder(S.InMeta->getBuilder(&St));
  St.Check();
  std::vector<std::string> Encoded(Count);
  std::vector<ISC_QUAD> Blobs(Count);
  for (unsigned I = 0; I < Count; ++I) {
    const TFbValue& V = S.Values[I];
    const TColumn& C = S.InColumns[I];
    const bool IsBlob = C.Type == SQL_BLOB;
    switch (V.Kind()) {
      case TFbValue::TKind::Null:
        Builder->setType(&St, I, C.Type | 1);
        St.Check();
        break;
      case TFbValue::TKind::Integer:
      case TFbValue::TKind::Float:
      case TFbValue::TKind::Boolean:
      case TFbValue::TKind::DateTime:
        if (IsBlob)
          throw EFirebirdFieldException(
              Format("Parameter %d: a blob takes text or bytes", static_cast<int>(I + 1)));
        if (V.Kind() == TFbValue::TKind::Integer) {
          Builder->setType(&St, I, SQL_INT64 | 1);
          St.Check();
          Builder->setLength(&St, I, sizeof(std::int64_t));
          St.Check();
        } else if (V.Kind() == TFbValue::TKind::Float) {
          Builder->setType(&St, I, SQL_DOUBLE | 1);
          St.Check();
          Builder->setLength(&St, I, sizeof(double));
          St.Check();
        } else if (V.Kind() == TFbValue::TKind::Boolean) {
          Builder->setType(&St, I, SQL_BOOLEAN | 1);
          St.Check();
          Builder->setLength(&St, I, 1);
          St.Check();
        } else {
          Builder->setType(&St, I, SQL_TIMESTAMP | 1);
          St.Check();
          Builder->setLength(&St, I, sizeof(ISC_TIMESTAMP));
          St.Check();
        }
        Builder->setScale(&St, I, 0);
        St.Check();
        break;
      case TFbValue::TKind::Text:
      case TFbValue::TKind::Bytes: {
        const bool Text = V.Kind() == TFbValue::TKind::Text;
        std::string Bytes =
            Text && Att.Page ? EncodeText(V.AsText(), *Att.Page) : std::string(V.AsText());
        if (IsBlob) {
          Blobs[I] = fbdetail::WriteBlob(Att, Tra, Bytes);
          Builder->setType(&St, I, SQL_BLOB | 1);
          St.Check();
          Builder->setLength(&St, I, sizeof(ISC_QUAD));
          St.Check();
          break;
        }
        if (Bytes.size() > kMaxVarcharBytes)
          throw EFirebirdFieldException(Format("Parameter %d: %d bytes exceed the limit of %d",
                                               static_cast<int>(I + 1),
                                               static_cast<int>(Bytes.size()),
                                               static_cast<int>(kMaxVarcharBytes)));
        Builder->setType(&St, I, SQL_VARYING | 1);
        St.Check();
        Builder->setLength(&St, I, static_cast<unsigned>(std::max<std::size_t>(Bytes.size(), 1)));
        St.Check();
        Builder->setCharSet(&St, I, Text ? Att.CharsetId : kCharsetOctets);
        St.Check();
        Builder->setScale(&St, I, 0);
        St.Check();
        Encoded[I] = std::move(Bytes);
        break;
      }
    }
    St.Check();
  }
  Msg.Meta.reset(Builder->getMetadata(&St));
  St.Check();
  const unsigned Length = Msg.Meta->getMessageLength(&St);
  St.Check();
  Msg.Buffer.assign(Length, 0);
  for (unsigned I = 0; I < Count; ++I) {
    const unsigned Offset = Msg.Meta->getOffset(&St, I);
    St.Check();
    const unsigned NullOffset = Msg.Meta->getNullOffset(&St, I);
    St.Check();
    unsigned char* P = Msg.Buffer.data() + Offset;
    const TFbValue& V = S.Values[I];
    const short Null = V.IsNull() ? -1 : 0;
    std::memcpy(Msg.Buffer.data() + NullOffset, &Null, sizeof Null);
    switch (V.Kind()) {
      case TFbValue::TKind::Null:
        break;
      case TFbValue::TKind::Integer: {
        const std::int64_t X = V.AsInteger();
        std::memcpy(P, &X, sizeof X);
        break;
      }
      case TFbValue::TKind::Float: {
        const double X = V.AsFloat();
        std::memcpy(P, &X, sizeof X);
        break;
      }
      case TFbValue::TKind::Boolean:
        *P = V.AsInteger() ? 1 : 0;
        break;
      case TFbValue::TKind::DateTime: {
        const ISC_TIMESTAMP Ts = ToIscTimestamp(V.AsFloat());
        std::memcpy(P, &Ts, sizeof Ts);
        break;
      }
      case TFbValue::TKind::Text:
      case TFbValue::TKind::Bytes:
        if (S.InColumns[I].Type == SQL_BLOB) {
          std::memcpy(P, &Blobs[I], sizeof(ISC_QUAD));
        } else {
          const auto Len = static_cast<std::uint16_t>(Encoded[I].size());
          std::memcpy(P, &Len, sizeof Len);
          std::memcpy(P + 2, Encoded[I].data(), Len);
        }
        break;
    }
  }
  return Msg;
}

void CheckStatementReady(const std::shared_ptr<fbdetail::TStatementState>& Holder) {
  if (!Holder) throw EFirebirdException("Statement is not prepared");
}

}  // namespace

TFbStatement::TFbStatement() = default;
TFbStatement::~TFbStatement() = default;
TFbStatement::TFbStatement(TFbStatement&&) noexcept = default;
TFbStatement& TFbStatement::operator=(TFbStatement&&) noexcept = default;
TFbStatement::TFbStatement(std::shared_ptr<fbdetail::TStatementState> State)
    : fState(std::move(State)) {}

std::size_t TFbStatement::ParamCount() const noexcept { return fState ? fState->InColumns.size() : 0; }

const std::vector<std::string>& TFbStatement::ParamNames() const noexcept {
  static const std::vector<std::string> kNone;
  return fState ? fState->DistinctNames : kNone;
}

TFbStatement& TFbStatement::SetParam(std::size_t Index, TFbValue Value) {
  CheckStatementReady(fState);
  if (Index >= fState->Values.size())
    throw EFirebirdFieldException(Format("Parameter index %d out of range (%d parameters)",
                                         static_cast<int>(Index),
                                         static_cast<int>(fState->Values.size())));
  fState->Values[Index] = std::move(Value);
  return *this;
}

TFbStatement& TFbStatement::SetParam(std::string_view Name, TFbValue Value) {
  CheckStatementReady(fState);
  std::string_view Bare = !Name.empty() && Name.front() == ':' ? Name.substr(1) : Name;
  const std::string Key = Upper(Bare);
  bool Found = false;
  for (std::size_t I = 0; I < fState->ParamNamesByPos.size(); ++I)
    if (fState->ParamNamesByPos[I] == Key) {
      fState->Values[I] = Value;
      Found = true;
    }
  if (!Found) throw EFirebirdFieldException(Format("Parameter '%s' not found", Name));
  return *this;
}

TFbStatement& TFbStatement::SetParams(std::initializer_list<TFbValue> Values) {
  return SetParams(std::vector<TFbValue>(Values));
}

TFbStatement& TFbStatement::SetParams(const std::vector<TFbValue>& Values) {
  CheckStatementReady(fState);
  if (Values.size() != fState->Values.size())
    throw EFirebirdFieldException(Format("%d parameter values for %d parameters",
                                         static_cast<int>(Values.size()),
                                         static_cast<int>(fState->Values.size())));
  fState->Values = Values;
  return *this;
}

void TFbStatement::ClearParams() {
  if (fState) std::fill(fState->Values.begin(), fState->Values.end(), TFbValue());
}

std::size_t TFbStatement::ColumnCount() const noexcept { return fState ? fState->OutColumns.size() : 0; }

bool TFbStatement::IsQuery() const noexcept { return fState && fState->HasCursor; }

std::int64_t TFbStatement::Execute() {
  CheckStatementReady(fState);
  auto& S = *fState;
  S.Transaction->CheckActive();
  TInputMessage In = BuildInput(S);
  TStatus St;
  if (S.HasCursor) {
    IResultSet* Rs = S.Stmt->openCursor(&St, S.Transaction->Tra, In.Meta.get(),
                                        In.Buffer.empty() ? nullptr : In.Buffer.data(),
                                        S.OutMeta.get(), 0);
    St.Check();
    Rs->close(&St);
    if (St.Failed()) Rs->release();
    return 0;
  }
  std::vector<unsigned char> Out;
  if (S.OutMeta) {
    Out.assign(S.OutMeta->getMessageLength(&St), 0);
    St.Check();
  }
  S.Stmt->execute(&St, S.Transaction->Tra, In.Meta.get(),
                  In.Buffer.empty() ? nullptr : In.Buffer.data(), S.OutMeta.get(),
                  Out.empty() ? nullptr : Out.data());
  St.Check();
  const ISC_UINT64 Count = S.Stmt->getAffectedRecords(&St);
  St.Check();
  return static_cast<std::int64_t>(Count);
}

TFbResultSet TFbStatement::Open() {
  CheckStatementReady(fState);
  auto& S = *fState;
  S.Transaction->CheckActive();
  TInputMessage In = BuildInput(S);
  TStatus St;
  auto C = std::make_unique<fbdetail::TCursorState>();
  C->Attachment = S.Attachment;
  C->Transaction = S.Transaction;
  C->Columns = S.OutColumns;
  if (S.OutMeta) {
    C->Buffer.assign(S.OutMeta->getMessageLength(&St), 0);
    St.Check();
  }
  if (S.HasCursor) {
    C->Cursor = S.Stmt->openCursor(&St, S.Transaction->Tra, In.Meta.get(),
                                   In.Buffer.empty() ? nullptr : In.Buffer.data(),
                                   S.OutMeta.get(), 0);
    St.Check();
    C->Statement = fState;
    C->AtEnd = !C->FetchFromCursor();
    if (C->AtEnd) C->CloseCursor();
    return TFbResultSet(std::move(C));
  }
  S.Stmt->execute(&St, S.Transaction->Tra, In.Meta.get(),
                  In.Buffer.empty() ? nullptr : In.Buffer.data(), S.OutMeta.get(),
                  C->Buffer.empty() ? nullptr : C->Buffer.data());
  St.Check();
  if (!C->Columns.empty()) C->Rows.push_back(C->CopyRow(C->Buffer.data()));
  C->Detached = true;
  C->AtEnd = C->Rows.empty();
  C->Transaction.reset();
  return TFbResultSet(std::move(C));
}

// ---------------------------------------------------------------------------------------
// Transactions

TFbTransaction::TFbTransaction() = default;
TFbTransaction::~TFbTransaction() = default;
TFbTransaction::TFbTransaction(TFbTransaction&&) noexcept = default;
TFbTransaction& TFbTransaction::operator=(TFbTransaction&&) noexcept = default;
TFbTransaction::TFbTransaction(std::shared_ptr<fbdetail::TTransactionState> State)
    : fState(std::move(State)) {}

bool TFbTransaction::Active() const noexcept { return fState && fState->Tra; }

void TFbTransaction::Commit() {
  if (!Active()) throw EFirebirdException("Transaction is not active");
  fState->End(true, true);
}

void TFbTransaction::Rollback() {
  if (!Active()) throw EFirebirdException("Transaction is not active");
  fState->End(false, true);
}

void TFbTransaction::CommitRetaining() {
  if (!Active()) throw EFirebirdException("Transaction is not active");
  TStatus St;
  fState->Tra->commitRetaining(&St);
  St.Check();
}

void TFbTransaction::RollbackRetaining() {
  if (!Active()) throw EFirebirdException("Transaction is not active");
  TStatus St;
  fState->Tra->rollbackRetaining(&St);
  St.Check();
}

TFbStatement TFbTransaction::Prepare(std::string_view Sql) {
  if (!Active()) throw EFirebirdException("Transaction is not active");
  fState->CheckActive();
  auto& Att = *fState->Attachment;
  TFbParsedSql Parsed = ParseNamedParams(WithoutTerminator(Sql));
  const std::string Text = Att.EncodeSql(Parsed.Sql);
  auto S = std::make_shared<fbdetail::TStatementState>();
  S->Attachment = fState->Attachment;
  S->Transaction = fState;
  TStatus St;
  S->Stmt = Att.Att->prepare(&St, fState->Tra, static_cast<unsigned>(Text.size()), Text.c_str(),
                             Att.Params.Dialect, IStatement::PREPARE_PREFETCH_METADATA);
  St.Check();
  S->HasCursor = (S->Stmt->getFlags(&St) & IStatement::FLAG_HAS_CURSOR) != 0;
  St.Check();
  S->InMeta.reset(S->Stmt->getInputMetadata(&St));
  St.Check();
  S->OutMeta.reset(S->Stmt->getOutputMetadata(&St));
  St.Check();
  S->InColumns = fbdetail::DescribeColumns(S->InMeta.get());
  S->OutColumns = fbdetail::DescribeColumns(S->OutMeta.get());
  if (S->OutColumns.empty()) S->OutMeta.reset();
  S->Values.resize(S->InColumns.size());
  S->ParamNamesByPos = std::move(Parsed.Params);
  S->ParamNamesByPos.resize(S->InColumns.size());
  for (const auto& Name : S->ParamNamesByPos)
    if (!Name.empty() &&
        std::find(S->DistinctNames.begin(), S->DistinctNames.end(), Name) == S->DistinctNames.end())
      S->DistinctNames.push_back(Name);
  return TFbStatement(std::move(S));
}

std::int64_t TFbTransaction::Execute(std::string_view Sql, std::initializer_list<TFbValue> Params) {
  TFbStatement Stmt = Prepare(Sql);
  Stmt.SetParams(Params);
  return Stmt.Execute();
}

TFbResultSet TFbTransaction::Open(std::string_view Sql, std::initializer_list<TFbValue> Params) {
  TFbStatement Stmt = Prepare(Sql);
  Stmt.SetParams(Params);
  return Stmt.Open();
}

std::int64_t TFbTransaction::Execute(std::string_view Sql, const std::vector<TFbValue>& Params) {
  TFbStatement Stmt = Prepare(Sql);
  Stmt.SetParams(Params);
  return Stmt.Execute();
}

TFbResultSet TFbTransaction::Open(std::string_view Sql, const std::vector<TFbValue>& Params) {
  TFbStatement Stmt = Prepare(Sql);
  Stmt.SetParams(Params);
  return Stmt.Open();
}

void TFbTransaction::ExecuteImmediate(std::string_view Sql) {
  if (!Active()) throw EFirebirdException("Transaction is not active");
  fState->CheckActive();
  auto& Att = *fState->Attachment;
  const std::string Text = Att.EncodeSql(WithoutTerminator(Sql));
  TStatus St;
  Att.Att->execute(&St, fState->Tra, static_cast<unsigned>(Text.size()), Text.c_str(),
                   Att.Params.Dialect, nullptr, nullptr, nullptr, nullptr);
  St.Check();
}

// ---------------------------------------------------------------------------------------
// Attachments

namespace {

void FillDpb(TXpb& Dpb, const TFbConnectParams& P) {
  Dpb.Str(isc_dpb_user_name, P.UserName);
  if (!P.Password.empty()) Dpb.Str(isc_dpb_password, P.Password);
  if (!P.Role.empty()) Dpb.Str(isc_dpb_sql_role_name, P.Role);
  Dpb.Str(isc_dpb_lc_ctype, P.CharacterSet);
  Dpb.Int(isc_dpb_sql_dialect, static_cast<int>(P.Dialect));
  // A path without a host is this process's embedded engine, never a server by chance.
  if (!P.IsRemote()) Dpb.Str(isc_dpb_config, "Providers=Engine12");
}

std::shared_ptr<fbdetail::TAttachmentState> NewAttachmentState(const TFbConnectParams& P) {
  auto State = std::make_shared<fbdetail::TAttachmentState>();
  State->Params = P;
  const TCharsetInfo* Info = CharsetByName(P.CharacterSet);
  if (!Info) throw EFirebirdException(Format("Character set %s is not supported", P.CharacterSet));
  State->CharsetId = Info->Id;
  State->Page = Info->Page;
  return State;
}

}  // namespace

TFbAttachment::TFbAttachment() = default;
TFbAttachment::~TFbAttachment() {
  if (fState) fState->Detach(false);
}
TFbAttachment::TFbAttachment(TFbAttachment&&) noexcept = default;
TFbAttachment& TFbAttachment::operator=(TFbAttachment&& Other) noexcept {
  if (this != &Other) {
    if (fState) fState->Detach(false);
    fState = std::move(Other.fState);
  }
  return *this;
}
TFbAttachment::TFbAttachment(std::shared_ptr<fbdetail::TAttachmentState> State)
    : fState(std::move(State)) {}

TFbAttachment TFbAttachment::Open(const TFbConnectParams& Params) {
  // Without a name the engine has nothing to open; asking it anyway still loads and runs it.
  if (Params.Database.empty()) throw EFirebirdException("No database name given");
  auto State = NewAttachmentState(Params);
  TXpb Dpb(IXpbBuilder::DPB);
  FillDpb(Dpb, Params);
  const std::string Address = Params.ConnectionString();
  TStatus St;
  State->Att = FirebirdProvider()->attachDatabase(&St, Address.c_str(), Dpb.Length(), Dpb.Buffer());
  St.Check();
  return TFbAttachment(std::move(State));
}

TFbAttachment TFbAttachment::Create(const TFbConnectParams& Params, const TFbCreateParams& Options) {
  auto State = NewAttachmentState(Params);
  TXpb Dpb(IXpbBuilder::DPB);
  FillDpb(Dpb, Params);
  Dpb.Int(isc_dpb_page_size, static_cast<int>(Options.PageSize));
  if (!Options.DefaultCharacterSet.empty())
    Dpb.Str(isc_dpb_set_db_charset, Options.DefaultCharacterSet);
  const std::string Address = Params.ConnectionString();
  TStatus St;
  State->Att = FirebirdProvider()->createDatabase(&St, Address.c_str(), Dpb.Length(), Dpb.Buffer());
  St.Check();
  return TFbAttachment(std::move(State));
}

TFbAttachment TFbAttachment::CreateByStatement(std::string_view Sql, unsigned Dialect) {
  TFbConnectParams Params;
  Params.CharacterSet = "NONE";
  Params.Dialect = Dialect;
  auto State = NewAttachmentState(Params);
  const std::string Text(WithoutTerminator(Sql));
  FB_BOOLEAN IsCreateDb = FB_FALSE;
  TStatus St;
  State->Att = FirebirdMaster()->getUtilInterface()->executeCreateDatabase(
      &St, static_cast<unsigned>(Text.size()), Text.c_str(), Dialect, &IsCreateDb);
  if (!IsCreateDb) {
    if (State->Att) State->Att->release();
    State->Att = nullptr;
    throw EFirebirdException("Not a CREATE DATABASE statement");
  }
  St.Check();
  return TFbAttachment(std::move(State));
}

void TFbAttachment::SetConnectionLostHandler(std::function<void()> Handler) {
  if (!fState) throw EFirebirdException("Database is not connected");
  fState->OnConnectionLost = std::move(Handler);
}

bool TFbAttachment::NoteFailure(const std::exception& Error) {
  if (!IsConnectionLostError(Error)) return false;
  if (fState && !fState->LostNoticed.exchange(true) && fState->OnConnectionLost)
    fState->OnConnectionLost();
  return true;
}

bool IsConnectionLostError(const std::exception& Error) {
  const auto* engine = dynamic_cast<const EFirebirdException*>(&Error);
  if (!engine) return false;
  switch (engine->GdsCode()) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_shutdown:
    case isc_att_shutdown:
    case isc_conn_lost:
    case isc_lost_db_connection:
      return true;
    default:
      return false;
  }
}

namespace fbdetail {
Firebird::IAttachment* AttachmentHandle(const TFbAttachment& Attachment) {
  return Attachment.fState ? Attachment.fState->Att : nullptr;
}
}  // namespace fbdetail

bool TFbAttachment::Connected() const noexcept { return fState && fState->Att; }

const TFbConnectParams& TFbAttachment::Params() const {
  static const TFbConnectParams kNone;
  return fState ? fState->Params : kNone;
}

void TFbAttachment::Close() {
  if (fState) fState->Detach(true);
}

bool TFbAttachment::Ping() {
  if (!Connected()) return false;
  TStatus St;
  fState->Att->ping(&St);
  return !St.Failed();
}

void TFbAttachment::Drop() {
  if (!Connected()) throw EFirebirdException("Database is not connected");
  for (auto& Weak : fState->Transactions)
    if (auto Tra = Weak.lock()) Tra->End(false, false);
  fState->Transactions.clear();
  TStatus St;
  fState->Att->dropDatabase(&St);
  St.Check();
  fState->Att = nullptr;  // a dropped database releases its attachment
}

TFbTransaction TFbAttachment::StartTransaction(const TFbTransactionOptions& Options) {
  if (!Connected()) throw EFirebirdException("Database is not connected");
  TXpb Tpb(IXpbBuilder::TPB);
  Tpb.Tag(Options.ReadOnly ? isc_tpb_read : isc_tpb_write);
  switch (Options.Isolation) {
    case TFbIsolation::ReadCommitted:
      Tpb.Tag(isc_tpb_read_committed);
      Tpb.Tag(isc_tpb_rec_version);
      break;
    case TFbIsolation::Snapshot:
      Tpb.Tag(isc_tpb_concurrency);
      break;
    case TFbIsolation::Consistency:
      Tpb.Tag(isc_tpb_consistency);
      break;
  }
  if (Options.Wait) {
    Tpb.Tag(isc_tpb_wait);
    if (Options.LockTimeout > 0) Tpb.Int(isc_tpb_lock_timeout, static_cast<int>(Options.LockTimeout));
  } else {
    Tpb.Tag(isc_tpb_nowait);
  }
  auto State = std::make_shared<fbdetail::TTransactionState>();
  State->Attachment = fState;
  TStatus St;
  State->Tra = fState->Att->startTransaction(&St, Tpb.Length(), Tpb.Buffer());
  St.Check();
  auto& List = fState->Transactions;
  List.erase(std::remove_if(List.begin(), List.end(), [](const auto& W) { return W.expired(); }),
             List.end());
  List.push_back(State);
  return TFbTransaction(std::move(State));
}

void TFbAttachment::ExecuteImmediate(std::string_view Sql) {
  TFbTransaction Tra = StartTransaction();
  Tra.ExecuteImmediate(Sql);
  Tra.Commit();
}

}  // namespace qardoa
