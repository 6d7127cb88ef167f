// The empty message (code 0), which only runs the common tail, and a device's refusal of a
// command (code 28), which is written with the device's error as a Russian text and
// reported to the operator clients that sent the command. The handlers are
// pmUnknownMessage and pmUnknownCmdReceived of message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The text of a radio module's refusal: AER byte 0 the tag number, byte 1 the error kind,
// byte 2 the required version or the value number.
std::string RadioModuleRefusalText(std::uint32_t Code);
// The text of a refusal's error code for the devices of kinds 18, 30 and 31; empty from 7 up.
std::string DeviceRefusalText(std::uint8_t ErrorCode);

}  // namespace qardoa::krn
