// The failures and recoveries of what sits between the centre and the loops (codes 36 to
// 39, 41, 42, 48, 89, 90 and 321): slave devices, zones, directions (branches) and
// responders. Failures put the object into an alarm state and raise the equipment alarm of
// pot 14 where the device family asks for it; recoveries drop it. The handlers are in
// message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// A device's fault code from the 8 bytes of PINCode: five bytes after 0x04, 0x70 or 0x90
// in the first byte, three after 0x0C or 0x0D, else the first byte alone.
std::string DeviceFaultCodeText(std::int64_t PINCode);
// The text of a slave controller's failure (Failed) or recovery: its type (and fault code)
// when the first byte of PINCode is the marker 95, else empty.
std::string SlaveControllerText(std::int64_t PINCode, bool Failed);

}  // namespace qardoa::krn
