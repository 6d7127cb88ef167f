#include "kernel/integrations/brenq_link.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

std::mutex BrenqCallsLock;
std::vector<TBrenqDelCustsCall> BrenqCalls;

}  // namespace

// pending: access-control, workstation, database-manager and replicator links
bool BrenqApiDelCusts(std::string_view Caller, const std::vector<std::int32_t>& CustIds,
                      std::int32_t Param) {
  const std::lock_guard lock(BrenqCallsLock);
  BrenqCalls.push_back({std::string(Caller), CustIds, Param});
  return false;
}

std::vector<TBrenqDelCustsCall> TakeBrenqDelCustsCalls() {
  const std::lock_guard lock(BrenqCallsLock);
  return std::exchange(BrenqCalls, {});
}

}  // namespace qardoa::krn
