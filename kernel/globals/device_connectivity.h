// The allowed child devices per device kind, as the database module loads them at start,
// and the lookup of how many of them a device kind takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/types/device_records.h"

namespace qardoa::krn {


// Replaces the process-wide list; kept ordered by (TypeId, SubtypeId).
void SetDeviceConnectivityList(std::vector<TDeviceConnectivityListRec> List);
std::size_t DeviceConnectivityCount();

// The largest MaxDevCount of the entries of the kind; -1 when there is none.
std::int32_t FindOpByRelNum(std::int32_t TypeId, std::int32_t SubtypeId);

}  // namespace qardoa::krn
