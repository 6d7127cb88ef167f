// The kernel's request queue: requests handed to the request thread from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// Queues a database event by name as request 21 ("<Param>" + name + "</Param>").
bool KrnQueueDbEvent(const std::string& EventName);

// pending: Device library binding and hardware start-up
// One queued request, kept until the request thread exists.
struct TQueuedKrnRequest {
  std::string Text;
  std::int32_t Code = 0;
};
std::vector<TQueuedKrnRequest> TakeQueuedKrnRequests();

}  // namespace qardoa::krn
