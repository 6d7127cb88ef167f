#include "kernel/hardware/device_command_by_id.h"

#include <cstring>
#include <vector>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Device library binding and hardware start-up
bool WorkSendCommandByDevId(const std::uint8_t* Buffer, std::int32_t Length, std::uint64_t link,
                            std::int32_t OperId, TDM_44*, const std::string& Info) {
  std::vector<std::int64_t> args{Length, static_cast<std::int64_t>(link), OperId};
  for (std::size_t at = 0; at < 28; at += 4) {
    std::int32_t v = 0;
    std::memcpy(&v, Buffer + at, 4);
    args.push_back(v);
  }
  const std::size_t textLen = Length > 28 ? static_cast<std::size_t>(Length - 28) : 0;
  NotePendingCall("WorkSendCommandByDevId", std::move(args),
                  std::string(reinterpret_cast<const char*>(Buffer) + 28, textLen) + Info);
  return PendingAnswer("WorkSendCommandByDevId", 1).Value != 0;
}

}  // namespace qardoa::krn
