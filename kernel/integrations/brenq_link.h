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

}  // namespace qardoa::krn
