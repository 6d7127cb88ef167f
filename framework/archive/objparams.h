// Parameter values that trackers and object units report, and their 67-byte stored entry
// (the kernel's parameter log record), little-endian, packed:
//   0 Id_Event i64 | 8 Id_Obj i32 | 12 Dt_Event f64 | 20 Dt f64 | 28 Id_Owner i32 |
//  32 Par_Type i16 | 34 Par_Value i64 | 42 UID string[20] | 63 Id_Update i32
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa {

struct TObjParams {
  std::int32_t Id_Obj = 0;
  std::string UID;
  std::int32_t Id_Owner = 0;
  TDateTime Dt = 0;
  std::int32_t Par_Type = 0;
  std::int64_t Par_Value = 0;

  bool operator==(const TObjParams&) const = default;
};

struct TObjParamsExt {
  std::int32_t Id_Obj = 0;
  std::string UID;
  std::int32_t Id_Owner = 0;
  std::int32_t Id_Update = 0;
  std::int32_t Id_Event = 0;
  TDateTime Dt_Event = 0;
  TDateTime Dt = 0;
  std::int32_t Par_Type = 0;
  std::int64_t Par_Value = 0;

  bool operator==(const TObjParamsExt&) const = default;
};

using TObjParamsExtArr = std::vector<TObjParamsExt>;

namespace HObjParamsExtIO {

// TEntry1 layout.
inline constexpr std::size_t eId_Event = 0;
inline constexpr std::size_t eId_Obj = 8;
inline constexpr std::size_t eDt_Event = 12;
inline constexpr std::size_t eDt = 20;
inline constexpr std::size_t eId_Owner = 28;
inline constexpr std::size_t ePar_Type = 32;
inline constexpr std::size_t ePar_Value = 34;
inline constexpr std::size_t eUID = 42;
inline constexpr std::size_t eId_Update = 63;
inline constexpr std::size_t EntrySize = 67;
static_assert(eId_Obj == eId_Event + 8 && eDt_Event == eId_Obj + 4 && eDt == eDt_Event + 8);
static_assert(eId_Owner == eDt + 8 && ePar_Type == eId_Owner + 4 && ePar_Value == ePar_Type + 2);
static_assert(eUID == ePar_Value + 8 && eId_Update == eUID + 21 && EntrySize == eId_Update + 4);

// The entry of a value: Id_Event sign-extended to 64 bits, Par_Type cut to 16 bits.
void Encode(const TObjParamsExt& Value, std::span<std::uint8_t, EntrySize> Entry);
// Id_Event as the low 32 bits, Par_Type sign-extended.
TObjParamsExt Decode(std::span<const std::uint8_t, EntrySize> Entry);

// Each answers false and touches nothing (but clears Value for the reads) when RecSize is
// not 67. A short read counts the missing bytes as 0; a short write is not reported.
bool Read(TObjParamsExt& Value, std::istream& Stream, std::int32_t RecSize);
bool Read(TObjParamsExt& Value, const std::uint8_t* P, std::int32_t RecSize);
bool Write(const TObjParamsExt& Value, std::ostream& Stream, std::int32_t RecSize);

}  // namespace HObjParamsExtIO

namespace HObjParamsExtArrIO {
// Appends Count entries read from the stream (for a negative Count, the whole entries
// between the position and the end). False for a RecSize other than 67 or a Count below 1.
bool Read(TObjParamsExtArr& Arr, std::istream& Stream, std::int32_t RecSize, std::int32_t Count);
}  // namespace HObjParamsExtArrIO

// Bytes with which the report service writes a value of the parameter type; -1 for none.
std::int32_t ParTypeSize(std::uint16_t Par_Type);

}  // namespace qardoa
