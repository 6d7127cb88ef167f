// Packed kernel records that leave the process (files, answers, the device library's
// messages) are written and read as their exact little-endian bytes. Only records whose
// every field takes any byte pattern (integers, floats, bytes, short strings) qualify:
// they opt in through kPlainBytesRecord, so a record with booleans, enumerations or
// pointers can never be loaded from outside bytes by accident.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace qardoa::krn {

template <class T>
inline constexpr bool kPlainBytesRecord = false;

template <class T>
concept PlainBytesRecord = kPlainBytesRecord<T> && std::is_trivially_copyable_v<T> &&
                           std::endian::native == std::endian::little;

template <PlainBytesRecord T>
void SaveRecord(const T& Record, std::span<std::uint8_t, sizeof(T)> Bytes) noexcept {
  std::memcpy(Bytes.data(), &Record, sizeof(T));
}

template <PlainBytesRecord T>
T LoadRecord(std::span<const std::uint8_t, sizeof(T)> Bytes) noexcept {
  T record;
  std::memcpy(&record, Bytes.data(), sizeof(T));
  return record;
}

// The first Used bytes of a record's data area; a count from outside that is negative or
// above the area reads as none or as the whole area.
template <std::size_t N, class TCount>
std::span<const std::uint8_t> UsedBytesOf(const std::uint8_t (&Area)[N], TCount Used) noexcept {
  if (Used <= 0) return {};
  const auto count = static_cast<std::uint64_t>(Used);
  return std::span<const std::uint8_t>(Area, count < N ? static_cast<std::size_t>(count) : N);
}

// Copies Data to the start of Area; false, changing nothing, when it does not fit.
template <std::size_t N>
bool CopyIntoArea(std::uint8_t (&Area)[N], std::span<const std::uint8_t> Data) noexcept {
  if (Data.size() > N) return false;
  if (!Data.empty()) std::memcpy(Area, Data.data(), Data.size());
  return true;
}

}  // namespace qardoa::krn
