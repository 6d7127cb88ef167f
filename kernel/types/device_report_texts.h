// Words for the numbers panels report: command errors, channel and server states, call
// results, SIM states, built-in modules, the conditions a power-supply unit reports, the
// check of a panel's loop type against the configured loop subtype, and the fields of a
// Contact ID message text. All pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// -55 and -7..-1 by name; "Ошибка <code>" for any other code.
std::string KrnVekraCmdErrorToStr(std::int32_t Code);
// States 0..13; empty for any other.
std::string KrnVekraLinkStateToStr(std::int32_t State);
// "Неизвестный код (<code>)" for a code without text.
std::string KrnCallResultToStr(std::int32_t Code);
// "Неизвестный статус (<state>)" for a state without text.
std::string KrnSimStatusToStr(std::int32_t State);
// Single codes 1, 2, 8 and 16; "<неизвестно>" for any other value.
std::string KrnChannelStateToStr(std::int32_t State);

namespace device_report_texts {
// The modules built into a panel, as the message interpreter names them: "Модуль #<type>"
// for 0 and the unnamed types of 128..191, empty for every other type. (The device model
// texts hold a different table under the same name for the device types of a controller.)
std::string KrnModuleTypeToStr(std::int32_t Type);
}  // namespace device_report_texts

// Bit n of the fault set; the fifth fault, "Вскрытие корпуса", is bit 4.
inline constexpr std::uint16_t kPowerUnitCaseOpenBit = 0x10;

// The texts of the set conditions in table order, joined by "; " and ended by ".";
// "<Не задано>" when none is set.
std::string KrnPowerUnitFaultsText(std::uint16_t Faults);
// As above for the reported event groups; "<Не задан>" when none is set.
std::string KrnPowerUnitEventsText(std::uint16_t Events);

// Whether a loop type reported by a panel fits the loop subtype configured for the loop.
bool KrnLoopTypeFits(std::int32_t Reported, std::int32_t Configured) noexcept;
// Mode 0: the fitting text or the mismatch text with both names; 1: always the mismatch
// text; 2: the mismatch text with the reported type as a number; any other mode: empty.
std::string KrnLoopTypeMatchText(std::int32_t Reported, std::int32_t Configured,
                                 std::int32_t Mode);

// Eight two-digit groups, each followed by a separator: account 4 digits, message type 2,
// qualifier 1, event code 3, group 2, zone 3. The outs are cleared first; characters a
// short text lacks are left out. Always true.
bool KrnSplitContactIdText(std::string_view Text, std::string& Account, std::string& MsgType,
                           std::string& Qualifier, std::string& EventCode, std::string& Group,
                           std::string& Zone);

}  // namespace qardoa::krn
