// The link to the outside workstation system (BRENQ).
// pending: access-control, workstation, database-manager and replicator links
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa::krn {

// Queues the removal of these customer cards at the outside workstation system
// ("api-del_custs"); false when the link is inactive.
bool BrenqApiDelCusts(std::string_view Caller, const std::vector<std::int32_t>& CustIds,
                      std::int32_t Param);

// One call of BrenqApiDelCusts, kept until the link exists.
struct TBrenqDelCustsCall {
  std::string Caller;
  std::vector<std::int32_t> CustIds;
  std::int32_t Param = 0;
};
std::vector<TBrenqDelCustsCall> TakeBrenqDelCustsCalls();

// Offers one card event to the export of events to the outside workstation system; nothing
// for a card of 0 or below. Noted in the pending journal until the link exists.
void BrenqApiQueueEvent(std::string_view ThreadName, std::int32_t ObjId, std::int32_t CustId,
                        std::int32_t Code, std::uint32_t EvClass, std::string_view AddInfo,
                        double EventTime);

// Queues the changed card ids for the card update of the outside workstation system
// ("api-upd_custs") when the link is active. Noted in the pending journal until the link
// exists.
void BrenqSendUpdatedCusts(const std::string& Source, const std::vector<std::int32_t>& Ids);

}  // namespace qardoa::krn
