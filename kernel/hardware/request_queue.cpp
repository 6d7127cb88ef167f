#include "kernel/hardware/request_queue.h"

#include <mutex>
#include <utility>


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

std::vector<TQueuedKrnRequest> TakeQueuedKrnRequests() {
  std::lock_guard lock(QueuedKrnRequestsLock);
  return std::exchange(QueuedKrnRequests, {});
}

}  // namespace qardoa::krn
