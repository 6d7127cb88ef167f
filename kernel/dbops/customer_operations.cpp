#include "kernel/dbops/customer_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
bool xUpdateCustState2(TDM_44&, std::int32_t custId, std::int32_t Status, std::int32_t StatusEx,
                       bool Notify, std::int32_t Tag, std::int32_t ObjId, std::int32_t LoopId,
                       bool DropReactions) {
  NotePendingCall("xUpdateCustState2",
                  {custId, Status, StatusEx, Notify, Tag, ObjId, LoopId, DropReactions});
  return true;
}

// pending: Database operations: alarms, reactions and customers
std::string xGetPassword(TDM_44&, std::int32_t custId, bool ReadLocally) {
  NotePendingCall("xGetPassword", {custId, ReadLocally});
  return PendingAnswer("xGetPassword").Text;
}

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
