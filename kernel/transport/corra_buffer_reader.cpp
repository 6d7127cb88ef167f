#include "kernel/transport/corra_buffer_reader.h"

#include <cstdio>
#include <cstring>

#include "framework/base/exceptions.h"
#include "framework/text/code_page.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {

TCorraBufferReader::TCorraBufferReader(const void* ABuffer, std::uint32_t ALength, TCorraLogFunc ALogFunc)
    : fBuffer(static_cast<const std::uint8_t*>(ABuffer)),
      fLength(ABuffer != nullptr ? ALength : 0),
      fFlags(fLogField),
      fLogFunc(std::move(ALogFunc)) {}

void TCorraBufferReader::TraceRead(std::string_view TypeText) const {
  if (fLogFunc && (fFlags & fLogRead) != 0) fLogFunc("read(" + std::string(TypeText) + ")");
}

void TCorraBufferReader::TraceValue(std::string_view AField, const std::string& Text) const {
  if (fLogFunc && (fFlags & fLogField) != 0 && !AField.empty()) fLogFunc(std::string(AField) + "=" + Text);
}

const std::uint8_t* TCorraBufferReader::Take(std::uint32_t Count) {
  if (fLogFunc && (fFlags & fLogBuffer) != 0) {
    char line[96];
    std::snprintf(line, sizeof line, "buffer 0x%.8llx[%.6u] +%.6u /%.6u",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)), fPosition, Count, fLength);
    fLogFunc(line);
  }
  if (Count > Remaining()) throw EBufferOverrunException(fBuffer, Count, fPosition, "TCorraBufferReader.DoRead");
  const std::uint8_t* at = fBuffer + fPosition;
  fPosition += Count;
  return at;
}

void TCorraBufferReader::DoRead(void* Dest, std::uint32_t Count) {
  const std::uint8_t* from = Take(Count);
  if (Count != 0) std::memcpy(Dest, from, Count);
}

std::uint32_t TCorraBufferReader::ReadCount() {
  std::uint8_t bytes[4];
  DoRead(bytes, 4);
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void TCorraBufferReader::Skip(std::uint32_t ACount) {
  if (fLogFunc && (fFlags & fLogRead) != 0) fLogFunc("skip(" + std::to_string(ACount) + ")");
  if (ACount > Remaining()) throw EBufferOverrunException(fBuffer, ACount, fPosition, "TCorraBufferReader.Skip");
  fPosition += ACount;
}

std::span<const std::uint8_t> TCorraBufferReader::TakeSized(std::int32_t ASize) {
  const std::uint32_t start = fPosition;
  const std::uint32_t count = ASize < 0 ? ReadCount() : static_cast<std::uint32_t>(ASize);
  try {
    return {Take(count), count};
  } catch (...) {
    fPosition = start;  // the count goes back too: nothing of the value was read
    throw;
  }
}

std::string TCorraBufferReader::ReadString(std::string_view AField, std::int32_t ASize) {
  TraceRead(ASize < 0 ? std::string("string") : "string[" + std::to_string(ASize) + "]");
  const std::span<const std::uint8_t> bytes = TakeSized(ASize);
  std::string value = DecodeBytes(bytes.data(), bytes.size(), KernelCodePage());
  TraceValue(AField, CorraStringText(value));
  return value;
}

std::string TCorraBufferReader::ReadRemainingString(std::string_view AField) {
  return ReadString(AField, static_cast<std::int32_t>(std::min<std::uint32_t>(Remaining(), INT32_MAX)));
}

TCorraStringPair TCorraBufferReader::ReadStringPair(std::string_view AField, std::string_view ASeparator) {
  TraceRead("TStringPair");
  const std::uint32_t start = fPosition;
  TCorraStringPair pair;
  try {
    for (std::string* part : {&pair.first, &pair.second}) {
      const std::span<const std::uint8_t> bytes = TakeSized(-1);
      *part = DecodeBytes(bytes.data(), bytes.size(), KernelCodePage());
    }
  } catch (...) {
    fPosition = start;
    throw;
  }
  TraceValue(AField, "(" + CorraStringText(pair.first) + std::string(ASeparator) + CorraStringText(pair.second) + ")");
  return pair;
}

TDateTime TCorraBufferReader::ReadDateTime(std::string_view AField, bool ToLocal) {
  TraceRead("TDateTime");
  std::uint8_t bytes[8];
  DoRead(bytes, 8);
  std::uint64_t raw = 0;
  for (int i = 0; i < 8; ++i) raw |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  const auto seconds = static_cast<std::int64_t>(raw);
  TDateTime value = 0;
  if (seconds != 0) {
    value = UnixToDateTime(seconds);
    if (ToLocal) value = KrnUTCToLocal(value);
  }
  TraceValue(AField, CorraDateTimeText(value, ToLocal ? " LOCAL" : ""));
  return value;
}

std::vector<std::uint8_t> TCorraBufferReader::ReadBytes(std::string_view AField, std::int32_t ASize) {
  TraceRead(ASize < 0 ? std::string("TBytes") : "TBytes[" + std::to_string(ASize) + "]");
  const std::span<const std::uint8_t> bytes = TakeSized(ASize);
  std::vector<std::uint8_t> value(bytes.begin(), bytes.end());
  TraceValue(AField, CorraBytesText(value.data(), value.size()));
  return value;
}

std::unique_ptr<TKrnMemoryStream> TCorraBufferReader::ReadMemory(std::string_view AField, std::int64_t ASize) {
  TraceRead(ASize < 0 ? std::string("TMemoryStream") : "TMemoryStream[" + std::to_string(ASize) + "]");
  const std::uint32_t start = fPosition;
  std::uint64_t count = static_cast<std::uint64_t>(ASize);
  if (ASize < 0) {
    std::uint8_t bytes[8];
    DoRead(bytes, 8);
    count = 0;
    for (int i = 0; i < 8; ++i) count |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  }
  if (count > Remaining()) {
    fPosition = start;
    throw EBufferOverrunException(fBuffer, static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX)),
                                  fPosition, "TCorraBufferReader.DoRead");
  }
  const std::uint8_t* bytes = Take(static_cast<std::uint32_t>(count));
  auto stream = std::make_unique<TKrnMemoryStream>();
  stream->Bytes.assign(bytes, bytes + count);
  TraceValue(AField, CorraMemoryText(stream->Bytes.data(), stream->Bytes.size()));
  return stream;
}

bool TCorraBufferReader::ReadBool(std::string_view AField) {
  TraceRead("Boolean");
  std::uint8_t byte = 0;
  DoRead(&byte, 1);
  TraceValue(AField, byte != 0 ? "true" : "false");
  return byte != 0;
}

}  // namespace qardoa::krn
