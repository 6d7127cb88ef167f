// The awaited-event list: command answers, arming supervision and trouble escalation that
// the kernel waits for, each with its code, device and card.
// pending: Device commands and awaited events
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qardoa::krn {

class TCockedEventHandler {
 public:
  virtual ~TCockedEventHandler() = default;

  // Drops the card's awaited events of the code; the number dropped.
  virtual std::int32_t DropCockedByAECODECustId2(std::int32_t CustId, std::int32_t aeCode,
                                                 std::int32_t DropMode);
  // Drops the awaited command events of a device whose direction failed; the number dropped.
  virtual std::int32_t DropCockedEventByBranchFailed2(std::int32_t OpId, std::int32_t Link,
                                                      std::int32_t CmdCode);
  // The name of the card's awaited event of the code; false when it has none.
  virtual bool GetCockedEventNameByCustIDAndAECode(std::int32_t CustId, std::int32_t aeCode,
                                                   std::string& Name);
};

// The list; null while the kernel starts, and callers then skip it.
extern std::atomic<TCockedEventHandler*> KrnCockedEvents;

}  // namespace qardoa::krn
