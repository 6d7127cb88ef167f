// The special-alarm SMS block a panel sends (TSpecData), read from the bytes the channel
// received: the block is taken only when its size field covers the whole record and lies
// within those bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/types/device_records.h"

namespace qardoa::krn {

// The state byte of zone 1 to 128 (1 armed, 2 disarmed, 3 alarm); 0 outside that range.
std::uint8_t SpecZoneState(const TSpecData& Data, std::int32_t Zone) noexcept;

// Fills Data from Bytes (little-endian, the layout of TSpecData); false when the size
// field is below the record's size or beyond the bytes received.
bool ReadSpecData(std::string_view Bytes, TSpecData& Data) noexcept;

}  // namespace qardoa::krn
