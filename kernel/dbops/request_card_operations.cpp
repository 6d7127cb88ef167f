#include "kernel/dbops/request_card_operations.h"

#include "kernel/feeds/duty_officer_packets.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
void xSetLongArmMode(TDM_44&, std::int32_t CustId, bool DoSet, std::uint64_t Link, bool AllZones,
                     std::int32_t UserId) {
  NotePendingCall("xSetLongArmMode", {CustId, DoSet, static_cast<std::int64_t>(Link), AllZones, UserId});
}

// pending: Database operations: alarms, reactions and customers
bool IsHalvekPacketReady(std::int32_t) {
  constexpr TDateTime kTenMinutes = 10.0 / 1440;
  return PreparedHalvekReady() && !PreparedHalvekPacket().empty() && KrnNow() - PreparedHalvekTime() < kTenMinutes;
}

}  // namespace qardoa::krn
