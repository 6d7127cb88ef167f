// Device state words as texts: the state word of a car unit, the power flags, the car
// state with its inputs and outputs, and loop states in tracker words. Pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qardoa::krn {

// The texts of the set bits in table order, joined by ", "; the short texts with Short.
// Empty without a known bit set.
std::string StateWordToText(std::uint32_t Word, bool Short);
// "Взлом!; ", "<11В; " … for the set flags, in table order.
std::string PowerFlagsToText(std::uint32_t Flags);
// Bit 0x400, third byte 1..6, 16 or 32, low byte 8, 10, 11 or 12.
bool IsStateWordMarked(std::uint32_t Word) noexcept;

// The five texts of a car unit's state, inputs and outputs (-1: not reported). Summary
// leads with the state text. The result itself is empty.
std::string CarStateToTexts(std::int64_t State, std::int32_t Inputs, std::int32_t Outputs,
                            std::string& Summary, std::string& ActiveInputs,
                            std::string& OutputsShort, std::string& InputsFull,
                            std::string& OutputsFull);

// Count bits of Data from StartBit, the first as the lowest; bits beyond Data read as 0.
std::uint32_t ExtractBits(std::span<const std::uint8_t> Data, std::int32_t StartBit,
                          std::int32_t Count) noexcept;

// The state of loop LoopNum (1..8) in a tracker's 64-bit word by message kind; 0 for a
// loop outside 1..8 or another kind.
std::uint32_t TrackerLoopState(std::int32_t MessageKind, std::int32_t LoopNum,
                               std::uint64_t Word) noexcept;
// The alarm bit of that loop: 0 or 1.
std::uint32_t TrackerLoopAlarmBit(std::int32_t MessageKind, std::int32_t LoopNum,
                                  std::uint64_t Word) noexcept;
// By the low three bits; "Неизв." for 5..7.
std::string LoopStateName(std::uint32_t State);
// "1", "2", "3"; "Неизв." for any other text.
std::string ZoneStateName(std::string_view Text);

}  // namespace qardoa::krn
