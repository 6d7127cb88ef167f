// Integer arrays and bit access: id lists, index blocks and packed device identifiers.
// Nothing here is shared between threads.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/exceptions.h"

namespace qardoa {

using TIntegers = std::vector<std::int32_t>;
using PIntegers = TIntegers*;

struct TIntegerPair {
  std::int32_t Int1 = 0;
  std::int32_t Int2 = 0;
};
using TIntegerPairs = std::vector<TIntegerPair>;
using PIntegerPairs = TIntegerPairs*;

struct TIntegerTriada {
  std::int32_t Int1 = 0;
  std::int32_t Int2 = 0;
  std::int32_t Int3 = 0;
  static TIntegerTriada Create(std::int32_t AInt1, std::int32_t AInt2, std::int32_t AInt3) {
    return {AInt1, AInt2, AInt3};
  }
};

using TIntegerPredicate = std::function<bool(std::int32_t)>;

// Operations on a TIntegers value; those taking it by reference change it in place.
namespace HIntegers {

inline std::int32_t Length(const TIntegers& A) { return static_cast<std::int32_t>(A.size()); }
inline std::int32_t Count(const TIntegers& A) { return Length(A); }
void SetLength(TIntegers& A, std::int32_t NewLength);
inline std::int32_t High(const TIntegers& A) { return Length(A) - 1; }
// First and Last require a non-empty array.
std::int32_t First(const TIntegers& A);
std::int32_t Last(const TIntegers& A);

std::int32_t Append(TIntegers& A, std::int32_t Item);
std::int32_t Append(TIntegers& A, std::span<const std::int32_t> Items);
bool Remove(TIntegers& A, std::int32_t Item, bool ASorted);
void Delete(TIntegers& A, std::int32_t AIndex, std::int32_t ACount);
void Merge(TIntegers& A, std::span<const std::int32_t> Items, const TIntegerPredicate& APredicate);
// Appends each part of AStr split at ASeparator. Without AIgnoreErrors the first bad part
// restores the array and raises EConvertError.
void Parse(TIntegers& A, std::string_view AStr, char ASeparator, bool AIgnoreErrors);
// Replaces the content with the converted texts; without AIgnoreErrors a bad text keeps the
// values converted before it and raises EConvertError.
void Parse(TIntegers& A, std::span<const std::string> AValue, bool AIgnoreErrors);
TIntegers Filter(const TIntegers& A, const TIntegerPredicate& APredicate);
std::int32_t SortedFind(const TIntegers& A, std::int32_t Item);
bool SortedContains(const TIntegers& A, std::int32_t Item);
void SortedMerge(TIntegers& A, std::span<const std::int32_t> Items);
void SortAndMerge(TIntegers& A, std::span<const std::int32_t> Items);
std::int32_t BruteFind(const TIntegers& A, std::int32_t Item);
bool BruteContains(const TIntegers& A, std::int32_t Item);
void BruteMerge(TIntegers& A, std::span<const std::int32_t> Items);
// Diminishing-increment insertion sort; ADistinct then keeps the first of equal runs.
void Sort(TIntegers& A, bool ADistinct);
void Copy(TIntegers& A, const TIntegers* Source);
void SetOne(TIntegers& A, std::int32_t Item);
void SetFrom(TIntegers& A, std::span<const std::string> ASource, bool ASort);
void SetFrom(TIntegers& A, std::span<const std::int32_t> ASource, std::int32_t ADestIndex,
             std::int32_t ASourceCount);
std::string Join(const TIntegers& A, char ASeparator);
std::string Join(const TIntegers& A, std::int32_t AIndex, std::int32_t ALength, char ASeparator);
// The next block of at most AMaxLength items from AIndex on; false when nothing is left
// (or AMaxLength is below 1, which could never advance).
bool JoinBlock(const TIntegers& A, std::int32_t& AIndex, std::int32_t AMaxLength, std::string& ABlock,
               char ASeparator);
std::string JoinBlock(const TIntegers& A, std::int32_t& AIndex, std::int32_t AMaxLength, char ASeparator);
bool IsLinearSeries(const TIntegers& A, std::int32_t& ALow, std::int32_t& AHigh, std::int32_t ARate);
bool Equals(const TIntegers& A, std::span<const std::int32_t> Items);
inline bool IsEmpty(const TIntegers& A) { return A.empty(); }
inline void Clear(TIntegers& A) { A.clear(); }
void Reverse(TIntegers& A);

}  // namespace HIntegers

// A growable integer buffer: the length of fItems is the capacity, fCurSize the items used.
struct TDynIntegers {
  TIntegers fItems;
  std::int32_t fIncSize = 100;
  std::int32_t fCurSize = 0;

  std::int32_t IncSize() const { return fIncSize; }
  // Raises EArgumentOutOfRangeException "IncSize <= 0" for a step of 0 or less.
  void SetIncSize(std::int32_t Value);
  std::int32_t Count() const { return fCurSize; }
  std::int32_t Capacity() const { return static_cast<std::int32_t>(fItems.size()); }
  std::int32_t operator[](std::int32_t Index) const { return fItems.at(static_cast<std::size_t>(Index)); }

  void Reset() { fCurSize = 0; }
  void Slice();
  void SliceTo(TIntegers& ADest) const;
  std::int32_t Append(std::int32_t AValue);
  // The first ACount items of AValue, all of them for -1 or a count beyond the array.
  std::int32_t Append(std::span<const std::int32_t> AValue, std::int32_t ACount);
  std::int32_t Append(const TDynIntegers& AValue);
};

// A counter (not thread-safe); wraps at the 32-bit limits.
struct TIntGen {
  std::int32_t fValue = 0;

  static TIntGen Create(std::int32_t AValue) { return TIntGen{AValue}; }
  std::int32_t IncAndGet();
  std::int32_t GetAndInc();
  void Reset() { fValue = 0; }
};

// An 8-byte value read as one 64-bit, two 32-bit or eight 8-bit numbers.
struct TInt64Rec {
  std::int64_t i0 = 0;

  std::int32_t i10() const { return static_cast<std::int32_t>(static_cast<std::uint64_t>(i0)); }
  std::int32_t i11() const { return static_cast<std::int32_t>(static_cast<std::uint64_t>(i0) >> 32); }
  std::uint8_t b(int Index) const;  // 0 … 7

  std::string ToString() const;
  // APrefix and 16 upper-case hexadecimal digits.
  std::string ToHexString(std::string_view APrefix = {}) const;
  // 64 digits, bit 0 first.
  std::string ToBinString() const;
  // ANum 0 … 63; others raise EArgumentOutOfRangeException "<n> not in [0, 64)".
  bool GetBit(std::uint32_t ANum) const;
  void SetBit(std::uint32_t ANum, bool AValue);
  bool Bits(std::uint32_t ANum) const { return GetBit(ANum); }
};
static_assert(sizeof(TInt64Rec) == 8);

// A 48-bit value in six bytes; byte 1 is the least significant.
struct TInt48Rec {
  using TRange = std::int32_t;  // 1 … 6
  std::array<std::uint8_t, 6> fBytes{};

  static TInt48Rec Create(const std::array<std::uint8_t, 6>& AValue) { return TInt48Rec{AValue}; }
  // The low six bytes of AValue.
  static TInt48Rec From(std::int64_t AValue);
  std::int64_t ToInt64() const;
  std::string ToString() const;
  std::string ToHexString(std::string_view APrefix = {}) const;
  // Two hexadecimal digits per byte, byte 1 first.
  std::string ToByteString(std::string_view ASeparator) const;
  // AIndex 1 … 6; others raise EArgumentOutOfRangeException.
  std::uint8_t GetByte(TRange AIndex) const;
  void SetByte(TRange AIndex, std::uint8_t AValue);
  std::uint8_t Bytes(TRange AIndex) const { return GetByte(AIndex); }

  friend bool operator==(const TInt48Rec& A, std::int64_t B) { return A.ToInt64() == B; }
  friend bool operator!=(const TInt48Rec& A, std::int64_t B) { return A.ToInt64() != B; }
};
static_assert(sizeof(TInt48Rec) == 6);

// The integer value of AText, or ADefault when it is no integer.
std::int32_t IntegerOrDefault(std::string_view AText, std::int32_t ADefault);

// The integer value of S as StrToIntOrDefault reads it; raises EConvertError
// "'%s' is not a valid integer value" when it is no integer.
std::int32_t StrToInt(std::string_view S);

}  // namespace qardoa
