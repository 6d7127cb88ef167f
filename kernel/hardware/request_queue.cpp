#include "kernel/hardware/request_queue.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

constexpr std::int32_t kDbEventRequest = 21;

std::mutex QueuedKrnRequestsLock;
std::vector<TQueuedKrnRequest> QueuedKrnRequests;

}  // namespace

// pending: Device library binding and hardware start-up
bool KrnQueueDbEvent(const std::string& EventName) {
  std::lock_guard lock(QueuedKrnRequestsLock);
  QueuedKrnRequests.push_back({"<Param>" + EventName + "</Param>", kDbEventRequest});
  return true;
}

std::vector<TQueuedKrnRequest> TakeQueuedKrnRequests() {
  std::lock_guard lock(QueuedKrnRequestsLock);
  return std::exchange(QueuedKrnRequests, {});
}

}  // namespace qardoa::krn
