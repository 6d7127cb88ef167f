#include "kernel/hardware/request_queue.h"

#include <mutex>
#include <utility>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kDbEventRequest = 21;

std::mutex QueuedKrnRequestsLock;
std::vector<TQueuedKrnRequest> QueuedKrnRequests;

}  // namespace

bool KrnQueueDbEvent(const std::string& EventName) {
  return KrnQueueQueryByCode("<Param>" + EventName + "</Param>", kDbEventRequest, 0);
}

// pending: XML request queue
bool KrnQueueQueryByCode(const std::string& QueryStr, std::int32_t xmlCode, std::int32_t mode) {
  std::lock_guard lock(QueuedKrnRequestsLock);
  QueuedKrnRequests.push_back({QueryStr, xmlCode, mode});
  return true;
}

// pending: device library binding and hardware start-up
bool KrnQueueUpdateVekraKeysReq(std::int32_t ObjId, std::int32_t Mode) {
  NotePendingCall("KrnQueueUpdateVekraKeysReq", {ObjId, Mode});
  return PendingAnswer("KrnQueueUpdateVekraKeysReq", 1).Value != 0;
}

std::vector<TQueuedKrnRequest> TakeQueuedKrnRequests() {
  std::lock_guard lock(QueuedKrnRequestsLock);
  return std::exchange(QueuedKrnRequests, {});
}

}  // namespace qardoa::krn
