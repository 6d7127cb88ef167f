// Kinds of the kernel's awaited events with the texts its logs and information windows
// show, and three short display tables of the database module: gender names, phone-kind
// prefixes and alarm-pot names.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// Awaited-event kind: bits 0..14 the operation, flag bits above. Only exact values have
// texts: a kind with flags added reads as unknown.
inline constexpr std::int32_t kCockedOperationMask = 0x7FFF;
inline constexpr std::int32_t kCockedDone = 0x8000;
inline constexpr std::int32_t kCockedComplete = 0x10000;
inline constexpr std::int32_t kCockedIndexCurrent = 0x20000;
inline constexpr std::int32_t kCockedKeepBanner = 0x100000;
inline constexpr std::int32_t kCockedRedFrame = 0x100001;
inline constexpr std::int32_t kCockedGreenFrame = 0x100002;
inline constexpr std::int32_t kCockedWindowMask = 0x100003;

std::string KrnCockedEventToStr(std::int32_t Kind);
std::string KrnGenderToStr(std::int32_t Code);
std::string KrnPhoneKindToStr(std::int32_t Code);
std::string KrnAlarmPotToStr(std::int32_t Pot);

}  // namespace qardoa::krn
