#include "framework/archive/entity_device.h"

namespace qardoa {

int TDeviceTS::CompareOrdinal(const TDeviceTS& Item1, const TDeviceTS& Item2) {
  if (Item1.fType != Item2.fType) return Item1.fType < Item2.fType ? -1 : 1;
  if (Item1.fSubtype != Item2.fSubtype) return Item1.fSubtype < Item2.fSubtype ? -1 : 1;
  return 0;
}

bool DeviceStateFlag(std::int32_t DevType, std::int32_t Value46, std::int64_t Value19, std::int32_t Value112,
                     bool Force) {
  if (Force) return true;
  if (Value112 == -1) Value112 = 0;
  switch (DevType) {
    case 2:
    case 12:
      return (Value19 & 0x40000) != 0;
    case 6:
    case 18:
      return (Value112 & 0x200) != 0 && (Value46 & 1) != 0;
    default:
      return false;
  }
}

}  // namespace qardoa
