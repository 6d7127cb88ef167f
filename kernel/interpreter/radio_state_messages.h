// The radio-system state messages (codes 330 and 331) that a unit relays for the radio
// systems of other makers: the state of a radio device behind the unit and the state of the
// radio system's own equipment. The handlers are in message_handlers.h.
#pragma once

#include <array>
#include <cstdint>

namespace qardoa::krn {

// The source numbers R1 to R4 of a radio device (the device, its main battery, its reserve
// battery, its other faults) by the family and sub-family bytes of its message; all 0 for a
// family without them.
std::array<std::int32_t, 4> RadioDeviceSources(std::uint8_t Family, std::uint8_t SubFamily) noexcept;

// The source number of the radio system's own equipment by the kind and sub-kind bytes of
// its message; 0 for a kind without one.
std::int32_t RadioSystemSource(std::uint8_t Kind, std::uint8_t SubKind) noexcept;

}  // namespace qardoa::krn
