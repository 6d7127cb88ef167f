#include "kernel/globals/web_relay_numbers.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "kernel/globals/device_kinds.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kRelayDeviceObjType = 157;
constexpr std::int32_t kCmdRelayOn = 45;
constexpr std::int32_t kCmdRelayOff = 46;
constexpr std::int32_t kCmdRelayPulse = 58;
constexpr std::int32_t kCmdRelayPulseTimed = 66;

// A model whose relays the web client numbers First..Last and the device Relay - Shift.
// Unused subtype slots are 0, which is no model.
struct TRelayRange {
  std::array<std::int16_t, 7> Subtypes;
  std::int32_t First;
  std::int32_t Last;
  std::int32_t Shift;
};

constexpr TRelayRange kRelayRanges[] = {
    {{603, 621, 622, 623, 625}, 5, 8, 4},
    {{614}, 5, 6, 4},
    {{618}, 6, 9, 5},
    {{606, 607, 611, 612, 616, 619, 624}, 9, 12, 8},
    {{609}, 9, 14, 8},
    {{608, 613, 615, 617}, 17, 20, 16},
    {{610}, 17, 22, 16},
    {{605, 709, 710}, 1, 255, 0},
    {{707, 713, 714, 715}, 3, 127, 0},
};

bool IsOneOf(std::int32_t Value, std::initializer_list<std::int32_t> Values) {
  for (const std::int32_t v : Values) {
    if (v == Value) return true;
  }
  return false;
}

bool IsZoneRelay(const TRelayChild& Child) { return Child.ObjType == 182 && Child.Subtype != 1; }
bool IsLoopRelay(const TRelayChild& Child) { return Child.ObjType == 162 && Child.Subtype == 11; }

bool FindRelayChild(const TRelayChildLookup& Lookup, std::int32_t Number, TRelayChild& Child) {
  return Lookup && Lookup(Number, Child);
}

// Relay in the device's numbering, or false with Relay unchanged.
bool MapBySubtype(std::int32_t Subtype, std::int32_t& Relay, std::int32_t& Command,
                  const TRelayChildLookup& Lookup, std::int32_t Duration) {
  for (const TRelayRange& range : kRelayRanges) {
    if (Subtype == 0 ||
        std::find(range.Subtypes.begin(), range.Subtypes.end(), Subtype) == range.Subtypes.end())
      continue;
    if (Relay < range.First || Relay > range.Last) return false;
    Relay -= range.Shift;
    return true;
  }
  if (Subtype == 711) {
    if (Relay < 2 || Relay > 3) return false;
    Relay -= 1;
    if (Command == kCmdRelayPulse) {
      Command = kCmdRelayPulseTimed;
      if (Duration > 0) Relay += Duration * 65536;
    }
    return true;
  }
  const bool onOff = Command == kCmdRelayOn || Command == kCmdRelayOff;
  if (IsOneOf(Subtype, {423, 427, 430, 432})) {
    TRelayChild child;
    if (!onOff || !FindRelayChild(Lookup, Relay, child)) return false;
    if ((Subtype == 430 || Subtype == 432) && IsZoneRelay(child)) {
      Relay = child.Number - 4;
      return true;
    }
    if ((Subtype == 423 || Subtype == 427) && IsLoopRelay(child)) {
      Relay = child.Number - 8;
      return true;
    }
    return false;
  }
  Relay = 0;
  return onOff;
}

}  // namespace

bool MapWebRelayNumber(std::int32_t ObjType, std::int32_t Subtype, std::int32_t& Relay,
                       std::int32_t& Command, const TRelayChildLookup& Lookup,
                       std::int32_t Duration) {
  if (ObjType != kRelayDeviceObjType) return false;
  bool mapped = false;
  TRelayChild child;
  if (isVekraA(ObjType, Subtype) && Relay >= 1 && Relay <= 6 &&
      FindRelayChild(Lookup, Relay, child) && (IsZoneRelay(child) || IsLoopRelay(child))) {
    mapped = true;
  } else {
    mapped = MapBySubtype(Subtype, Relay, Command, Lookup, Duration);
  }
  if (mapped && Command == kCmdRelayPulse && Duration > 0) Relay += 256;
  return mapped;
}

}  // namespace qardoa::krn
