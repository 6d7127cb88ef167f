// The start-up data of a duty-officer workstation (request 1352): the shared dictionary
// packet, built once under PreparedHalvekDataTMREWS and handed to every workstation until
// it is stale, then the alarms, the request table and the mobile-object alarms. The link
// becomes established once the packet went out.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

// Workstation codes 4, 24 and 25 take the packet in its second form (1358); a code above
// 31 never does.
bool TakesHalvekPacketV2(std::int32_t AppType) noexcept;

void ServeGetStandartDataForARMHalvek(TRequestContext& Ctx);

std::span<const TRequestCaseRow> DutyStartupCases();

}  // namespace qardoa::krn
