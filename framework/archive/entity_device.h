// Device type pair and the device state flag the report service derives from parameters.
#pragma once

#include <cstdint>

namespace qardoa {

struct TDeviceTS {
  std::int32_t fType = 0;
  std::int32_t fSubtype = 0;

  static TDeviceTS Create(std::int32_t AType, std::int32_t ASubtype) { return {AType, ASubtype}; }
  static TDeviceTS Empty() { return {}; }
  bool IsValid() const { return fType != 0 && fSubtype != 0; }
  bool Equals(std::int32_t AType, std::int32_t ASubtype) const {
    return IsValid() && fType == AType && fSubtype == ASubtype;
  }
  static bool Equals(std::int32_t AType1, std::int32_t ASubtype1, std::int32_t AType2, std::int32_t ASubtype2) {
    return AType1 == AType2 && ASubtype1 == ASubtype2;
  }
  // -1, 0 or 1 by fType, then fSubtype.
  static int CompareOrdinal(const TDeviceTS& Item1, const TDeviceTS& Item2);
  void Invalidate() { fType = fSubtype = 0; }
};

// The state flag of a device from its values of parameter types 46, 19 and 112.
bool DeviceStateFlag(std::int32_t DevType, std::int32_t Value46, std::int64_t Value19, std::int32_t Value112,
                     bool Force);

}  // namespace qardoa
