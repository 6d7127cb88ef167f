// The device, terminal and line messages (codes 44, 45, 49, 52 to 54, 64, 65, 67 to 70, 75,
// 91 to 96 and 98): device diagnostics, case tampering, the link of the intermediate units
// (terminals) and extra lines, device on-line and off-line reports with the traffic of a
// connection-server port, line noise, a failed disarming and a test that did not arm. The
// handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The event code and text of a checksum error (code 45) from the code value: kinds 1 to 6
// name the checksum that failed and carry the two values compared.
struct TCrcErrorEvent {
  std::int32_t EventCode = 585;
  std::string Text;
};
TCrcErrorEvent CrcErrorEvent(std::uint32_t CodeValue);

// The connection-server port a device's PIN code describes (codes 93 and 94): server
// number, port, and whether the report is about the port's traffic.
struct TConnServPort {
  std::int32_t Server = 0;
  std::int32_t Port = 0;
  bool Traffic = false;
};
TConnServPort ConnServPortOf(std::int64_t PINCode);

}  // namespace qardoa::krn
