#include "kernel/types/kv_send.h"

#include "platform/kv/kv.h"

namespace qardoa::krn {

std::int32_t KrnSendExKV(std::uint32_t Handle, std::uint8_t Channel, const void* Packet,
                         std::int32_t Length, std::int32_t& Status) {
  return SendExKV(Handle, Channel, Packet, Length, &Status);
}

std::int32_t KrnSetFlagKV(std::uint32_t Handle, const void* Data, std::int32_t Flag) {
  return SetFlagKV(Handle, Data, Flag);
}

}  // namespace qardoa::krn
