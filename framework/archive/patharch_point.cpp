#include "framework/archive/patharch_point.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace qardoa {

namespace {

template <class T>
void Put(std::span<std::uint8_t, PatharchPointSize> Bytes, std::size_t Offset, T Value) {
  std::uint64_t raw = 0;
  if constexpr (std::is_floating_point_v<T>)
    raw = std::bit_cast<std::uint64_t>(Value);
  else
    raw = static_cast<std::uint64_t>(Value);
  for (std::size_t i = 0; i < sizeof(T); ++i)
    Bytes[Offset + i] = static_cast<std::uint8_t>(raw >> (8 * i));
}

template <class T>
T Get(std::span<const std::uint8_t, PatharchPointSize> Bytes, std::size_t Offset) {
  std::uint64_t raw = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    raw |= static_cast<std::uint64_t>(Bytes[Offset + i]) << (8 * i);
  if constexpr (std::is_floating_point_v<T>)
    return std::bit_cast<T>(raw);
  else
    return static_cast<T>(raw);
}

std::int32_t RoundSpeed(std::int64_t Value) {
  // To the nearest integer, a half to the even neighbour (the default rounding mode).
  const double speed = std::nearbyint(static_cast<double>(Value) / 1000.0);
  return static_cast<std::int32_t>(std::clamp(speed,
                                              double{std::numeric_limits<std::int32_t>::min()},
                                              double{std::numeric_limits<std::int32_t>::max()}));
}

void ApplyParam(TPatharchPoint& Point, const TObjParamsExt& Param) {
  const std::int64_t value = Param.Par_Value;
  switch (Param.Par_Type) {
    case 4:
      Point.Lat = static_cast<double>(value) / 1000000.0;
      break;
    case 5:
      Point.Lon = static_cast<double>(value) / 1000000.0;
      break;
    case 9:
      Point.valid = value == 1;
      break;
    case 16:
      Point.Dir = static_cast<double>(value) / 1000.0;
      break;
    case 17:
      Point.Speed = RoundSpeed(value);
      break;
    case 19:
      Point.States = value;
      break;
    case 21:
      Point.TK = value;
      break;
    case 22:
      Point.Path = value;
      break;
    case 46:
      Point.BKInputStates = value;
      break;
    case 112:
      Point.BKMode = value;
      break;
    default:
      break;
  }
}

// One point from the records of one update id, starting at Index.
TPatharchPoint CollectPoint(const TObjParamsExtArr& Params, std::int32_t& Index,
                            std::int32_t Limit) {
  TPatharchPoint point;
  bool first = true;
  while (Index < Limit) {
    const TObjParamsExt& param = Params[static_cast<std::size_t>(Index)];
    if (first) {
      point.id = param.Id_Update;
      point.dt = param.Dt_Event;
      first = false;
    } else if (param.Id_Update != point.id) {
      break;
    }
    ApplyParam(point, param);
    ++Index;
  }
  return point;
}

}  // namespace

void WritePatharchPoint(const TPatharchPoint& Point,
                        std::span<std::uint8_t, PatharchPointSize> Bytes) {
  Put(Bytes, 0, Point.id);
  Put(Bytes, 4, Point.dt);
  Put(Bytes, 12, static_cast<std::uint8_t>(Point.valid ? 1 : 0));
  Put(Bytes, 13, Point.Lat);
  Put(Bytes, 21, Point.Lon);
  Put(Bytes, 29, Point.Dir);
  Put(Bytes, 37, Point.Speed);
  Put(Bytes, 41, Point.Path);
  Put(Bytes, 49, Point.BKMode);
  Put(Bytes, 57, Point.BKInputStates);
  Put(Bytes, 65, Point.States);
  Put(Bytes, 73, Point.TK);
}

TPatharchPoint ReadPatharchPoint(std::span<const std::uint8_t, PatharchPointSize> Bytes) {
  TPatharchPoint point;
  point.id = Get<std::int32_t>(Bytes, 0);
  point.dt = Get<double>(Bytes, 4);
  point.valid = Get<std::uint8_t>(Bytes, 12) != 0;
  point.Lat = Get<double>(Bytes, 13);
  point.Lon = Get<double>(Bytes, 21);
  point.Dir = Get<double>(Bytes, 29);
  point.Speed = Get<std::int32_t>(Bytes, 37);
  point.Path = Get<std::int64_t>(Bytes, 41);
  point.BKMode = Get<std::int64_t>(Bytes, 49);
  point.BKInputStates = Get<std::int64_t>(Bytes, 57);
  point.States = Get<std::int64_t>(Bytes, 65);
  point.TK = Get<std::int64_t>(Bytes, 73);
  return point;
}

bool PatharchPointPasses(const TPatharchPoint& Point, std::uint32_t Filter) {
  const bool coordinates = Point.Lat > 2.0 && Point.Lon > 2.0;
  if (Filter == 0) return coordinates;
  if ((Filter & 1u) == 0) return false;
  if ((Filter & 2u) == 0) return Point.valid && coordinates;
  return Point.valid;
}

bool FindNextArchPath(TPatharchPoint& Point, const TObjParamsExtArr& Params, std::int32_t& Index,
                      std::uint32_t Filter, std::int32_t Count) {
  const auto size = static_cast<std::int32_t>(
      std::min<std::size_t>(Params.size(), std::numeric_limits<std::int32_t>::max()));
  const std::int32_t limit = Count < 0 ? size : std::min(Count, size);
  if (Index < 0) Index = 0;
  while (Index < limit) {
    Point = CollectPoint(Params, Index, limit);
    if (PatharchPointPasses(Point, Filter)) return true;
  }
  Point = TPatharchPoint{};
  return false;
}

}  // namespace qardoa
