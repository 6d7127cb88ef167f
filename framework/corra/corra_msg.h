// TCorraMsg: one Corra message in memory, and its typed field codec (HCorraMsgIO).
//
// Wire layout, as handed to ILink::Send and as received (little-endian):
//   offset 0  u16  Code
//   offset 2  u32  Length: number of body bytes that follow
//   offset 6  the body: fields one after the other, no tags, no filler, no alignment
// A datagram of exactly 2 bytes is a code with an empty body.
//
// Field encodings: Boolean 1 byte; Byte 1; SmallInt 2 signed; Word 2 unsigned; Integer 4
// signed; Cardinal 4 unsigned; LongInt 8 signed; ULongInt 8 unsigned; Handle 8 unsigned;
// Double and Datetime 8 (IEEE 754 binary64; a Datetime counts days since 30.12.1899);
// String: i32 byte count n, then n bytes of text in the ANSI code page; String without
// size: the n bytes only; Fixed string of capacity C: one byte n, n bytes of text, C - n
// zero bytes; Integer array: i32 count k, then k i32 values; Stream: i64 count n, then n
// bytes; Compressed rest: i32 size N, then a zlib stream to the end of the body that
// inflates to exactly N bytes.
//
// A message owns its buffer and is moved, never copied: whoever holds it last releases it,
// so a message passed to a queue or a handler has exactly one owner. Reads never fail:
// past the end they give their default and consume nothing. Counts that arrive from a
// peer are checked in 64 bits; a negative count, or one of 2^31 or more, is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/corra/ilink.h"

namespace qardoa {

// Codes of the service messages that every framework link answers itself.
inline constexpr std::uint16_t crrNopQuery = 1;
inline constexpr std::uint16_t crrNopReply = 2;
inline constexpr std::uint16_t crrRegisterQuery = 5;
inline constexpr std::uint16_t crrRegisterReply = 6;
inline constexpr std::uint16_t crrWhoisQuery = 10;
inline constexpr std::uint16_t crrWhoisReply = 11;

// "NOP_QUERY", …, or "corramsg#%.4x" for a code that is not a service message.
std::string CorraMsgName(std::uint16_t Code);

// A body that would reach 2^31 bytes, or a count outside 0 … 2^31 - 1 given to a write.
class ECorraMsgSizeException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ECorraMsgSizeException)
  using Exception::Exception;
};

class TCorraMsg {
 public:
  // The 6-byte wire header.
  struct THeader {
    static constexpr std::size_t kSize = 6;
    std::uint16_t Code = 0;
    std::uint32_t Length = 0;
    void Write(std::uint8_t* Dest) const noexcept;
    static THeader Read(const std::uint8_t* Src) noexcept;
  };

  static constexpr std::uint32_t kMinReserve = 8192;
  static constexpr std::uint32_t kTraceLimit = 1024;
  // Largest body and largest count taken from a peer: 2^31 - 1.
  static constexpr std::int64_t kMaxBody = 0x7FFFFFFF;

  // All zero: no buffer, code 0, empty texts.
  TCorraMsg() = default;
  TCorraMsg(TCorraMsg&& Other) noexcept;
  TCorraMsg& operator=(TCorraMsg&& Other) noexcept;
  TCorraMsg(const TCorraMsg&) = delete;
  TCorraMsg& operator=(const TCorraMsg&) = delete;
  // Releases the buffer (logging a read message's trace, like Free).
  ~TCorraMsg();

  // New(ACode, ALen, exact), then the bytes as a Data field without a name.
  void Create(std::uint16_t ACode, const void* AData, std::uint32_t ALen);
  // New(ACode, 0, not exact), then AStr as a string without size.
  void Create(std::uint16_t ACode, std::string_view AStr);
  void Create(std::uint16_t ACode);
  // Free, then a buffer for ALen + 6 bytes (at least 8192 unless Exact), positioned at
  // the start of the body.
  void New(std::uint16_t ACode, std::uint32_t ALen, bool Exact);
  // Reads a received datagram: 6 bytes or more (the body length is limited to what
  // arrived), or exactly 2 (a bare code); anything else answers false. With AssignPtr,
  // ABuffer is a block of std::malloc that the message takes over (and frees) when it
  // answers true; on false it stays the caller's.
  bool Load(void* ABuffer, std::uint32_t ALen, bool AssignPtr);
  // Writes the header and sends header and body; false without a buffer.
  bool Send(ILink& Link);
  // Writes the header; the buffer with ALength = body + 6, or none (ALength 0).
  const std::uint8_t* GetBuffer(std::uint32_t& ALength);
  // Copies Length() bytes from the start of the body into Dest; 0 without a buffer.
  std::int32_t CopyTo(std::vector<std::uint8_t>& Dest) const;
  // Logs a read message's trace, clears the trace and the comment, rewinds to the body.
  void Reload();
  // Reload, empty body counts, the next message id.
  void Reset();
  // Releases the buffer, then Reset.
  void Free();
  // Inflates a Compressed rest at the read position in place: the next reads see the
  // plain bytes. False when there is none (3 bytes or fewer left, or a size of 0 or
  // less); raises "Error Message" when the stream does not inflate to the stated size.
  bool Decompress();
  bool HasRemaining() const noexcept { return fLength != 0; }
  // "corramsg$%x 0x%.4x/%u" of id, code and body length, then " (comment)".
  std::string ToString() const;
  // Hexadecimal dump of the body, or "N/A" without a buffer.
  std::string ToByteString() const;

  std::int32_t Id() const noexcept { return fId; }
  std::uint16_t Code() const noexcept { return fCode; }
  void SetCode(std::uint16_t ACode) noexcept { fCode = ACode; }
  bool Service() const noexcept { return fService; }
  // The body length: bytes appended so far, or the header's Length after Load.
  std::uint32_t Capacity() const noexcept { return fCapacity; }
  // While writing the same as Capacity; while reading the bytes not read yet.
  std::uint32_t Length() const noexcept { return fLength; }
  bool HasBuffer() const noexcept { return fStream != nullptr; }
  const std::string& Comment() const noexcept { return fComment; }
  void SetComment(std::string AComment) { fComment = std::move(AComment); }
  // The field trace.
  const std::string& Descr() const noexcept { return fDescr; }
  // The unread bytes of the body.
  std::span<const std::uint8_t> Remaining() const noexcept;

  // --- HCorraMsgIO: typed fields. Every Put appends and returns the message. ---
  TCorraMsg& PutBoolean(bool Value, std::string_view AField = {});
  TCorraMsg& PutByte(std::uint8_t Value, std::string_view AField = {});
  TCorraMsg& PutSmallInt(std::int16_t Value, std::string_view AField = {});
  TCorraMsg& PutCardinal(std::uint32_t Value, std::string_view AField = {});
  TCorraMsg& PutInteger(std::int32_t Value, std::string_view AField = {});
  // Place receives the field's offset in the body, for SetIntegerAt once the value is
  // known (an offset stays valid when the buffer grows; a pointer would not).
  TCorraMsg& PutInteger(std::int32_t Value, std::uint32_t& Place, std::string_view AField = {});
  void SetIntegerAt(std::uint32_t Place, std::int32_t Value);
  TCorraMsg& PutIntegers(std::span<const std::int32_t> Value, std::string_view AField = {});
  TCorraMsg& PutLongInt(std::int64_t Value, std::string_view AField = {});
  TCorraMsg& PutULongInt(std::uint64_t Value, std::string_view AField = {});
  TCorraMsg& PutHandle(std::uint64_t Value, std::string_view AField = {});
  TCorraMsg& PutDouble(double Value, std::string_view AField = {});
  TCorraMsg& PutDatetime(TDateTime Value, std::string_view AField = {});
  // String: i32 byte count, then the text.
  TCorraMsg& PutString(std::string_view Value, std::string_view AField = {});
  TCorraMsg& PutString(std::string_view Value, const char* AField) {
    return PutString(Value, std::string_view(AField ? AField : ""));
  }
  // SkipSize: the text only (an empty text writes nothing).
  TCorraMsg& PutString(std::string_view Value, bool SkipSize, std::string_view AField = {});
  // Fixed string of capacity min(Count, 255); a Count below 1 writes capacity 1 (one
  // zero length byte and one filler byte).
  TCorraMsg& PutString(std::string_view Value, std::int32_t Count, std::string_view AField = {});
  TCorraMsg& PutData(const void* Value, std::uint32_t Size, std::string_view AField = {},
                     std::string_view ADescr = {});
  // Data of Length bytes when Length > 0, nothing otherwise.
  TCorraMsg& PutBuffer(const void* Value, std::int64_t Length, std::string_view ADescr = {});
  // Stream: from the source's position, all the rest (Count < 0) or at most Count bytes;
  // the count written is the number of bytes copied.
  TCorraMsg& PutStream(std::istream& Stream, std::int64_t Count, std::string_view AField = {});
  // Stream data: at most Count bytes; nothing when Count is 0 or less.
  TCorraMsg& PutStreamData(std::istream& Stream, std::int64_t Count,
                           std::string_view AField = {});

  bool GetBoolean(std::string_view AField = {});
  std::uint8_t GetByte(std::uint8_t Def, std::string_view AField = {});
  std::int16_t GetSmallInt(std::int16_t Def, std::string_view AField = {});
  std::uint16_t GetWord(std::uint16_t Def, std::string_view AField = {});
  std::uint32_t GetCardinal(std::uint32_t Def, std::string_view AField = {});
  std::int32_t GetInteger(std::int32_t Def, std::string_view AField = {});
  std::int64_t GetLongInt(std::int64_t Def, std::string_view AField = {});
  std::uint64_t GetULongInt(std::uint64_t Def, std::string_view AField = {});
  std::uint64_t GetHandle(std::string_view AField = {});
  double GetDouble(double Def, std::string_view AField = {});
  TDateTime GetDatetime(TDateTime Def, std::string_view AField = {});
  // Size < 0: a String (count first); Size > 0: Size bytes of text. Empty when Size is 0,
  // the count is 0 or less (or 2^31 or more), or fewer bytes remain (a count read stays
  // consumed).
  std::string GetString(std::int32_t Size, std::string_view AField = {});
  // Size raw bytes into Value; false, nothing read, when fewer remain.
  bool GetData(void* Value, std::uint32_t Size, std::string_view AField = {});
  // Size < 0: a Stream (count first); otherwise Size raw bytes; appended to Stream. The
  // byte count, or -1 when fewer remain or the count is refused.
  std::int64_t GetStream(std::ostream& Stream, std::int64_t Size, std::string_view AField = {});
  std::int64_t GetStreamData(std::ostream& Stream, std::int64_t Size,
                             std::string_view AField = {});
  // The rest of the body as text; Compressed: a Compressed rest, inflated.
  std::string AsString(bool Compressed);

  // Skips without a trace entry, never past the end of the body.
  void Skip(std::int64_t Size);
  void SkipByte() { Skip(1); }
  void SkipSmallInt() { Skip(2); }
  void SkipInteger() { Skip(4); }
  void SkipLongInt() { Skip(8); }
  void SkipDatetime() { Skip(8); }
  void SkipString();

 private:
  void Release() noexcept;
  void LogParse() const noexcept;
  // Room for Size more bytes at the write position (the first reserve is 8192 bytes).
  std::uint8_t* Room(std::uint64_t Size);
  void Append(const void* Data, std::uint32_t Size);
  // The bytes of a field of Size at the read position, consumed; none when fewer remain.
  const std::uint8_t* Take(std::uint64_t Size);
  void Trace(std::string_view AField, std::string_view Value);
  // Inflates a Compressed rest at the position into Out.
  bool InflateRest(std::vector<std::uint8_t>& Out);
  template <class T>
  TCorraMsg& PutScalar(T Value, std::string_view AField, std::string_view Text);
  template <class T>
  bool GetScalar(T& Value, std::string_view AField);

  std::int32_t fId = 0;
  std::uint16_t fCode = 0;
  bool fService = false;
  std::uint32_t fCapacity = 0;
  std::uint32_t fLength = 0;
  std::string fComment;
  // The buffer (std::malloc): bytes 0-5 the header, then the body. fSize bytes are in
  // use, fReserved allocated; fPosition is the read or write position.
  std::uint8_t* fStream = nullptr;
  std::size_t fSize = 0;
  std::size_t fReserved = 0;
  std::size_t fPosition = 0;
  bool fGetted = false;
  bool fPutted = false;
  std::string fDescr;
  std::size_t fDescrChars = 0;  // characters in fDescr
};

}  // namespace qardoa
