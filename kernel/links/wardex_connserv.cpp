#include "kernel/links/wardex_connserv.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Outside-system links
bool WardexConnservRaiseDeviceEvent(const TKrnObjNode& Node, std::int32_t ComDevId) {
  NotePendingCall("WardexConnservRaiseDeviceEvent", {Node.id, ComDevId});
  return PendingAnswer("WardexConnservRaiseDeviceEvent").Value != 0;
}

}  // namespace qardoa::krn
