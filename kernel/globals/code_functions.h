// Small code functions of the request server and the device interpreter: categories of
// web-service rights, the history filter bits of event codes, a module's flags value and
// the special PIN of device messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qardoa::krn {

// Categories of web-service rights: 1 alarm actions, 2 font, 3 set by hand; 255 unknown.
struct THelperCatRightWardex {
  static constexpr std::uint8_t kUnknown = 255;
  static std::uint8_t getByInt(std::int32_t N);
  // The code whose text equals Text exactly.
  static std::uint8_t GetByName(std::string_view Text);
  // The text of codes 1..3; empty otherwise.
  static std::string toString(std::int32_t Code);
};

// False when Flags is 0; else the filter bit of the code (12 codes have one).
bool IsCodeInFlagMask(std::int32_t Code, std::int32_t Flags);
// The flags value of a module in a device's module-parameter JSON text.
std::int32_t ModuleFlagsForType(std::int32_t DeviceType, bool Flag);

// The deployment's special PIN (devices in the field use the same value), from the kernel
// settings at start; none makes no PIN special.
void SetKrnSpecialPin(std::optional<std::int64_t> Pin);
// Whether the PIN of a device message is the configured special PIN.
bool IsSpecialPin(std::int64_t Pin);

}  // namespace qardoa::krn
