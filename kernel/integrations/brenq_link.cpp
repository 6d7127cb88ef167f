#include "kernel/integrations/brenq_link.h"

#include <mutex>

#include "kernel/globals/pending_calls.h"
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

// pending: access-control, workstation, database-manager and replicator links
void BrenqApiQueueEvent(std::string_view, std::int32_t ObjId, std::int32_t CustId, std::int32_t Code,
                        std::uint32_t EvClass, std::string_view AddInfo, double) {
  if (CustId <= 0) return;
  NotePendingCall("BrenqApiQueueEvent", {ObjId, CustId, Code, EvClass}, std::string(AddInfo));
}

// pending: access-control, workstation, database-manager and replicator links
void BrenqSendUpdatedCusts(const std::string& Source, const std::vector<std::int32_t>& Ids) {
  NotePendingCall("BrenqSendUpdatedCusts", {Ids.begin(), Ids.end()}, Source);
}

}  // namespace qardoa::krn
