// Roles of system users and of device users as single-bit values, their sets, and the
// iterators that walk the values with a text and a key.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// A role of a system user: 1 console, 2 crew, 4 monitoring, 8 service, 16 reactions.
using TBitMaskRoleUser = std::uint8_t;
// Who assigned a user to a device: 1 monitoring, 2 service organisation, 4 crew.
using TBitMaskDeviceUser = std::uint8_t;

struct TBitMaskRoleUserHelper {
  static TBitMaskRoleUser GetMin() noexcept { return 1; }
  static TBitMaskRoleUser GetMax() noexcept { return 16; }
  // The Russian text; empty for a value that is no role.
  static std::string toString(std::uint32_t Value);
  // The key ("Pult", "Gz", …); empty for a value that is no role.
  static std::string GetName(std::uint32_t Value);
};

struct TBitMaskDeviceUserHelper {
  static TBitMaskDeviceUser GetMin() noexcept { return 1; }
  static TBitMaskDeviceUser GetMax() noexcept { return 4; }
  static std::string toString(std::uint32_t Value);
  static std::string GetName(std::uint32_t Value);
};

// A set of roles: member v at bit v of 32 bits (so {1, 2} has bits 1 and 2).
struct TSetBitMaskRoleUser {
  std::uint32_t Bits = 0;

  bool Contains(TBitMaskRoleUser Value) const noexcept {
    return Value < 32 && (Bits >> Value & 1u) != 0;
  }
  void Include(TBitMaskRoleUser Value) noexcept {
    if (Value < 32) Bits |= std::uint32_t{1} << Value;
  }
  bool empty() const noexcept { return Bits == 0; }
  friend bool operator==(TSetBitMaskRoleUser, TSetBitMaskRoleUser) = default;
};

// A set of device-user values in one byte, member v at bit v.
struct TSetBitMaskDeviceUser {
  std::uint8_t Bits = 0;

  bool Contains(TBitMaskDeviceUser Value) const noexcept {
    return Value < 8 && (Bits >> Value & 1u) != 0;
  }
  void Include(TBitMaskDeviceUser Value) noexcept {
    if (Value < 8) Bits = static_cast<std::uint8_t>(Bits | 1u << Value);
  }
  bool empty() const noexcept { return Bits == 0; }
  friend bool operator==(TSetBitMaskDeviceUser, TSetBitMaskDeviceUser) = default;
};

// Walks the role values from GetMin up by doubling, as long as each has a text and a key.
// Next before Init raises "not init TItteratorBitMask".
struct TItteratorBitMask {
  bool fInit = false;
  bool fIsBOF = false;
  bool fIsEOF = false;
  std::uint8_t fCurValue = 0;

  void Init() noexcept;
  // True with the next value in Value; false once past the last.
  bool Next(TBitMaskRoleUser& Value);
};
static_assert(sizeof(TItteratorBitMask) == 4);

struct TItteratorBitMaskDeviceUser {
  bool fInit = false;
  bool fIsBOF = false;
  bool fIsEOF = false;
  std::uint8_t fCurValue = 0;

  void Init() noexcept;
  bool Next(TBitMaskDeviceUser& Value);
};
static_assert(sizeof(TItteratorBitMaskDeviceUser) == 4);

struct TSetBitMaskRoleUserHelper {
  // The roles v with Mask AND v = v.
  static TSetBitMaskRoleUser GetSetTypeUsersByInt(std::int32_t Mask);
  // The members' texts in ascending order, joined by ", ".
  static std::string toString(TSetBitMaskRoleUser Set);
};

struct TSetBitMaskDeviceUserHelper {
  static TSetBitMaskDeviceUser GetSetTypeUsersByInt(std::int32_t Mask);
  static std::string toString(TSetBitMaskDeviceUser Set);
};

}  // namespace qardoa::krn
