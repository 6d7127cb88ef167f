// Reads a typed binary message body (see corra_stream_writer.h) from a received buffer the
// caller keeps. Every read is checked against the bytes left: reading past the end raises
// EBufferOverrunException and leaves the position where it was, so a case handler can
// catch it without partial effects from the failed value.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/transport/corra_stream_writer.h"

namespace qardoa::krn {

class TCorraBufferReader {
 public:
  enum TFlag : std::uint8_t { fLogBuffer = 1, fLogRead = 2, fLogField = 4 };

  // No buffer, length 0, no trace.
  TCorraBufferReader() = default;
  TCorraBufferReader(const void* ABuffer, std::uint32_t ALength, TCorraLogFunc ALogFunc = {});

  const std::uint8_t* Data() const noexcept { return fBuffer; }
  const std::uint8_t* Cursor() const noexcept { return fBuffer + fPosition; }
  std::uint32_t Position() const noexcept { return fPosition; }
  std::uint32_t Length() const noexcept { return fLength; }
  std::uint32_t Remaining() const noexcept { return fLength - fPosition; }
  bool HasRemaining() const noexcept { return Remaining() != 0; }
  std::uint8_t Flags() const noexcept { return fFlags; }
  void SetFlags(std::uint8_t AFlags) noexcept { fFlags = AFlags; }

  void Skip(std::uint32_t ACount);
  // Back by ACount, to 0 at most.
  void Rewind(std::uint32_t ACount) noexcept { fPosition = ACount > fPosition ? 0 : fPosition - ACount; }

  // A negative ASize reads a 32-bit count first.
  std::string ReadString(std::string_view AField, std::int32_t ASize = -1);
  std::string ReadRemainingString(std::string_view AField);
  TCorraStringPair ReadStringPair(std::string_view AField, std::string_view ASeparator);
  TDateTime ReadDateTime(std::string_view AField, bool ToLocal);
  std::vector<std::uint8_t> ReadBytes(std::string_view AField, std::int32_t ASize = -1);
  // A negative ASize reads a 64-bit count first.
  std::unique_ptr<TKrnMemoryStream> ReadMemory(std::string_view AField, std::int64_t ASize = -1);
  bool ReadBool(std::string_view AField);

  std::uint8_t ReadByte(std::string_view AField) { return ReadValue<std::uint8_t>(AField, "Byte"); }
  std::int16_t ReadSmallInt(std::string_view AField) { return ReadValue<std::int16_t>(AField, "SmallInt"); }
  std::int32_t ReadInteger(std::string_view AField) { return ReadValue<std::int32_t>(AField, "Integer"); }
  std::uint32_t ReadCardinal(std::string_view AField) { return ReadValue<std::uint32_t>(AField, "Cardinal"); }
  template <class T>
  T Read(std::string_view AField);

  // "read(<type>)" with fLogRead; "<field>=<value>" with fLogField and a field name.
  void TraceRead(std::string_view TypeText) const;
  void TraceValue(std::string_view AField, const std::string& Text) const;

 private:
  template <class T>
  T ReadValue(std::string_view AField, std::string_view TypeText) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
    TraceRead(TypeText);
    std::uint8_t bytes[sizeof(T)];
    DoRead(bytes, sizeof(T));
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    const T result = static_cast<T>(value);
    TraceValue(AField, std::to_string(+result));
    return result;
  }
  // Copies Count bytes and advances, or raises without moving.
  void DoRead(void* Dest, std::uint32_t Count);
  // Checks that Count bytes are left (raises as DoRead) and answers where they start.
  const std::uint8_t* Take(std::uint32_t Count);
  std::uint32_t ReadCount();
  // ASize bytes, or as many as a 32-bit count read first says when ASize is negative; an
  // overrun puts the position back before the count.
  std::span<const std::uint8_t> TakeSized(std::int32_t ASize);

  const std::uint8_t* fBuffer = nullptr;
  std::uint32_t fLength = 0;
  std::uint32_t fPosition = 0;
  std::uint8_t fFlags = 0;
  TCorraLogFunc fLogFunc;
};

template <>
inline std::uint8_t TCorraBufferReader::Read<std::uint8_t>(std::string_view AField) { return ReadByte(AField); }
template <>
inline std::int16_t TCorraBufferReader::Read<std::int16_t>(std::string_view AField) { return ReadSmallInt(AField); }
template <>
inline std::int32_t TCorraBufferReader::Read<std::int32_t>(std::string_view AField) { return ReadInteger(AField); }
template <>
inline std::uint32_t TCorraBufferReader::Read<std::uint32_t>(std::string_view AField) { return ReadCardinal(AField); }

}  // namespace qardoa::krn
