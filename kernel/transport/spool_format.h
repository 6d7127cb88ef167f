// The deferred-SQL spool file "Last_Down/Queries.sav": statements the database could not
// take yet, replayed in order once it is back. A plain sequence of records:
//
//   offset  size    field
//   0       8       signature FD AA DE AD B0 0B 55 DF
//   8       4       CRC-32 (zlib's) of the data bytes, little-endian
//   12      4       data length, little-endian, at most 65,536
//   16      length  data: the statement text (UTF-8); when it has bound values, a 0x00
//                   byte and the values, each a kind byte and its bytes:
//                   integer, boolean: 8 bytes LE; float, date-time: 8 bytes IEEE LE;
//                   text, bytes: 4-byte LE length and the bytes; null: nothing.
//
// Stretches that were replayed may be overwritten with zero bytes; readers find the next
// record by its signature and check it by its CRC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/database/firebird_client.h"

namespace qardoa::krn {

// One statement for the deferred-SQL thread: its text and the values bound to its "?".
// EndPos: for a statement read from the spool file, the file offset behind its record
// (0 for one that came from the ring).
struct TSqlQueryRec {
  std::string QueryTxt;
  std::vector<TFbValue> Values;
  std::uint64_t EndPos = 0;
};

inline constexpr std::array<std::uint8_t, 8> kSpoolSignature{0xFD, 0xAA, 0xDE, 0xAD, 0xB0, 0x0B, 0x55, 0xDF};
inline constexpr std::size_t kSpoolHeaderSize = 16;
inline constexpr std::size_t kSpoolCrcOffset = 8;
inline constexpr std::size_t kSpoolLengthOffset = 12;
inline constexpr std::uint32_t kSpoolMaxData = 65536;
static_assert(kSpoolHeaderSize == kSpoolSignature.size() + 4 + 4);
static_assert(kSpoolLengthOffset + 4 == kSpoolHeaderSize);

// The kind bytes of the bound values.
enum class TSpoolValueKind : std::uint8_t { Null = 0, Integer = 1, Float = 2, Text = 3, Bytes = 4, DateTime = 5, Boolean = 6 };

}  // namespace qardoa::krn
