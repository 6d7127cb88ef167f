// Codes of the device parameters the kernel stores per device: SIM balances and their
// limits (of the device or of its Trelx module) and battery charge with its limits.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

using TTypeObjROM = std::uint16_t;

enum TTypeByObjROM : std::uint8_t { torUnknown, torSim, torBatt };
// Whose SIM: the device's own or its Trelx module's.
enum TTypeOPByObjROMBalance : std::uint8_t { tpbUnknown, tpbOP, tpbTrelx };
enum TNumSimByObjROMBalance : std::uint8_t { nsbSIM1, nsbSIM2 };
enum TTypeValByObjROMBattery : std::uint8_t { tvbUnknown, tvbPercentage };

// One stored device parameter.
struct TObjRomRec {
  std::int32_t idDev = 0;
  TTypeObjROM romType = 0;
  std::string data;  // the value's bytes
  TDateTime dt = 0;
  std::int16_t dtOffset = 0;
};

struct THelperTypeObjROM {
  // The code's text, empty for a code without one; WithCode puts "<code>" in front (alone
  // for a code without text).
  static std::string toString(std::int32_t Code, bool WithCode = false);
  // 250, 300, 350, 400.
  static bool isBalance(std::int32_t Code) noexcept;
  // 251, 301, 351, 401.
  static bool isLimitBalance(std::int32_t Code) noexcept;
  // 252, 302, 352, 402.
  static bool isUseLimitBalance(std::int32_t Code) noexcept;
  static bool isBattery(std::int32_t Code) noexcept;         // 450
  static bool isLoLimitBattery(std::int32_t Code) noexcept;  // 451
  static bool isHiLimitBattery(std::int32_t Code) noexcept;  // 452
  // 0 for SIM1 codes, 1 for SIM2 codes, else -1.
  static std::int32_t GetNumSim(std::int32_t Code) noexcept;
  static TTypeOPByObjROMBalance GetTypeOP(std::int32_t Code) noexcept;
  static TTypeByObjROM GetType(std::int32_t Code) noexcept;
  // The value when it is a code of the table, else 0.
  static TTypeObjROM getObjRomByInt(std::int32_t Value) noexcept;
};

}  // namespace qardoa::krn
