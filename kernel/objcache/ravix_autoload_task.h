// The task that gathers configuration changes of device servers and has each changed
// server loaded again once a burst of changes is over.
#pragma once

#include <cstdint>
#include <string_view>

namespace qardoa::krn {

class TRavixAutoloadTask {
 public:
  virtual ~TRavixAutoloadTask() = default;
  // A port link (category 9, type 1) queues the device server above the port; other links
  // are ignored. Accepted at any time.
  // pending: ravix autoload task
  virtual void PutLink(std::int32_t APortId, std::int32_t ACategory, std::int32_t AType, std::string_view AThrname,
                       std::string_view ASender);
};

}  // namespace qardoa::krn
