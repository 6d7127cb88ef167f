// Typed binary message bodies (the web-service link and the newer requests): values one
// after the other, little-endian, with no tags; strings in the kernel's code page with a
// 32-bit count, times as Unix seconds. The writer fills a memory stream; every written
// value can be traced under its field name through the caller's trace function.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "framework/base/date_time.h"
#include "kernel/globals/compressed_frame.h"

namespace qardoa::krn {

// One trace line, written wherever the caller directs it; callable from any thread.
using TCorraLogFunc = std::function<void(const std::string&)>;
using TCorraStringPair = std::pair<std::string, std::string>;

// The trace texts of values, shared by the writer and the reader.
std::string CorraStringText(std::string_view Value);
std::string CorraBytesText(const std::uint8_t* Data, std::size_t Count);
std::string CorraMemoryText(const void* Data, std::size_t Count);
std::string CorraDateTimeText(TDateTime Value, std::string_view Suffix);

class TCorraStreamWriter {
 public:
  // Writes into AStream at its position; a null stream makes one of its own.
  TCorraStreamWriter(TKrnMemoryStream* AStream, TCorraLogFunc ALogFunc);
  explicit TCorraStreamWriter(TCorraLogFunc ALogFunc = {});
  TCorraStreamWriter(const TCorraStreamWriter&) = delete;
  TCorraStreamWriter& operator=(const TCorraStreamWriter&) = delete;

  void WriteString(std::string_view AValue, std::string_view AField, bool SkipSize = false);
  void WriteStringPair(const TCorraStringPair& AValue, std::string_view AField, std::string_view ASeparator);
  // A local time turned to UTC first with ToUTC; 0 and below are written as 0.
  void WriteDateTime(TDateTime AValue, std::string_view AField, bool ToUTC);
  void WriteBytes(std::span<const std::uint8_t> AValue, std::string_view AField, bool SkipSize = false);
  void WriteMemory(const void* ABuffer, std::int32_t ASize, std::string_view AField, bool SkipSize = false);

  void WriteByte(std::uint8_t AValue, std::string_view AField) { WriteValue(AValue, AField); }
  void WriteSmallInt(std::int16_t AValue, std::string_view AField) { WriteValue(AValue, AField); }
  void WriteInteger(std::int32_t AValue, std::string_view AField) { WriteValue(AValue, AField); }
  void WriteCardinal(std::uint32_t AValue, std::string_view AField) { WriteValue(AValue, AField); }
  void WriteInt64(std::int64_t AValue, std::string_view AField) { WriteValue(AValue, AField); }
  template <class T>
  void Write(T AValue, std::string_view AField) {
    WriteValue(AValue, AField);
  }

  TKrnMemoryStream& Stream() noexcept { return *fStream; }
  std::size_t Size() const noexcept { return fStream->Bytes.size(); }

 private:
  template <class T>
  void WriteValue(T AValue, std::string_view AField) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
      bytes[i] = static_cast<std::uint8_t>(static_cast<std::make_unsigned_t<T>>(AValue) >> (8 * i));
    Put(bytes, sizeof(T));
    TraceValue(AField, std::to_string(+AValue));
  }
  void Put(const void* Data, std::size_t Count);
  void PutCount(std::uint32_t Count);
  void TraceValue(std::string_view AField, const std::string& Text) const;

  std::unique_ptr<TKrnMemoryStream> fOwnStream;
  TKrnMemoryStream* fStream;
  TCorraLogFunc fLogFunc;
};

}  // namespace qardoa::krn
