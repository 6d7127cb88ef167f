// The kernel's pass-through calls into kv.so, the path to communication servers.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// SendExKV of kv.so with the same arguments; its result unchanged (above 0 a failure).
std::int32_t KrnSendExKV(std::uint32_t Handle, std::uint8_t Channel, const void* Packet,
                         std::int32_t Length, std::int32_t& Status);
// SetFlagKV of kv.so with the same arguments; its result unchanged.
std::int32_t KrnSetFlagKV(std::uint32_t Handle, const void* Data, std::int32_t Flag);

}  // namespace qardoa::krn
