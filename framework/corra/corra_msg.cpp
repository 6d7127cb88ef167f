#include "framework/corra/corra_msg.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <type_traits>
#include <ostream>
#include <utility>

#include "framework/base/format.h"
#include "framework/base/mutable_integer.h"
#include "framework/base/root_services.h"
#include "framework/compress/compressors.h"
#include "framework/system/app_log.h"
#include "framework/text/code_page.h"
#include "framework/text/conversions.h"

namespace qardoa {

static_assert(std::endian::native == std::endian::little, "the wire is little-endian");

namespace {

constexpr std::size_t kHeader = TCorraMsg::THeader::kSize;
constexpr std::size_t kStreamBlock = 1 << 20;
constexpr std::size_t kTraceTextChars = 64;

std::int32_t NextMsgId() {
  // Never destroyed: a handler thread still finishing at process exit frees messages too.
  static TMutableInteger& counter = *new TMutableInteger(0, true);
  return counter.IncAndGet();
}

CodePage TextPage() { return KernelCodePage(); }

// The first Chars characters of a UTF-8 text.
std::string_view FirstChars(std::string_view Text, std::size_t Chars) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < Text.size() && n < Chars; ++n) {
    ++i;
    while (i < Text.size() && (static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) ++i;
  }
  return Text.substr(0, i);
}

std::string Quoted(std::string_view Text, bool Cut) {
  if (Cut && Utf8CharCount(Text) > kTraceTextChars)
    return "\"" + std::string(FirstChars(Text, kTraceTextChars)) + "...\"";
  return "\"" + std::string(Text) + "\"";
}

std::string FloatText(double Value) { return Format("%.15g", Value); }

}  // namespace

std::string CorraMsgName(std::uint16_t Code) {
  switch (Code) {
    case crrNopQuery: return "NOP_QUERY";
    case crrNopReply: return "NOP_REPLY";
    case crrRegisterQuery: return "REGISTER_QUERY";
    case crrRegisterReply: return "REGISTER_REPLY";
    case crrWhoisQuery: return "WHOIS_QUERY";
    case crrWhoisReply: return "WHOIS_REPLY";
    default: return Format("corramsg#%.4x", Code);
  }
}

void TCorraMsg::THeader::Write(std::uint8_t* Dest) const noexcept {
  std::memcpy(Dest, &Code, 2);
  std::memcpy(Dest + 2, &Length, 4);
}

TCorraMsg::THeader TCorraMsg::THeader::Read(const std::uint8_t* Src) noexcept {
  THeader header;
  std::memcpy(&header.Code, Src, 2);
  std::memcpy(&header.Length, Src + 2, 4);
  return header;
}

// --- life of a message ---

TCorraMsg::TCorraMsg(TCorraMsg&& Other) noexcept { *this = std::move(Other); }

TCorraMsg& TCorraMsg::operator=(TCorraMsg&& Other) noexcept {
  if (this == &Other) return *this;
  Release();
  fId = Other.fId;
  fCode = Other.fCode;
  fService = Other.fService;
  fCapacity = Other.fCapacity;
  fLength = Other.fLength;
  fComment = std::move(Other.fComment);
  fStream = std::exchange(Other.fStream, nullptr);
  fSize = std::exchange(Other.fSize, 0);
  fReserved = std::exchange(Other.fReserved, 0);
  fPosition = std::exchange(Other.fPosition, 0);
  fGetted = std::exchange(Other.fGetted, false);
  fPutted = std::exchange(Other.fPutted, false);
  fDescr = std::move(Other.fDescr);
  fDescrChars = std::exchange(Other.fDescrChars, 0);
  // The source is left empty: it owns nothing any more.
  Other.fCode = 0;
  Other.fService = false;
  Other.fCapacity = 0;
  Other.fLength = 0;
  Other.fComment.clear();
  Other.fDescr.clear();
  return *this;
}

TCorraMsg::~TCorraMsg() {
  LogParse();
  Release();
}

void TCorraMsg::Release() noexcept {
  std::free(fStream);
  fStream = nullptr;
  fSize = 0;
  fReserved = 0;
  fPosition = 0;
}

void TCorraMsg::LogParse() const noexcept {
  if (!fGetted) return;
  try {
    TLog* log = TLog::Current();
    if (log == nullptr || !TLog::IsLevel(llDebug)) return;
    std::string text = fComment.empty() ? std::string() : "{" + fComment + "} ";
    text += fDescr;
    log->Info(Format("corramsg$%x %s", fId, Format("parse %s", text)), llDebug);
  } catch (...) {  // a log line is not worth an error
  }
}

void TCorraMsg::Create(std::uint16_t ACode, const void* AData, std::uint32_t ALen) {
  New(ACode, ALen, true);
  PutData(AData, ALen);
}

void TCorraMsg::Create(std::uint16_t ACode, std::string_view AStr) {
  New(ACode, 0, false);
  PutString(AStr, true);
}

void TCorraMsg::Create(std::uint16_t ACode) { New(ACode, 0, false); }

void TCorraMsg::New(std::uint16_t ACode, std::uint32_t ALen, bool Exact) {
  Free();
  const std::size_t want = static_cast<std::size_t>(ALen) + kHeader;
  const std::size_t size = Exact ? want : std::max<std::size_t>(want, kMinReserve);
  fStream = static_cast<std::uint8_t*>(std::malloc(size));
  if (fStream == nullptr) throw std::bad_alloc();
  fReserved = size;
  fSize = kHeader;
  std::memset(fStream, 0, kHeader);
  fPosition = kHeader;
  fCode = ACode;
}

bool TCorraMsg::Load(void* ABuffer, std::uint32_t ALen, bool AssignPtr) {
  Free();
  auto* bytes = static_cast<std::uint8_t*>(ABuffer);
  if (ALen == 2) {
    std::memcpy(&fCode, bytes, 2);
    fLength = 0;
    if (AssignPtr) std::free(ABuffer);
  } else if (ALen >= kHeader) {
    if (AssignPtr) {
      fStream = bytes;  // the block passes to the message without a copy
    } else {
      fStream = static_cast<std::uint8_t*>(std::malloc(ALen));
      if (fStream == nullptr) throw std::bad_alloc();
      std::memcpy(fStream, bytes, ALen);
    }
    fSize = ALen;
    fReserved = ALen;
    fPosition = kHeader;
    const THeader header = THeader::Read(fStream);
    fCode = header.Code;
    fLength = std::min<std::uint32_t>(header.Length, ALen - static_cast<std::uint32_t>(kHeader));
  } else {
    return false;
  }
  fCapacity = fLength;
  fService = fCode == crrNopQuery || fCode == crrNopReply;
  return true;
}

const std::uint8_t* TCorraMsg::GetBuffer(std::uint32_t& ALength) {
  if (fStream == nullptr) {
    ALength = 0;
    return nullptr;
  }
  THeader{fCode, fCapacity}.Write(fStream);
  ALength = fCapacity + static_cast<std::uint32_t>(kHeader);
  return fStream;
}

bool TCorraMsg::Send(ILink& Link) {
  std::uint32_t length = 0;
  const std::uint8_t* buffer = GetBuffer(length);
  fService = fCode == crrNopQuery || fCode == crrNopReply;
  if (buffer == nullptr) return false;
  return Link.Send(buffer, length);
}

std::int32_t TCorraMsg::CopyTo(std::vector<std::uint8_t>& Dest) const {
  if (fStream == nullptr) return 0;
  const std::size_t count = std::min<std::size_t>(fLength, fSize - kHeader);
  Dest.assign(fStream + kHeader, fStream + kHeader + count);
  return static_cast<std::int32_t>(count);
}

void TCorraMsg::Reload() {
  LogParse();
  fGetted = false;
  fPutted = false;
  fDescr.clear();
  fDescrChars = 0;
  fComment.clear();
  if (fStream != nullptr) fPosition = kHeader;
}

void TCorraMsg::Reset() {
  Reload();
  fLength = 0;
  fCapacity = 0;
  fId = NextMsgId();
}

void TCorraMsg::Free() {
  Release();
  Reset();
}

std::string TCorraMsg::ToString() const {
  std::string text = Format("corramsg$%x 0x%.4x/%u", fId, fCode, fCapacity);
  if (!fComment.empty()) text += " (" + fComment + ")";
  return text;
}

std::string TCorraMsg::ToByteString() const {
  if (fStream == nullptr) return "N/A";
  const std::size_t count = std::min<std::size_t>(fCapacity, fSize - kHeader);
  return BytesToHexDump(fStream + kHeader, static_cast<std::uint32_t>(count), true, 16, 0, true,
                        ' ');
}

std::span<const std::uint8_t> TCorraMsg::Remaining() const noexcept {
  if (fStream == nullptr) return {};
  return {fStream + fPosition, fLength};
}

// --- writing ---

std::uint8_t* TCorraMsg::Room(std::uint64_t Size) {
  fPutted = true;
  if (fStream == nullptr) {
    fStream = static_cast<std::uint8_t*>(std::malloc(kMinReserve));
    if (fStream == nullptr) throw std::bad_alloc();
    std::memset(fStream, 0, kHeader);
    fReserved = kMinReserve;
    fSize = kHeader;
    fPosition = kHeader;
  }
  const std::uint64_t end = static_cast<std::uint64_t>(fPosition) + Size;
  if (end - kHeader > static_cast<std::uint64_t>(kMaxBody))
    throw ECorraMsgSizeException(Format("corramsg$%x body of %u bytes", fId, end - kHeader));
  if (end > fReserved) {
    std::size_t reserve = std::max<std::size_t>(fReserved * 2, kMinReserve);
    reserve = std::max<std::size_t>(reserve, end);
    auto* grown = static_cast<std::uint8_t*>(std::realloc(fStream, reserve));
    if (grown == nullptr) throw std::bad_alloc();
    fStream = grown;
    fReserved = reserve;
  }
  return fStream + fPosition;
}

void TCorraMsg::Append(const void* Data, std::uint32_t Size) {
  std::uint8_t* place = Room(Size);
  if (Size > 0) std::memcpy(place, Data, Size);
  fPosition += Size;
  fSize = std::max(fSize, fPosition);
  fLength += Size;
  fCapacity = fLength;
}

void TCorraMsg::Trace(std::string_view AField, std::string_view Value) {
  if (fDescrChars >= kTraceLimit) return;
  std::string entry;
  if (fDescr.empty()) entry = "[" + CorraMsgName(fCode) + "]";
  entry += ' ';
  if (!AField.empty()) {
    entry += AField;
    entry += '=';
  }
  entry += Value;
  entry += ';';
  fDescr += entry;
  fDescrChars += Utf8CharCount(entry);
  if (fDescrChars > kTraceLimit) {
    fDescr += "...";
    fDescrChars += 3;
  }
}

template <class T>
TCorraMsg& TCorraMsg::PutScalar(T Value, std::string_view AField, std::string_view Text) {
  Append(&Value, sizeof(T));
  Trace(AField, Text);
  return *this;
}

TCorraMsg& TCorraMsg::PutBoolean(bool Value, std::string_view AField) {
  return PutScalar<std::uint8_t>(Value ? 1 : 0, AField, BoolToStr(Value));
}
TCorraMsg& TCorraMsg::PutByte(std::uint8_t Value, std::string_view AField) {
  return PutScalar(Value, AField, std::to_string(Value));
}
TCorraMsg& TCorraMsg::PutSmallInt(std::int16_t Value, std::string_view AField) {
  return PutScalar(Value, AField, std::to_string(Value));
}
TCorraMsg& TCorraMsg::PutCardinal(std::uint32_t Value, std::string_view AField) {
  return PutScalar(Value, AField, std::to_string(Value));
}
TCorraMsg& TCorraMsg::PutInteger(std::int32_t Value, std::string_view AField) {
  return PutScalar(Value, AField, std::to_string(Value));
}
TCorraMsg& TCorraMsg::PutInteger(std::int32_t Value, std::uint32_t& Place,
                                 std::string_view AField) {
  Room(4);
  Place = static_cast<std::uint32_t>(fPosition - kHeader);
  return PutInteger(Value, AField);
}

void TCorraMsg::SetIntegerAt(std::uint32_t Place, std::int32_t Value) {
  if (fStream == nullptr || static_cast<std::uint64_t>(Place) + 4 > fSize - kHeader)
    throw ECorraMsgSizeException(Format("corramsg$%x place %u", fId, Place));
  std::memcpy(fStream + kHeader + Place, &Value, 4);
}

TCorraMsg& TCorraMsg::PutIntegers(std::span<const std::int32_t> Value, std::string_view AField) {
  if (Value.size() > static_cast<std::size_t>(kMaxBody / 4))
    throw ECorraMsgSizeException(Format("corramsg$%x array of %u", fId, Value.size()));
  const auto count = static_cast<std::int32_t>(Value.size());
  Room(4 + 4 * static_cast<std::uint64_t>(Value.size()));
  Append(&count, 4);
  if (!Value.empty()) Append(Value.data(), static_cast<std::uint32_t>(Value.size_bytes()));
  std::string text;
  for (std::size_t i = 0; i < Value.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(Value[i]);
    if (text.size() > kTraceTextChars) break;
  }
  if (text.size() > kTraceTextChars) text = text.substr(0, kTraceTextChars) + "...";
  Trace(AField, "(" + text + ")");
  return *this;
}

TCorraMsg& TCorraMsg::PutLongInt(std::int64_t Value, std::string_view AField) {
  return PutScalar(Value, AField, std::to_string(Value));
}
TCorraMsg& TCorraMsg::PutULongInt(std::uint64_t Value, std::string_view AField) {
  return PutScalar(Value, AField, std::to_string(Value));
}
TCorraMsg& TCorraMsg::PutHandle(std::uint64_t Value, std::string_view AField) {
  return PutScalar(Value, AField, Format("0x%.16x", Value));
}
TCorraMsg& TCorraMsg::PutDouble(double Value, std::string_view AField) {
  return PutScalar(Value, AField, FloatText(Value));
}
TCorraMsg& TCorraMsg::PutDatetime(TDateTime Value, std::string_view AField) {
  return PutScalar(static_cast<double>(Value), AField, DateTimeToStr(Value));
}

TCorraMsg& TCorraMsg::PutString(std::string_view Value, std::string_view AField) {
  return PutString(Value, false, AField);
}

TCorraMsg& TCorraMsg::PutString(std::string_view Value, bool SkipSize, std::string_view AField) {
  const std::string bytes = EncodeText(Value, TextPage());
  if (bytes.size() > static_cast<std::size_t>(kMaxBody))
    throw ECorraMsgSizeException(Format("corramsg$%x text of %u bytes", fId, bytes.size()));
  if (!SkipSize) {
    const auto count = static_cast<std::int32_t>(bytes.size());
    Room(4 + static_cast<std::uint64_t>(bytes.size()));
    Append(&count, 4);
  }
  if (!bytes.empty()) Append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  if (!SkipSize || !bytes.empty()) Trace(AField, Quoted(Value, true));
  return *this;
}

TCorraMsg& TCorraMsg::PutString(std::string_view Value, std::int32_t Count,
                                std::string_view AField) {
  const std::size_t capacity = static_cast<std::size_t>(std::clamp(Count, 1, 255));
  std::string bytes = EncodeText(Value, TextPage());
  if (bytes.size() >= capacity) bytes.resize(capacity - 1);
  std::uint8_t field[256] = {};
  field[0] = static_cast<std::uint8_t>(bytes.size());
  std::memcpy(field + 1, bytes.data(), bytes.size());
  Append(field, static_cast<std::uint32_t>(capacity + 1));
  Trace(AField, Quoted(DecodeBytes(bytes, TextPage()), true));
  return *this;
}

TCorraMsg& TCorraMsg::PutData(const void* Value, std::uint32_t Size, std::string_view AField,
                              std::string_view ADescr) {
  Append(Value, Size);
  std::string text = Format("<data:%u>", Size);
  if (!ADescr.empty()) text += "{" + std::string(ADescr) + "}";
  Trace(AField, text);
  return *this;
}

TCorraMsg& TCorraMsg::PutBuffer(const void* Value, std::int64_t Length, std::string_view ADescr) {
  if (Length <= 0) return *this;
  if (Length > kMaxBody)
    throw ECorraMsgSizeException(Format("corramsg$%x buffer of %d bytes", fId, Length));
  return PutData(Value, static_cast<std::uint32_t>(Length), {}, ADescr);
}

namespace {

// Copies at most Count bytes (all the rest when Count < 0) from Stream through Sink in
// blocks; the number copied.
template <class Sink>
std::uint64_t CopyFromStream(std::istream& Stream, std::int64_t Count, Sink&& Put) {
  std::vector<char> block(kStreamBlock);
  std::uint64_t copied = 0;
  while (Count < 0 || copied < static_cast<std::uint64_t>(Count)) {
    std::size_t want = block.size();
    if (Count >= 0) want = std::min<std::uint64_t>(want, static_cast<std::uint64_t>(Count) - copied);
    Stream.read(block.data(), static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(Stream.gcount());
    if (got > 0) Put(block.data(), got);
    copied += got;
    if (got < want) break;
  }
  if (Stream.eof()) Stream.clear(Stream.rdstate() & ~(std::ios::eofbit | std::ios::failbit));
  return copied;
}

}  // namespace

TCorraMsg& TCorraMsg::PutStream(std::istream& Stream, std::int64_t Count, std::string_view AField) {
  std::uint32_t place = 0;
  Room(8);
  place = static_cast<std::uint32_t>(fPosition - kHeader);
  const std::int64_t zero = 0;
  Append(&zero, 8);
  const std::uint64_t copied = CopyFromStream(Stream, Count, [this](const char* Data, std::size_t Size) {
    Append(Data, static_cast<std::uint32_t>(Size));
  });
  const auto count = static_cast<std::int64_t>(copied);
  std::memcpy(fStream + kHeader + place, &count, 8);
  Trace(AField, Format("<stream:%u>", copied));
  return *this;
}

TCorraMsg& TCorraMsg::PutStreamData(std::istream& Stream, std::int64_t Count,
                                    std::string_view AField) {
  if (Count <= 0) return *this;
  const std::uint64_t copied = CopyFromStream(Stream, Count, [this](const char* Data, std::size_t Size) {
    Append(Data, static_cast<std::uint32_t>(Size));
  });
  if (copied == 0) return *this;
  Trace(AField, Format("<streamdata:%u>", copied));
  return *this;
}

// --- reading ---

const std::uint8_t* TCorraMsg::Take(std::uint64_t Size) {
  fGetted = true;
  if (fStream == nullptr || fLength < Size) return nullptr;
  const std::uint8_t* place = fStream + fPosition;
  fPosition += Size;
  fLength -= static_cast<std::uint32_t>(Size);
  return place;
}

template <class T>
bool TCorraMsg::GetScalar(T& Value, std::string_view AField) {
  const std::uint8_t* bytes = Take(sizeof(T));
  if (bytes == nullptr) return false;
  std::memcpy(&Value, bytes, sizeof(T));
  if constexpr (std::is_same_v<T, double>)
    Trace(AField, FloatText(Value));
  else if constexpr (sizeof(T) == 1)
    Trace(AField, std::to_string(static_cast<unsigned>(Value)));
  else
    Trace(AField, std::to_string(Value));
  return true;
}

bool TCorraMsg::GetBoolean(std::string_view AField) {
  const std::uint8_t* bytes = Take(1);
  if (bytes == nullptr) return false;
  const bool value = *bytes != 0;
  Trace(AField, BoolToStr(value));
  return value;
}

std::uint8_t TCorraMsg::GetByte(std::uint8_t Def, std::string_view AField) {
  GetScalar(Def, AField);
  return Def;
}
std::int16_t TCorraMsg::GetSmallInt(std::int16_t Def, std::string_view AField) {
  GetScalar(Def, AField);
  return Def;
}
std::uint16_t TCorraMsg::GetWord(std::uint16_t Def, std::string_view AField) {
  GetScalar(Def, AField);
  return Def;
}
std::uint32_t TCorraMsg::GetCardinal(std::uint32_t Def, std::string_view AField) {
  GetScalar(Def, AField);
  return Def;
}
std::int32_t TCorraMsg::GetInteger(std::int32_t Def, std::string_view AField) {
  GetScalar(Def, AField);
  return Def;
}
std::int64_t TCorraMsg::GetLongInt(std::int64_t Def, std::string_view AField) {
  GetScalar(Def, AField);
  return Def;
}
std::uint64_t TCorraMsg::GetULongInt(std::uint64_t Def, std::string_view AField) {
  GetScalar(Def, AField);
  return Def;
}
std::uint64_t TCorraMsg::GetHandle(std::string_view AField) {
  const std::uint8_t* bytes = Take(8);
  if (bytes == nullptr) return 0;
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, 8);
  Trace(AField, Format("0x%.16x", value));
  return value;
}
double TCorraMsg::GetDouble(double Def, std::string_view AField) {
  GetScalar(Def, AField);
  return Def;
}
TDateTime TCorraMsg::GetDatetime(TDateTime Def, std::string_view AField) {
  const std::uint8_t* bytes = Take(8);
  if (bytes == nullptr) return Def;
  double value = 0;
  std::memcpy(&value, bytes, 8);
  Trace(AField, DateTimeToStr(value));
  return value;
}

std::string TCorraMsg::GetString(std::int32_t Size, std::string_view AField) {
  std::int64_t count = Size;
  if (Size < 0) {
    std::int32_t stated = 0;
    const std::uint8_t* bytes = Take(4);
    if (bytes == nullptr) return {};
    std::memcpy(&stated, bytes, 4);
    count = stated;
  }
  fGetted = true;
  if (count <= 0 || count > kMaxBody || count > fLength) return {};
  const std::uint8_t* bytes = Take(static_cast<std::uint64_t>(count));
  std::string text = DecodeBytes(bytes, static_cast<std::size_t>(count), TextPage());
  Trace(AField, Quoted(text, true));
  return text;
}

bool TCorraMsg::GetData(void* Value, std::uint32_t Size, std::string_view AField) {
  const std::uint8_t* bytes = Take(Size);
  if (bytes == nullptr) return false;
  if (Size > 0) std::memcpy(Value, bytes, Size);
  Trace(AField, Format("<data:%u>", Size));
  return true;
}

std::int64_t TCorraMsg::GetStream(std::ostream& Stream, std::int64_t Size, std::string_view AField) {
  std::int64_t count = Size;
  if (Size < 0) {
    const std::uint8_t* bytes = Take(8);
    if (bytes == nullptr) return -1;
    std::memcpy(&count, bytes, 8);
  }
  fGetted = true;
  if (count < 0 || count > kMaxBody || count > fLength) return -1;
  const std::uint8_t* bytes = Take(static_cast<std::uint64_t>(count));
  Stream.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  Trace(AField, Format("<stream:%u>", count));
  return count;
}

std::int64_t TCorraMsg::GetStreamData(std::ostream& Stream, std::int64_t Size,
                                      std::string_view AField) {
  fGetted = true;
  if (Size < 0 || Size > kMaxBody || Size > fLength) return -1;
  const std::uint8_t* bytes = Take(static_cast<std::uint64_t>(Size));
  Stream.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(Size));
  Trace(AField, Format("<streamdata:%u>", Size));
  return Size;
}

bool TCorraMsg::InflateRest(std::vector<std::uint8_t>& Out) {
  if (fStream == nullptr || fLength <= 3) return false;
  std::int32_t stated = 0;
  std::memcpy(&stated, Take(4), 4);
  if (stated <= 0) return false;
  const auto limit = static_cast<std::size_t>(stated);

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EDecompressionError("inflateInit");
  struct TEnd {
    z_stream& s;
    ~TEnd() { inflateEnd(&s); }
  } end{zs};
  zs.next_in = fStream + fPosition;
  zs.avail_in = fLength;
  // The output grows with what really inflates, never beyond the stated size: one byte
  // more than stated is enough to tell that the stream is too long.
  Out.clear();
  std::uint8_t block[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = block;
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(sizeof block, limit + 1 - Out.size()));
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END)
      throw EDecompressionError(zs.msg ? zs.msg : Format("zlib error %d", rc));
    const std::size_t produced = static_cast<std::size_t>(zs.next_out - block);
    Out.insert(Out.end(), block, block + produced);
    if (Out.size() > limit) throw Exception("Error Message");
    if (rc == Z_OK && produced == 0 && zs.avail_in == 0)
      throw EDecompressionError("unexpected end of the compressed data");
  }
  const std::uint32_t consumed = fLength - zs.avail_in;
  fPosition += consumed;
  fLength -= consumed;
  if (Out.size() != limit) throw Exception("Error Message");
  return true;
}

bool TCorraMsg::Decompress() {
  const std::size_t start = fPosition;
  std::vector<std::uint8_t> plain;
  if (!InflateRest(plain)) return false;
  fPosition = start;
  const std::size_t end = start + plain.size();
  if (end > fReserved) {
    auto* grown = static_cast<std::uint8_t*>(std::realloc(fStream, end));
    if (grown == nullptr) throw std::bad_alloc();
    fStream = grown;
    fReserved = end;
  }
  std::memcpy(fStream + start, plain.data(), plain.size());
  fSize = std::max(fSize, end);
  fLength = static_cast<std::uint32_t>(plain.size());
  return true;
}

std::string TCorraMsg::AsString(bool Compressed) {
  std::string text;
  if (Compressed) {
    std::vector<std::uint8_t> plain;
    if (!InflateRest(plain)) return {};
    text = DecodeBytes(plain.data(), plain.size(), TextPage());
  } else {
    fGetted = true;
    if (fStream == nullptr || fLength == 0) return {};
    const std::uint32_t count = fLength;
    text = DecodeBytes(Take(count), count, TextPage());
  }
  Trace({}, Quoted(text, false));
  return text;
}

void TCorraMsg::Skip(std::int64_t Size) {
  if (Size <= 0 || fStream == nullptr) return;
  const auto step = static_cast<std::uint32_t>(std::min<std::int64_t>(Size, fLength));
  fPosition += step;
  fLength -= step;
}

void TCorraMsg::SkipString() {
  if (fStream == nullptr || fLength < 4) return;
  std::int32_t count = 0;
  std::memcpy(&count, fStream + fPosition, 4);
  Skip(4);
  Skip(count);
}

}  // namespace qardoa
