// The kernel's request queue: requests handed to the request thread from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// Queues a database event by name as request 21 ("<Param>" + name + "</Param>").
bool KrnQueueDbEvent(const std::string& EventName);

// Queues a request body with its request code for the request thread; false when it was
// not queued.
bool KrnQueueQueryByCode(const std::string& QueryStr, std::int32_t xmlCode, std::int32_t mode);

// Queues the upload of the keys to a controller (Mode 1: all keys).
// pending: device library binding and hardware start-up
bool KrnQueueUpdateVekraKeysReq(std::int32_t ObjId, std::int32_t Mode);

// pending: XML request queue
// One queued request, kept until the request thread exists.
struct TQueuedKrnRequest {
  std::string Text;
  std::int32_t Code = 0;
  std::int32_t Mode = 0;
};
std::vector<TQueuedKrnRequest> TakeQueuedKrnRequests();

}  // namespace qardoa::krn
