// The hardware log of the equipment walks: an event row, a kernel event to the clients and
// an information line per call.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// One line of the hardware log about an object (-1 for none), with an event code and
// class bits (0x40000 is added). Nothing while the kernel stops.
void HW_WriteLogs(std::int32_t ObjId, std::int32_t EventCode, std::int32_t EventClass,
                  const std::string& Text);

}  // namespace qardoa::krn
