// Device-kind predicates of the kernel's helper routines that the tree queries apply.
// pending: kernel global parameters and helper routines (device-kind predicates)
#pragma once

#include <cstdint>

#include "kernel/types/shared_types.h"

namespace qardoa::krn::pending_kinds {

// Vekra panel families 1 to 9 and 12, and with WithOldVer the old family 10 too.
inline bool isVekraAEx(std::int32_t ObjType, std::int32_t Subtype, bool WithOldVer) noexcept {
  if (ObjType != 157) return false;
  const auto family = static_cast<std::int32_t>(TVekrasVersionHelper::GetFamily(ObjType, Subtype));
  if (family == 0) return false;
  return (family >= 1 && family <= 9) || family == 12 || (WithOldVer && family == 10);
}

inline bool IsDevSubtype700to722Ex(std::int32_t ObjType, std::int32_t Subtype, bool OrVekra) noexcept {
  if (ObjType == 157 && Subtype >= 700 && Subtype <= 722) return true;
  return OrVekra && isVekraAEx(ObjType, Subtype, false);
}

inline bool IsDevSubtype700to702(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  return ObjType == 157 && ((Subtype >= 700 && Subtype <= 702) || Subtype == 717 || Subtype == 721);
}

inline bool IsStateBitInTable(std::int32_t Value, bool Wide) noexcept {
  switch (Value) {
    case 1: case 2: case 9: case 14: case 18: case 22: case 24:
      return true;
    case 3: case 4: case 8:
      return Wide;
    default:
      return false;
  }
}

inline bool IsType162Active(std::int32_t ObjType, std::int32_t Subtype, bool CheckKind) noexcept {
  if (ObjType != 162 || Subtype == 7) return false;
  return !CheckKind || (Subtype != 11 && Subtype != 15);
}

inline bool IsNotExcludedLoopSubtype(std::int32_t ObjType, std::int32_t Subtype) noexcept {
  if (ObjType != 162) return true;
  switch (Subtype) {
    case 5: case 7: case 11: case 13: case 15: case 16: case 17: case 20: case 21:
      return false;
    default:
      return true;
  }
}

}  // namespace qardoa::krn::pending_kinds
