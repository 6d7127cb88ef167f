// Read-only questions about a device and the branch below it, answered from the object and
// card caches alone: is anything armed (or a card disarmed in its regime time), and which
// card-number ranges the device serves.
#pragma once

#include <cstdint>

#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TDM_44;

// Mode bits of xCheckIsArmed.
inline constexpr std::int32_t kArmCheckFull = 0x01;
inline constexpr std::int32_t kArmCheckRegimeTime = 0x02;
inline constexpr std::int32_t kArmCheckPowerUp = 0x100;

// 0 not armed, 1 armed, 2 a card disarmed during its regime time, 4 not armed with the
// device's NMTWS bit 15; with kArmCheckFull, 8 is added for a device in test mode. Failures
// reach the caller.
std::int32_t xCheckIsArmed(TDM_44& DM, std::int32_t DevId, std::int32_t Mode);
// Appends the ranges the device serves (a card group gives its card number and zone span,
// Mode 1); true when RangeList is not empty.
bool xGetDependentRangeList(TDM_44& DM, std::int32_t DevId, Tabc& RangeList, std::int32_t& Mode);

}  // namespace qardoa::krn
