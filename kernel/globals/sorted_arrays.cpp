#include "kernel/globals/sorted_arrays.h"

#include <bit>
#include <cstring>
#include <utility>

#include "kernel/globals/plain_text.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kPackedSetDataBytes = 255;

bool SortedArgsBad(std::int32_t ElemSize, TSortedArrayCompare Cmp, const void* Array,
                   const void* Key) {
  return ElemSize <= 0 || Cmp == nullptr || Array == nullptr || Key == nullptr;
}

const void* SortedElementAt(const void* Array, std::int32_t ElemSize, std::int32_t Index) {
  return static_cast<const std::uint8_t*>(Array) +
         static_cast<std::ptrdiff_t>(Index) * ElemSize;
}

// Bisection: the index of an equal element (Found) or the insertion index.
std::int32_t SortedBisect(std::int32_t ElemSize, std::int32_t Count, TSortedArrayCompare Cmp,
                          const void* Array, const void* Key, bool& Found) {
  Found = false;
  std::int32_t lo = 0;
  std::int32_t hi = Count - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const std::int32_t c = Cmp(SortedElementAt(Array, ElemSize, mid), Key);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      Found = true;
      return mid;
    }
  }
  return lo;
}

std::string PlainTrimmed(const std::string& Text) { return std::string(TrimBlanks(Text)); }

}  // namespace

std::int32_t SortedArrayFind(std::int32_t ElemSize, std::int32_t Count, TSortedArrayCompare Cmp,
                             const void* Array, const void* Key) {
  if (SortedArgsBad(ElemSize, Cmp, Array, Key) || Count <= 0) return -1;
  bool found = false;
  const std::int32_t index = SortedBisect(ElemSize, Count, Cmp, Array, Key, found);
  return found ? index : -1;
}

std::vector<std::int32_t> SortedArrayFindAll(std::int32_t ElemSize, std::int32_t Count,
                                             TSortedArrayCompare Cmp, const void* Array,
                                             const void* Key) {
  std::vector<std::int32_t> result;
  const std::int32_t found = SortedArrayFind(ElemSize, Count, Cmp, Array, Key);
  if (found < 0) return result;
  std::int32_t first = found;
  while (first > 0 && Cmp(SortedElementAt(Array, ElemSize, first - 1), Key) == 0) --first;
  std::int32_t last = found;
  while (last + 1 < Count && Cmp(SortedElementAt(Array, ElemSize, last + 1), Key) == 0) ++last;
  for (std::int32_t i = first; i <= last; ++i) result.push_back(i);
  return result;
}

std::int32_t SortedArrayFindNext(std::int32_t ElemSize, std::int32_t Count,
                                 TSortedArrayCompare Cmp, const void* Array, const void* Key) {
  if (SortedArgsBad(ElemSize, Cmp, Array, Key) || Count <= 0) return -1;
  bool found = false;
  std::int32_t index = SortedBisect(ElemSize, Count, Cmp, Array, Key, found);
  if (found) ++index;
  return index >= Count ? -1 : index;
}

std::int32_t SortedArrayInsertOrFind(std::int32_t ElemSize, std::int32_t& Count,
                                     std::int32_t Capacity, bool& Found,
                                     TSortedArrayCompare Cmp, void* Array, const void* Item) {
  Found = false;
  if (SortedArgsBad(ElemSize, Cmp, Array, Item)) return -1;
  if (Count < 1) {
    if (Capacity < 1) return -1;
    std::memcpy(Array, Item, static_cast<std::size_t>(ElemSize));
    Count = 1;
    return 0;
  }
  const std::int32_t index = SortedBisect(ElemSize, Count, Cmp, Array, Item, Found);
  if (Found) return index;
  if (Count >= Capacity) return -1;
  auto* base = static_cast<std::uint8_t*>(Array);
  const auto size = static_cast<std::size_t>(ElemSize);
  std::memmove(base + (index + 1) * size, base + index * size,
               static_cast<std::size_t>(Count - index) * size);
  std::memcpy(base + index * size, Item, size);
  ++Count;
  return index;
}

std::int32_t SortedArrayInsert(std::int32_t ElemSize, std::int32_t& Count, std::int32_t Capacity,
                               TSortedArrayCompare Cmp, void* Array, const void* Item) {
  bool found = false;
  const std::int32_t index =
      SortedArrayInsertOrFind(ElemSize, Count, Capacity, found, Cmp, Array, Item);
  if (found) {
    std::memcpy(static_cast<std::uint8_t*>(Array) + static_cast<std::ptrdiff_t>(index) * ElemSize,
                Item, static_cast<std::size_t>(ElemSize));
  }
  return index;
}

bool ArrayDeleteAt(std::int32_t ElemSize, std::int32_t Index, std::int32_t& Count, void* Array) {
  if (ElemSize <= 0 || Array == nullptr || Index < 0 || Index >= Count) return false;
  --Count;
  if (Index < Count) {
    auto* base = static_cast<std::uint8_t*>(Array);
    const auto size = static_cast<std::size_t>(ElemSize);
    std::memmove(base + Index * size, base + (Index + 1) * size,
                 static_cast<std::size_t>(Count - Index) * size);
  }
  return true;
}

void QuickSortInts(std::int32_t* Array, std::int32_t Lo, std::int32_t Hi) {
  if (Array == nullptr) return;
  while (Lo < Hi) {
    const std::int32_t pivot = Array[Lo + (Hi - Lo) / 2];
    std::int32_t i = Lo;
    std::int32_t j = Hi;
    while (i <= j) {
      while (Array[i] < pivot) ++i;
      while (Array[j] > pivot) --j;
      if (i <= j) {
        std::swap(Array[i], Array[j]);
        ++i;
        --j;
      }
    }
    // Recurse into the smaller side so the depth stays logarithmic.
    if (j - Lo < Hi - i) {
      if (Lo < j) QuickSortInts(Array, Lo, j);
      Lo = i;
    } else {
      if (i < Hi) QuickSortInts(Array, i, Hi);
      Hi = j;
    }
  }
}

std::string ExtractToken(const std::string& Separator, std::string& Source) {
  if (Separator.empty()) return {};
  const std::size_t p = Source.find(Separator);
  if (p == std::string::npos) return {};
  std::string token = Source.substr(0, p);
  Source.erase(0, p + Separator.size());
  return token;
}

void SplitByChars(const std::string& Text, const std::string& Separators,
                  std::vector<std::string>& Parts) {
  Parts.clear();
  std::string part;
  for (const char c : Text) {
    if (Separators.find(c) != std::string::npos) {
      Parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  Parts.push_back(std::move(part));
}

TStringTokenizer::TStringTokenizer(const std::string& Text, const std::string& Delimiter)
    : fOriginalString(Text), fWorkingString(Text), fDelimiter(Delimiter) {}

std::string TStringTokenizer::GetNextToken() {
  if (fDelimiter.empty()) return {};
  const std::size_t p = fWorkingString.find(fDelimiter);
  if (p == std::string::npos) return {};
  std::string token = fWorkingString.substr(0, p);
  fWorkingString.erase(0, p + 1);
  return token;
}

bool TStringTokenizer::HasMoreTokens() const {
  return !fDelimiter.empty() && fWorkingString.find(fDelimiter) != std::string::npos;
}

bool TStringTokenizer::GetKeyAndValue(std::string& Key, std::string& Value) const {
  if (fDelimiter.empty()) return false;
  const std::size_t p = fWorkingString.find(fDelimiter);
  if (p == std::string::npos) return false;
  Key = PlainTrimmed(fWorkingString.substr(0, p));
  Value = PlainTrimmed(fWorkingString.substr(p + 1));
  return true;
}

bool IsBitInPackedSet(const std::uint8_t* Set, std::int32_t N) {
  if (Set == nullptr || N <= 0) return false;
  const std::int32_t byte = 1 + (N - 1) / 8;
  if (byte > kPackedSetDataBytes) return false;
  return (Set[byte] >> ((N - 1) % 8) & 1) != 0;
}

void SetBitInPackedSet(std::uint8_t* Set, std::int32_t N) {
  if (Set == nullptr || N <= 0) return;
  const std::int32_t byte = 1 + (N - 1) / 8;
  if (byte > kPackedSetDataBytes) return;
  if (Set[0] < byte) Set[0] = static_cast<std::uint8_t>(byte);
  Set[byte] = static_cast<std::uint8_t>(Set[byte] | 1u << ((N - 1) % 8));
}

std::int32_t CountBitsInPackedSet(const std::uint8_t* Set) {
  if (Set == nullptr) return 0;
  std::int32_t count = 0;
  for (std::int32_t k = 1; k <= Set[0]; ++k) count += std::popcount(Set[k]);
  return count;
}

bool NextBitInPackedSet(const std::uint8_t* Set, std::int32_t& N) {
  if (Set == nullptr || N < 0) return false;
  const std::int32_t last = Set[0] * 8;
  for (std::int32_t n = N + 1; n <= last; ++n) {
    if (IsBitInPackedSet(Set, n)) {
      N = n;
      return true;
    }
  }
  return false;
}

void UnionPackedSet(std::uint8_t* Dest, const std::uint8_t* Src) {
  if (Dest == nullptr || Src == nullptr) return;
  if (Src[0] > Dest[0]) Dest[0] = Src[0];
  const std::int32_t n = Dest[0] < Src[0] ? Dest[0] : Src[0];
  for (std::int32_t k = 1; k <= n; ++k) Dest[k] = static_cast<std::uint8_t>(Dest[k] | Src[k]);
}

}  // namespace qardoa::krn
