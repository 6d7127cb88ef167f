// Application codes: the number every client program sends when it connects to the kernel
// (carried in the link registry's appType); the request server keys per-program rights
// on it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qardoa::krn {

using TAppCode = std::uint16_t;

struct TAppCodeHelper {
  static std::int32_t toInteger(TAppCode Code) noexcept { return Code; }

  // The code's display name; Default for a code without one.
  static std::string toString(TAppCode Code, std::string_view Default = {});

  // The name end users see: the database manager is shown as its web interface; every
  // other code as toString.
  static std::string toUserend(TAppCode Code, std::string_view Default = {});

  // The workstations whose rights can be limited to some devices: 1, 4, 8, 20, 24, 25
  // when Sorted, else 1, 8, 20, 4, 24, 25.
  static std::span<const TAppCode> getArmsWithSomeDevices(bool Sorted);

  // 4 and 25.
  static std::span<const TAppCode> getArmsWithCustomProfile();

  // The programs that carry no operator rights: 11, 6, 7, 9, 3, 2.
  static std::span<const TAppCode> getAppNotHavingRight();

  // 2 for a workstation of getArmsWithSomeDevices, plus 4 for 1, 8 and 20; else 0.
  static std::int32_t GetMaskRightWithSomeDevices(TAppCode Code) noexcept;
};

}  // namespace qardoa::krn
