#include "kernel/transport/corra_stream_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/text/code_page.h"
#include "framework/text/conversions.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {
namespace {

// Values of 70 and more are shortened in traces.
constexpr std::size_t kTraceWhole = 70;
constexpr std::size_t kTraceHead = 16;

std::string HexBytes(const std::uint8_t* Data, std::size_t Count) {
  std::string text = BytesToHexDump(Data, static_cast<std::uint32_t>(Count), false, 0, 0, false, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string CorraStringText(std::string_view Value) {
  const std::size_t length = Utf8CharCount(Value);
  if (length < kTraceWhole) return "\"" + std::string(Value) + "\"";
  // The first 64 characters, cut on a character boundary.
  std::size_t at = 0;
  for (std::size_t chars = 0; at < Value.size() && chars < 64; ++chars) {
    ++at;
    while (at < Value.size() && (static_cast<unsigned char>(Value[at]) & 0xC0) == 0x80) ++at;
  }
  return "\"" + std::string(Value.substr(0, at)) + " ...<" + std::to_string(length) + ">\"";
}

std::string CorraBytesText(const std::uint8_t* Data, std::size_t Count) {
  if (Count == 0) return "[]";
  if (Count < kTraceWhole) return "[" + HexBytes(Data, Count) + "]";
  return "[" + HexBytes(Data, kTraceHead) + " ...<" + std::to_string(Count) + ">]";
}

std::string CorraMemoryText(const void* Data, std::size_t Count) {
  char head[48];
  std::snprintf(head, sizeof head, "@%llX:%lld",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(Data)),
                static_cast<long long>(Count));
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  if (Count == 0) return std::string(head) + "[]";
  if (Count < kTraceWhole) return std::string(head) + "[" + HexBytes(bytes, Count) + "]";
  return std::string(head) + "[" + HexBytes(bytes, kTraceHead) + " ...]";
}

std::string CorraDateTimeText(TDateTime Value, std::string_view Suffix) {
  if (Value == 0) return "--.--.-- --:--:--.---";
  return FormatDT("dd.mm.yy hh:nn:ss.zzz", Value) + std::string(Suffix);
}

TCorraStreamWriter::TCorraStreamWriter(TKrnMemoryStream* AStream, TCorraLogFunc ALogFunc)
    : fOwnStream(AStream == nullptr ? std::make_unique<TKrnMemoryStream>() : nullptr),
      fStream(AStream != nullptr ? AStream : fOwnStream.get()),
      fLogFunc(std::move(ALogFunc)) {}

TCorraStreamWriter::TCorraStreamWriter(TCorraLogFunc ALogFunc) : TCorraStreamWriter(nullptr, std::move(ALogFunc)) {}

void TCorraStreamWriter::Put(const void* Data, std::size_t Count) {
  if (Count == 0) return;
  std::vector<std::uint8_t>& bytes = fStream->Bytes;
  if (bytes.size() < fStream->Position + Count) bytes.resize(fStream->Position + Count);
  std::memcpy(bytes.data() + fStream->Position, Data, Count);
  fStream->Position += Count;
}

void TCorraStreamWriter::PutCount(std::uint32_t Count) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(Count), static_cast<std::uint8_t>(Count >> 8),
                                 static_cast<std::uint8_t>(Count >> 16), static_cast<std::uint8_t>(Count >> 24)};
  Put(bytes, 4);
}

void TCorraStreamWriter::TraceValue(std::string_view AField, const std::string& Text) const {
  if (fLogFunc && !AField.empty()) fLogFunc(std::string(AField) + "=" + Text);
}

void TCorraStreamWriter::WriteString(std::string_view AValue, std::string_view AField, bool SkipSize) {
  const std::string bytes = EncodeText(AValue, KernelCodePage());
  if (!SkipSize) PutCount(static_cast<std::uint32_t>(bytes.size()));
  Put(bytes.data(), bytes.size());
  TraceValue(AField, CorraStringText(AValue));
}

void TCorraStreamWriter::WriteStringPair(const TCorraStringPair& AValue, std::string_view AField,
                                         std::string_view ASeparator) {
  for (const std::string* part : {&AValue.first, &AValue.second}) {
    const std::string bytes = EncodeText(*part, KernelCodePage());
    PutCount(static_cast<std::uint32_t>(bytes.size()));
    Put(bytes.data(), bytes.size());
  }
  TraceValue(AField, "(" + CorraStringText(AValue.first) + std::string(ASeparator) + CorraStringText(AValue.second) + ")");
}

void TCorraStreamWriter::WriteDateTime(TDateTime AValue, std::string_view AField, bool ToUTC) {
  TDateTime value = AValue;
  std::int64_t seconds = 0;
  if (value > 0) {
    if (ToUTC) value = KrnLocalToUTC(value);
    seconds = DateTimeToUnix(value);
  } else {
    value = 0;
  }
  std::uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(seconds) >> (8 * i));
  Put(bytes, 8);
  TraceValue(AField, CorraDateTimeText(value, ToUTC ? " UTC" : ""));
}

void TCorraStreamWriter::WriteBytes(std::span<const std::uint8_t> AValue, std::string_view AField, bool SkipSize) {
  if (!SkipSize) PutCount(static_cast<std::uint32_t>(AValue.size()));
  Put(AValue.data(), AValue.size());
  TraceValue(AField, CorraBytesText(AValue.data(), AValue.size()));
}

void TCorraStreamWriter::WriteMemory(const void* ABuffer, std::int32_t ASize, std::string_view AField,
                                     bool SkipSize) {
  const std::size_t size = ABuffer != nullptr && ASize > 0 ? static_cast<std::size_t>(ASize) : 0;
  if (!SkipSize) PutCount(static_cast<std::uint32_t>(size));
  Put(ABuffer, size);
  TraceValue(AField, CorraMemoryText(ABuffer, size));
}

}  // namespace qardoa::krn
