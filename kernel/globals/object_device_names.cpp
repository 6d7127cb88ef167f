#include "kernel/globals/object_device_names.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "kernel/globals/device_kinds.h"
#include "kernel/types/radio_types.h"

namespace qardoa::krn {
namespace {

// What fits a reported object device: nothing, the listed subtypes, or every device with
// zones.
enum class TUoFit : std::uint8_t { None, Listed, WithZones };

struct TUoRow {
  std::int32_t Code;
  std::string_view Name;
  TUoFit Fit = TUoFit::None;
  std::array<std::int16_t, 7> Subtypes{};
};

constexpr std::int32_t kConfiguredObjType = 157;

// Transmitters 7, 14, 30, 31, 32, 38.
constexpr TUoRow kUoRowsMain[] = {
    {0, "Тип неизвестен"},
    {1, "Нет УО"},
    {2, "Фобос-Тр", TUoFit::Listed, {103, 150, 151, 152, 153, 160, 407}},
    {3, "УО-2", TUoFit::Listed, {405}},
    {4, "Атлас-3", TUoFit::Listed, {160, 410}},
    {5, "Сигнал-ВК4", TUoFit::Listed, {400, 401, 406}},
    {6, "Атлас-6", TUoFit::Listed, {160, 421}},
    {8, "УО-2А", TUoFit::Listed, {408}},
    {9, "УО \"Орион\""},
    {10, "ППК", TUoFit::WithZones},
    {11, "ППКн", TUoFit::WithZones},
};

// Transmitter 9.
constexpr TUoRow kUoRowsNine[] = {
    {0, "Фобос-Тр", TUoFit::Listed, {103, 113, 150, 151, 152, 153, 160}},
    {1, "Нет УО"},
    {2, "УО-2", TUoFit::Listed, {114}},
    {3, "Атлас-3", TUoFit::Listed, {117, 160}},
    {4, "Сигнал-ВК4", TUoFit::Listed, {115, 116, 118}},
    {6, "Атлас-6", TUoFit::Listed, {160, 421}},
};

// Transmitter 11.
constexpr TUoRow kUoRowsEleven[] = {
    {0, "Тип неизвестен"},
    {1, "Нет УО"},
    {2, "Фобос-Тр", TUoFit::Listed, {103, 113, 150, 151, 152, 153, 160}},
    {3, "УО-2", TUoFit::Listed, {114}},
    {4, "Атлас-3", TUoFit::Listed, {117, 160}},
    {5, "Сигнал-ВК4", TUoFit::Listed, {115, 116, 118}},
    {6, "Атлас-6", TUoFit::Listed, {160, 421}},
    {8, "УО-2А", TUoFit::Listed, {119}},
    {9, "УО \"Орион\""},
};

std::span<const TUoRow> UoRowsOf(std::int32_t UtSubtype) {
  switch (UtSubtype) {
    case 7:
    case 14:
    case 30:
    case 31:
    case 32:
    case 38: return kUoRowsMain;
    case 9: return kUoRowsNine;
    case 11: return kUoRowsEleven;
    default: return {};
  }
}

bool UoRowFits(const TUoRow& Row, std::int32_t OpSubtype) {
  switch (Row.Fit) {
    case TUoFit::Listed:
      return OpSubtype != 0 &&
             std::find(Row.Subtypes.begin(), Row.Subtypes.end(), OpSubtype) != Row.Subtypes.end();
    case TUoFit::WithZones: return IsDevSubtypeWithZones(kConfiguredObjType, OpSubtype);
    case TUoFit::None: return false;
  }
  return false;
}

}  // namespace

bool UODeviceName(std::int32_t UtSubtype, std::int32_t UoCode, std::int32_t OpSubtype,
                  std::string& Name) {
  Name.clear();
  if (UtSubtype == 21 || UtSubtype == 22 || UtSubtype == 39) {
    // Line boards report Sarnix device codes.
    const bool isCode = UoCode >= 0 && UoCode <= 255;
    Name = isCode ? KrnSarnixCodeToDeviceStr(static_cast<std::uint8_t>(UoCode)) : "неизвестно";
    return KrnSarnixCodeToModel(UoCode) > 0;
  }
  for (const TUoRow& row : UoRowsOf(UtSubtype)) {
    if (row.Code != UoCode) continue;
    Name = row.Name;
    return UoRowFits(row, OpSubtype);
  }
  return false;
}

}  // namespace qardoa::krn
