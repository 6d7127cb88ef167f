// Little-endian field access for the packed records of the archive files. Every record
// is read and written through these, field by field, at offsets its layout states.
#pragma once

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/text/conversions.h"

namespace qardoa::recio {

// One more record in a header's count. The count comes from the file: a damaged one may
// already stand at its top, where it stays rather than wrap.
inline void CountOneMore(std::int32_t& Count) {
  if (Count < INT32_MAX) ++Count;
}

template <class T>
  requires std::is_integral_v<T>
T Get(const std::uint8_t* p) {
  using U = std::make_unsigned_t<T>;
  U v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<U>(v | (static_cast<U>(p[i]) << (8 * i)));
  return static_cast<T>(v);
}

template <class T>
  requires std::is_integral_v<T>
void Put(std::uint8_t* p, T value) {
  auto v = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline double GetDouble(const std::uint8_t* p) { return std::bit_cast<double>(Get<std::uint64_t>(p)); }
inline void PutDouble(std::uint8_t* p, double v) { Put<std::uint64_t>(p, std::bit_cast<std::uint64_t>(v)); }

// A string[N] field of N + 1 bytes at p: decoded from the process's ANSI code page.
inline std::string GetShortStr(const std::uint8_t* p, std::size_t FieldSize) {
  return ShortStrToStr(std::span<const std::uint8_t>(p, FieldSize));
}

// Stores Text cut to the field's capacity; the caller zero-fills the record first.
inline void PutShortStr(std::uint8_t* p, std::size_t FieldSize, std::string_view Text) {
  StrToShortStr(Text, std::span<std::uint8_t>(p, FieldSize));
}

}  // namespace qardoa::recio
