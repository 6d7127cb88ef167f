#include "kernel/dbops/customer_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
bool xCheckTimeZone(TDM_44&, std::int32_t TzId, bool Default, TDateTime) {
  NotePendingCall("xCheckTimeZone", {TzId, Default});
  return PendingAnswer("xCheckTimeZone:" + std::to_string(TzId)).Value != 0;
}

// pending: Database operations: alarms, reactions and customers
std::int32_t xCheckIsArmed(TDM_44&, std::int32_t ObjId, std::int32_t Options) {
  NotePendingCall("xCheckIsArmed", {ObjId, Options});
  return static_cast<std::int32_t>(PendingAnswer("xCheckIsArmed").Value);
}

}  // namespace qardoa::krn
