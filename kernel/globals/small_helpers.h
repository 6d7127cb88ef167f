// Small routines of device data and display texts that the message handlers, the request
// server and the SMS senders share: packed decimal digits, a bit reversal, the input bits
// of an access-control controller's state word, the command text field of a queued
// controller command, Russian plural forms and durations in words, the Cyrillic-to-Latin
// transliteration of SMS texts, error-number texts, the kernel version texts, the text of
// a device's firmware-update report and the trace hooks. Pure functions; out-of-range
// numbers give the fixed texts stated here, never a failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

// Nibble Index of Data: the high nibble of Data[Index / 2] for an even Index, the low one
// for an odd Index; 15 (no decimal digit) beyond the data.
std::uint8_t GetNibble(std::span<const std::uint8_t> Data, std::uint32_t Index) noexcept;
// Up to Count nibbles from FirstNibble as decimal digits; a nibble above 9 ends the number.
std::uint32_t BcdDigitsToInt(std::span<const std::uint8_t> Data, std::int32_t FirstNibble,
                             std::int32_t Count) noexcept;
// Bit i becomes bit 31 - i, taken from bit 0 while 2^i does not exceed Value (so a
// negative Value gives 0).
std::int32_t ReverseBits32(std::int32_t Value) noexcept;

// Access-control input state word: inputs 5 and 6 have a "known" and a "state" bit.
bool SkdInputBitMasks(std::uint8_t Input, std::uint16_t& KnownMask,
                      std::uint16_t& StateMask) noexcept;
// -1 when the input has no pair or is not known; else 1 (violated) or 0.
std::int16_t SKD_GetStateInputBit(std::uint16_t State, std::uint8_t Input) noexcept;
// Marks the input known and sets (1) or clears (0) its state; other values and inputs
// change nothing.
void SKD_SetStateInputBit(std::uint16_t& State, std::uint8_t Input, std::uint8_t Value) noexcept;

// The text field of a queued controller command: a length byte and 150 characters.
using TCmdTextField = TShortStr<150>;
static_assert(sizeof(TCmdTextField) == 151);
std::string GetCmdText(const TCmdTextField& Field);
// Keeps the first 150 bytes of the text's encoding.
void SetCmdText(TCmdTextField& Field, std::string_view Text);

// Units of PluralUnitText.
inline constexpr std::int32_t kUnitDay = 0;
inline constexpr std::int32_t kUnitHour = 1;
inline constexpr std::int32_t kUnitMinute = 2;
inline constexpr std::int32_t kUnitSecond = 3;
inline constexpr std::int32_t kUnitWeek = 4;
inline constexpr std::int32_t kUnitMonth = 5;
// "<N> <form> " with the Russian form for N; empty for N = 0 or a unit outside 0..5.
std::string PluralUnitText(std::int32_t Unit, std::int32_t N);
// Days, hours, minutes and seconds of To - From in words; zero parts vanish.
std::string DurationInWords(TDateTime From, TDateTime To);
// hh:nn:ss:zzz of the time of day.
std::string TimeToLogStr2(TDateTime Time);
// Cyrillic letters and the numero sign in Latin letters; with Keep the text unchanged.
std::string TranslitRusToLat(std::string_view Text, bool Keep);
// "ErrNo <N>" followed, for 1..34, by the quoted text of that Linux error number.
std::string ErrNoToStr(std::int32_t N);

// "major.minor.release" of the build; Build receives the build number.
std::string GetKrnVersion(std::string& Build);
// GetKrnVersion + " (" + build + ") ".
std::string GetKrnVersionText();
// The same text for given numbers.
std::string KrnVersionText(std::int32_t Major, std::int32_t Minor, std::int32_t Release,
                           std::int32_t Build);

// The first byte of the 1-based character Index of Text in the kernel's code page; 0
// outside the text.
std::uint8_t StrToBytesKrn(std::string_view Text, std::int32_t Index);

// The display text of a device's firmware-update report.
std::string FwUpdateStatusText(std::int32_t State, std::int32_t StartKind, std::int32_t Channel,
                               std::int32_t Reason, std::string_view Text);

// Trace hooks that do nothing, and the stop sequence's count of threads left (always 0).
void NoOp1(std::string_view Context, std::string_view Text) noexcept;
void NoOp2(std::string_view Text, std::int32_t Level) noexcept;
std::int32_t GetRemainingThreadCount() noexcept;

}  // namespace qardoa::krn
