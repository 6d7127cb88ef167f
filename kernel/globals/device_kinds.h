// Device kinds: the pair (objType, ObjSubtype) of a tree node or a message. Kernel code
// never switches on these numbers inline; it asks the predicates and mappings here, whose
// sets decide which protocol features, command menus, zone handling and state logic a
// device gets. All are pure, allocation-free tests of constant sets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/types/shared_types.h"

namespace qardoa::krn {

// A set of Vekra families: bit n for the family of value n.
using TVekrasVersionSet = std::uint16_t;

constexpr TVekrasVersionSet VekrasSetOf(std::initializer_list<TVekrasVersion> Families) noexcept {
  TVekrasVersionSet set = 0;
  for (TVekrasVersion family : Families) set |= static_cast<TVekrasVersionSet>(1u << family);
  return set;
}

// One kind with its title and comment from the kind templates table; in memory only.
struct TRecHwInfo {
  std::int32_t type_ = 0;
  std::int32_t subtype_ = 0;
  std::string Title;
  std::string comment;
};

// Vekra panels (objType 157). An empty family set means every family but vkOldVer and
// vkTrelx05V2; WithOldVer adds vkOldVer.
bool isVekraA(std::int32_t ObjType, std::int32_t Subtype, TVekrasVersionSet Families = 0,
              bool WithOldVer = false) noexcept;
bool isVekraAEx(std::int32_t ObjType, std::int32_t Subtype, bool WithOldVer) noexcept;
bool isVekraA2(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool isVekraA3(std::int32_t ObjType, std::int32_t Subtype) noexcept;

// Object devices (objType 157).
bool IsDevSubtypeWithZones(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype40to45or310(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype300to317(std::int32_t ObjType, std::int32_t Subtype, bool Strict) noexcept;
bool IsDevSubtypeGroup300(std::int32_t ObjType, std::int32_t Subtype, bool With358) noexcept;
bool IsDevSubtype200to206(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype210to251(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeGroup200(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeGroup200Ex(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeGroup204(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeBit16(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeGroup100(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeGroup100Ex(std::int32_t ObjType, std::int32_t Subtype) noexcept;
// objType 157 or no object.
bool IsDevSubtypeGroup100Short(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeGroup115(std::int32_t ObjType, std::int32_t Subtype) noexcept;
// ChannelKind: 0, 1 or 4 for the devices without channels, -1 otherwise.
bool IsDevSubtypeNoChannels(std::int32_t ObjType, std::int32_t Subtype,
                            std::int32_t& ChannelKind) noexcept;
bool IsDevSubtypeNotGsm(std::int32_t ObjType, std::int32_t Subtype) noexcept;
// Subtype 421 passes whatever the objType.
bool IsDevSubtype103or421(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype400to420(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeGroup412(std::int32_t ObjType, std::int32_t Subtype, bool WithExtra) noexcept;
bool IsDevSubtypeGroup412Short(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeGroup419(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype417or425(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype433(std::int32_t ObjType, std::int32_t Subtype) noexcept;
// Messages the interpreter's repeat filter does not count: key and zone state answers,
// messages re-entered from mask and zone-state codes, and devices whose messages repeat
// by design.
bool IsRepeatFilterExempt(std::int32_t ObjType, std::int32_t Subtype, std::int32_t MsgCode,
                          std::int32_t PrevPmCode) noexcept;
// Every positive objType with a subtype of 0 or more, but the devices with a protocol of
// their own.
bool IsDevWithoutSpecialProtocol(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevWithInfoRequest(std::int32_t ObjType, std::int32_t Subtype) noexcept;

// Zorvi modules (objType 157, subtypes 700-722).
bool IsDevSubtype700to722(std::int32_t ObjType, std::int32_t Subtype, bool OrVekra,
                          bool Exclude717and721) noexcept;
bool IsDevSubtype700to722Ex(std::int32_t ObjType, std::int32_t Subtype, bool OrVekra) noexcept;
bool IsDevSubtype700to722Plain(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtypeOutside700(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype700to702(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype703to720(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype703to720Ex(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype703Group(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype707or713(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype709or710(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype717or721(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype719or722(std::int32_t ObjType, std::int32_t Subtype) noexcept;

// Objects given as objType 157 or as none (below 1).
bool IsDevSubtype115Group(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype115GroupEx(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype100Group(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype400or406(std::int32_t ObjType, std::int32_t Subtype) noexcept;
// ParentKind of 0 or less, 20 or 22.
bool IsDevSubtype400Group(std::int32_t ObjType, std::int32_t Subtype,
                          std::int32_t ParentKind) noexcept;
bool IsDevSubtype410(std::int32_t ObjType, std::int32_t Subtype, std::int32_t ParentKind) noexcept;

// Trackers, controllers, communication devices.
bool IsTrackerSubtype8to14(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsTrackerSubtype14or15(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsControllerSubtype(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevWithComDev(std::int32_t ObjType, std::int32_t Subtype) noexcept;
// Subtype 7 of objType 159 is no tracker in state 21.
bool IsTrackerKind(std::int32_t ObjType, std::int32_t Subtype, std::int32_t State) noexcept;
bool IsTrackerKind159(std::int32_t ObjType, std::int32_t Subtype, std::int32_t State) noexcept;
bool IsType159Or150Kind(std::int32_t ObjType, std::int32_t Subtype) noexcept;

// Transmitters (objType 156), radio kinds, other types.
bool IsType156StateBit(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsType156StateBit2(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsType156Sub34(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsDevSubtype406UnderKind20or22(std::int32_t Kind, std::int32_t Subtype) noexcept;
bool IsCodeInTables(std::int32_t QardoType, std::int32_t OPSubtype) noexcept;
bool IsRadioSubtype169_13(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsType169Bit16(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsType169Bit32(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsType185Sub2(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsType185Sub3(std::int32_t ObjType, std::int32_t Subtype) noexcept;

// Loops (objType 162); the one-argument tests take the loop's subtype.
bool IsStateBit16(std::int32_t Subtype) noexcept;
bool IsKind3(std::int32_t Subtype) noexcept;
bool IsLoopSubtype11or15(std::int32_t Subtype) noexcept;
bool IsStateBit32(std::int32_t Subtype) noexcept;
bool IsStateBitInTable(std::int32_t Subtype, bool Wide) noexcept;
bool IsNotExcludedLoopSubtype(std::int32_t ObjType, std::int32_t Subtype) noexcept;
// Loops 11 and 15, zones 2 and 3; WithExtra adds loop 7 and zone 1, with Strict only for
// Tag -1.
bool IsLoopOrType182Kind(std::int32_t ObjType, std::int32_t Subtype, bool WithExtra, bool Strict,
                         std::int32_t Tag) noexcept;
bool IsLoopOrType182KindDefault(std::int32_t ObjType, std::int32_t Subtype) noexcept;
bool IsType162Active(std::int32_t ObjType, std::int32_t Subtype, bool CheckKind) noexcept;

// Mappings.
std::int32_t MapTrackerKind(std::int32_t Kind) noexcept;
std::int32_t MapTrackerKind2(std::int32_t Kind) noexcept;
// False with Code 0 for a kind without message code.
bool MapAerKindToMsgCode(std::uint8_t Kind, std::int32_t& Code) noexcept;
std::uint16_t Subtype700TestLevel(std::int32_t Subtype) noexcept;
bool IsSubtypeOutside102to110(std::int32_t Value) noexcept;
// For the connection-type word of a device carrying an internal radio module.
bool IsBsConnectTypeMarked(std::uint32_t Word) noexcept;
bool IsSpecialDevMsg(std::int32_t OPType, std::int32_t OPSubtype, std::int32_t Code,
                     std::int32_t Code2) noexcept;
// The 23 Vekra subtypes (604 has no family) in their fixed order; List is cleared first.
void GetVekraSubtypeList(std::vector<std::int32_t>& List);
std::string VekraModuleKindName(std::int32_t Kind);
// The name of a loop of a panel unit; empty for an unknown unit kind.
void VekraModuleLoopName(std::string& Out, std::int32_t LoopNum, std::int32_t UnitNum,
                         bool InConfig, std::int32_t UnitKind);

}  // namespace qardoa::krn
