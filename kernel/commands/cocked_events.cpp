#include "kernel/commands/cocked_events.h"

namespace qardoa::krn {

std::atomic<TCockedEventHandler*> KrnCockedEvents{nullptr};

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::DropCockedByAECODECustId2(std::int32_t, std::int32_t,
                                                            std::int32_t) {
  return 0;
}

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::DropCockedEventByBranchFailed2(std::int32_t, std::int32_t,
                                                                 std::int32_t) {
  return 0;
}

// pending: Device commands and awaited events
bool TCockedEventHandler::GetCockedEventNameByCustIDAndAECode(std::int32_t, std::int32_t,
                                                              std::string&) {
  return false;
}

}  // namespace qardoa::krn
