// The small shared vocabularies of the kernel, its clients and its database: arming
// tactics, floating-range markers, Vekra panel families, on-line executors, the record of
// a system user, the tracker identifier and the shared state enumerations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/types/short_string.h"

namespace qardoa::krn {

// The arming tactic of a device (one byte): 1 at once, 2 after exit, 3 with delay,
// 5 zone-group actions, 6 with the device's own delay.
using TTypeTactics = std::uint8_t;

struct TTypeTacticsHelper {
  // Empty for a value without text.
  static std::string toString(std::int32_t Tactics);
};

// Object types that several code tables test for.
inline constexpr std::int32_t kLoopObjType = 162;
inline constexpr std::int32_t kZoneObjType = 182;

// A marker stored in place of a range number.
using TFreeDiapType = std::int16_t;
inline constexpr TFreeDiapType kFreeDiapDevices = -999;  // floating range of devices
inline constexpr TFreeDiapType kFreeDiapRT = -666;       // floating range

struct TFreeDiapTypeHelper {
  static bool IsFreeDiap(std::int32_t Value) noexcept;
  // The marker's value, else -1.
  static std::int32_t ToInt(std::int32_t Value) noexcept;
  // The marker's text; empty for other values.
  static std::string toString(std::int32_t Value);
  // The floating range (-666) alone.
  static bool IsDiapRT(std::int32_t Value) noexcept;
  // Whether objects of the type take part in the range: panels (157) for the device range,
  // loops and zones (162, 182) for the floating range.
  static bool IsTypeInclude(std::int32_t Value, std::int32_t ObjType) noexcept;
};

// The family of a Vekra panel (object type 157), by its subtype.
enum TVekrasVersion : std::uint8_t {
  vkUnknown,
  vkVer1,
  vkVer01Mx,
  vkVer2,
  vkVer02_4,
  vkVer3,
  vkVer3V2,
  vkVer4,
  vkVer5,
  vkDesigner,
  vkOldVer,
  vkTrelx05V2,
  vkGsmKTS,
};

struct TVekrasVersionHelper {
  // vkUnknown for every object type but 157 and for subtypes without a family.
  static TVekrasVersion GetFamily(std::int32_t ObjType, std::int32_t Subtype) noexcept;
};

// Users attached to an executor that is on line.
struct TUserMask {
  std::int32_t id = 0;
  std::int32_t mask = 0;
};

struct TExecOnline {
  std::int32_t idExec = 0;
  std::vector<TUserMask> users;
};

struct TExecOnlineArrHelper {
  // Dest gets as many elements as Source, each with its own copy of the users.
  static void Copy(const std::vector<TExecOnline>& Source, std::vector<TExecOnline>& Dest);
};

// A system user, 168 bytes: full name (short string of 105), login (short string of 60),
// deleted flag. The texts are kept in the kernel's code page and cut to fit.
struct TQardoUserInfo {
  static constexpr std::size_t kFioLength = 105;
  static constexpr std::size_t kLoginLength = 60;

  TShortStr<kFioLength> ffio{};
  TShortStr<kLoginLength> flogin{};
  bool isDel = false;

  std::string GetFio() const { return ffio.Get(); }
  void SetFio(std::string_view Value) { ffio.Set(Value); }
  std::string GetLogin() const { return flogin.Get(); }
  void SetLogin(std::string_view Value) { flogin.Set(Value); }
};
static_assert(sizeof(TQardoUserInfo) == 168);

struct TQardoUserInfoWithId {
  std::int32_t id = 0;
  TQardoUserInfo info;
};
static_assert(sizeof(TQardoUserInfoWithId) == 172);

// The identifier of a tracker: a short string of 20 characters, cut to fit.
struct gpsid_t {
  static constexpr std::size_t kLength = 20;

  TShortStr<kLength> fValue{};

  std::string GetValue() const { return fValue.Get(); }
  void SetValue(std::string_view Value) { fValue.Set(Value); }
};
static_assert(sizeof(gpsid_t) == 21);

enum TGeneralState : std::uint8_t { gsUnknown, gsNone, gsOff, gsOk, gsWarn, gsErr, gsExe };
enum TGeneralStateLevel : std::uint8_t { gslNone, gslOk, gslWarn, gslErr };
enum TActTimerTask : std::uint8_t { attAdd, attUpd, attDel };
enum TTypeRight : std::uint8_t { ttrView, ttrEdit };
enum TActAlarm : std::uint8_t { taaNone, taaAdd, taaUpd, taaDel };
enum TAlertType : std::uint8_t { atNone, atDeviceEdit, atDeviceRemove, atCustEdit, atNoResponse };

}  // namespace qardoa::krn
