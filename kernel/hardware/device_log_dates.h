// The listing of a device's dated log files for the operator: the day folders of the
// kernel's log folder that hold "RAVIX/<device number>.log".
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// "<COUNT>n</COUNT>" followed by "<DIR>yyyymmdd</DIR>" per day holding the file, days
// ascending; the count. 0 and an empty text for N not above 0.
std::int32_t HW_GetDevLogDates(std::int32_t N, std::string& Xml);

}  // namespace qardoa::krn
