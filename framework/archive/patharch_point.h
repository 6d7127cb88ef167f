// Track points built from the GPS parameter archive. The 81-byte packed form is also the
// unit of the track data that the report service hands the kernel:
//    0 id i32 | 4 dt f64 | 12 valid u8 | 13 Lat f64 | 21 Lon f64 | 29 Dir f64 |
//   37 Speed i32 | 41 Path i64 | 49 BKMode i64 | 57 BKInputStates i64 | 65 States i64 |
//   73 TK i64   (little-endian)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/archive/objparams.h"
#include "framework/base/date_time.h"

namespace qardoa {

struct TPatharchPoint {
  std::int32_t id = 0;  // position update id; 0: no point
  TDateTime dt = 0;
  bool valid = false;
  double Lat = 0;
  double Lon = 0;
  double Dir = 0;
  std::int32_t Speed = 0;
  std::int64_t Path = 0;
  std::int64_t BKMode = 0;
  std::int64_t BKInputStates = 0;
  std::int64_t States = 0;
  std::int64_t TK = 0;

  bool operator==(const TPatharchPoint&) const = default;
};

inline constexpr std::size_t PatharchPointSize = 81;

void WritePatharchPoint(const TPatharchPoint& Point,
                        std::span<std::uint8_t, PatharchPointSize> Bytes);
TPatharchPoint ReadPatharchPoint(std::span<const std::uint8_t, PatharchPointSize> Bytes);

// Filter flags: 0 asks for both coordinates above 2.0; bit 0 alone also for a valid
// position; bits 0 and 1 for a valid position only; bit 0 clear with any other bit lets
// nothing pass.
bool PatharchPointPasses(const TPatharchPoint& Point, std::uint32_t Filter);

// Collects points from Params from Index on (up to Count records, the whole array when
// Count is negative) and gives the first that passes Filter; an empty point (id 0) and
// false when the records are used up. Index is left at the first record not consumed.
bool FindNextArchPath(TPatharchPoint& Point, const TObjParamsExtArr& Params, std::int32_t& Index,
                      std::uint32_t Filter, std::int32_t Count);

}  // namespace qardoa
