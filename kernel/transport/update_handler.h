// The data-change applier: the thread that applies configuration changes to the caches
// and tells the clients.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qardoa::krn {

// pending: Client transport and change propagation
class TKrnUpdateHandler {
 public:
  virtual ~TKrnUpdateHandler() = default;
  // Queues one data change; false when it was not queued.
  virtual bool PushMSG(std::int32_t ObjCode, std::int32_t ActCode, const std::string& Text,
                       std::int32_t Link, std::int32_t Mode);
};

// The kernel's applier; null while it does not run.
extern std::atomic<TKrnUpdateHandler*> KrnUpdateHandler;

}  // namespace qardoa::krn
