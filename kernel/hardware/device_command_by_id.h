// An operator's command to one device addressed by its object id: the node that really
// takes it, the operator event, the command's parameter text, and the commands answered
// here in place of a device command (log dates, server slots, key operations, versions).
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// Buffer: the request body of Length bytes (little-endian ID, CMD, event code, P1-P3,
// text length, then the text in the kernel's code page); fields past Length are not read,
// the text only when its length fits. OperId is the operator, Info the operator's name.
// True when the request was answered here without a device command; false for a device
// id below 1 or when the command went to the builder.
bool WorkSendCommandByDevId(const std::uint8_t* Buffer, std::int32_t Length, std::uint64_t link,
                            std::int32_t OperId, TDM_44* DM, const std::string& Info);

}  // namespace qardoa::krn
