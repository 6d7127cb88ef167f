#include "kernel/dbops/request_card_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
void xSetLongArmMode(TDM_44&, std::int32_t CustId, bool DoSet, std::uint64_t Link, bool AllZones,
                     std::int32_t UserId) {
  NotePendingCall("xSetLongArmMode", {CustId, DoSet, static_cast<std::int64_t>(Link), AllZones, UserId});
}

}  // namespace qardoa::krn
