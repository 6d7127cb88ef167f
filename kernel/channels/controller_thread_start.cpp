#include "kernel/channels/controller_thread_start.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: controller, radio and access-control channels
void InitControllerThread(TDM_44&, std::uint64_t Link, std::int32_t ObjId, std::int32_t Mode, std::int32_t Param,
                          const std::string& Text, std::int32_t Param2) {
  NotePendingCall("InitControllerThread", {static_cast<std::int64_t>(Link), ObjId, Mode, Param, Param2}, Text);
}

}  // namespace qardoa::krn
