// The mask and multi-loop state messages (codes 43, 72, 73, 74, 77 and 97): a device
// reports the state of many loops at once, as a bit mask of loop numbers or as a table of
// loop states. The mask codes split the report into one message per loop and re-enter the
// interpreter with it; code 77 walks a state table decoded from an SMS. The handlers are in
// message_handlers.h.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/interpreter/interpreter_frame.h"

namespace qardoa::krn {

// The bit of a loop at logical address LA in a 32-bit loop mask; none outside 1..32, where
// a shift would not name a loop.
std::optional<std::uint32_t> LoopMaskBit(std::int32_t LA) noexcept;

// Whether loop N is in a length-prefixed loop set (a length byte, then up to 255 data
// bytes): only bits inside the length the sender gave count.
bool IsLoopInSizedSet(const std::uint8_t* Set, std::int32_t N) noexcept;

// The state byte of the loop at logical address LA in a zone-state table (byte LA + 5),
// none when that byte lies outside the table.
std::optional<std::uint8_t> ZoneTableState(const TZoneStates& States, std::int32_t LA) noexcept;

}  // namespace qardoa::krn
