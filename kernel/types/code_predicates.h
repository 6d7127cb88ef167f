// Small tests and names of codes that many kernel parts read alike: the object flag word,
// alarm-pot masks, key types, loop subtypes, SIM slots, channels, proxies, application
// names and the armed-outside-regime-time actions. All pure; the flag-word setter changes
// only its argument.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// Object flag word (isActive of a tree node): bit 0 active, bit 1 apartment flag of the
// workstation-system link, bit 3 tested together with bit 0, bit 4 branch disabled,
// bit 5 test mode.
bool KrnObjIsActive(std::int32_t Flags) noexcept;
bool KrnObjIsFlag1(std::int32_t Flags) noexcept;
bool KrnObjIsActiveFlag3(std::int32_t Flags) noexcept;
// Bit 0 set and bit 3 clear; with IgnoreBit3 bit 0 alone decides.
bool KrnObjIsActiveNoFlag3(std::int32_t Flags, bool IgnoreBit3) noexcept;
void KrnSetObjBranchDisabled(std::int16_t& Flags, bool Disabled) noexcept;
bool KrnObjIsTestMode(std::int32_t Flags) noexcept;

// Bit n-1 for alarm pot n of 1..31; 0 for any other number.
std::uint32_t KrnPotNumToMask(std::uint32_t PotNum) noexcept;

// An emergency key: the flag set, or key type 2, 4 or 6.
bool KrnIsEmergencyKeyType(std::int32_t KeyType, bool EmergencyFlag) noexcept;

// The name of a loop subtype 1..25; "Неизвестный тип <n>" for any other.
std::string KrnLoopSubtypeToStr(std::int32_t Subtype);

// A loop (object type 162) guarded round the clock: subtypes 4 and 8; 3 and 21 unless
// WithoutFire; 9 only WithNine.
bool KrnIsRoundTheClockLoop(std::int32_t ObjType, std::int32_t Subtype, bool WithoutFire,
                            bool WithNine) noexcept;

// Panel models 200..251 (object type 157), whose technician keys are accepted.
bool KrnIsModel200To251(std::int32_t Model) noexcept;

// Object types 178 and 280 own entries in the object cache's string table.
bool KrnIsStringOwnerObjType(std::int32_t ObjType) noexcept;
// The string-table kind of an object type's strings: 4 for 280, 1 for every other type.
std::int32_t KrnObjTypeToStringKind(std::int32_t ObjType) noexcept;

// Bit 0x1000 of the flag word, plus 0x4000 when bit 0 of the flag byte is set.
std::int32_t KrnCalcCustMask(std::int32_t Flags, std::uint8_t FlagByte) noexcept;

// Actions on the customer-mask flag "armed outside regime time" (-1..10).
struct TArmedWithOutRezTimeTypeWorkHelper {
  // The action's text; "Неизвестное действие (<code>)" for any other code.
  static std::string ToString(std::int32_t Action);
};

// Kinds of event examined for that flag.
struct TArmedWithOutRezTimeTypeEventHelper {
  // Kinds 0, 1 and 2.
  static bool isEventForCheck(std::int32_t Kind) noexcept;
};

// "SIM <n>" for 1..8; empty otherwise.
std::string KrnSimNumToStr(std::int32_t SimNum);

// 0 "Неизвестен", 1 "Ethernet", 2 "SIM1", 3 "SIM2"; empty otherwise.
std::string KrnChannelToStr(std::int32_t Channel);

enum TProxyType : std::uint8_t { tptNone, tptHTTP, tptSOCKS4, tptSOCKS4A, tptSOCKS5 };

struct THelperProxyType {
  // "4", "4A" or "5" for the SOCKS kinds; empty for none and HTTP.
  static std::string GetSocksVersion(TProxyType Type);
};

// The name of a client application code: its end-user name when UserFacing, else its
// display name; for a code without one "Неизвестное приложение", or the empty text with
// NoDefault. A value outside 0..65535 is no application code.
std::string KrnAppCodeToStr(std::int32_t AppCode, bool NoDefault, bool UserFacing);

}  // namespace qardoa::krn
