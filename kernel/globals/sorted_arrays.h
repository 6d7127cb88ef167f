// Plain arrays of fixed-size records kept sorted by a key and searched by bisection, the
// integer sort, the tokenizers of device answers and the length-prefixed bit sets of
// device masks. The caller owns every array and set; nothing here allocates them.
//
// Sorted array: Count elements of ElemSize bytes, ascending by Cmp (negative when the
// element sorts before the key, 0 when equal, positive after).
// Packed bit set: byte 0 is the number of data bytes in use (0..255); bit n (1-based) is
// bit (n-1) mod 8 of data byte 1 + (n-1) div 8; bytes past the length are zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

using TSortedArrayCompare = std::int32_t (*)(const void* Element, const void* Key);

// Every operation answers -1 (or does nothing) when ElemSize <= 0 or the array, key or
// callback is missing.
std::int32_t SortedArrayFind(std::int32_t ElemSize, std::int32_t Count, TSortedArrayCompare Cmp,
                             const void* Array, const void* Key);
std::vector<std::int32_t> SortedArrayFindAll(std::int32_t ElemSize, std::int32_t Count,
                                             TSortedArrayCompare Cmp, const void* Array,
                                             const void* Key);
// The index after an equal element, else the index of the first greater one; -1 when
// that is Count.
std::int32_t SortedArrayFindNext(std::int32_t ElemSize, std::int32_t Count,
                                 TSortedArrayCompare Cmp, const void* Array, const void* Key);
// Capacity is the number of elements the caller's storage holds: a full array answers -1
// and stays as it was.
std::int32_t SortedArrayInsertOrFind(std::int32_t ElemSize, std::int32_t& Count,
                                     std::int32_t Capacity, bool& Found,
                                     TSortedArrayCompare Cmp, void* Array, const void* Item);
// As above, but an equal element is overwritten by Item.
std::int32_t SortedArrayInsert(std::int32_t ElemSize, std::int32_t& Count, std::int32_t Capacity,
                               TSortedArrayCompare Cmp, void* Array, const void* Item);
bool ArrayDeleteAt(std::int32_t ElemSize, std::int32_t Index, std::int32_t& Count, void* Array);

// Sorts Array[Lo..Hi] ascending in place.
void QuickSortInts(std::int32_t* Array, std::int32_t Lo, std::int32_t Hi);

// The part of Source before Separator, Source keeping what follows it; empty and Source
// unchanged when Separator does not occur.
std::string ExtractToken(const std::string& Separator, std::string& Source);
// One part more than Text has separator characters; adjacent separators give empty parts.
void SplitByChars(const std::string& Text, const std::string& Separators,
                  std::vector<std::string>& Parts);

// Cuts a text at a delimiter; a last token not followed by the delimiter is never
// returned.
class TStringTokenizer {
 public:
  TStringTokenizer(const std::string& Text, const std::string& Delimiter);
  std::string GetNextToken();
  bool HasMoreTokens() const;
  // Trimmed parts before and after the first delimiter; does not consume.
  bool GetKeyAndValue(std::string& Key, std::string& Value) const;

  std::string fOriginalString;
  std::string fWorkingString;
  std::string fDelimiter;
};

// Set holds the length byte and 255 data bytes.
bool IsBitInPackedSet(const std::uint8_t* Set, std::int32_t N);
void SetBitInPackedSet(std::uint8_t* Set, std::int32_t N);
std::int32_t CountBitsInPackedSet(const std::uint8_t* Set);
bool NextBitInPackedSet(const std::uint8_t* Set, std::int32_t& N);
void UnionPackedSet(std::uint8_t* Dest, const std::uint8_t* Src);

}  // namespace qardoa::krn
