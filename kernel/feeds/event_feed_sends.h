// The event history a client link is fed: the events it has not received yet.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// pending: database operations: client feeds
// Sends Link the events after DM.fLastEventId, or the last Count when that is 0; records
// the call until the feed exists.
bool xSendAllAnotherEvent32(TDM_44& DM, std::uint64_t Link, std::int16_t AppType, std::uint32_t Count,
                            bool Flag);

struct TEventFeedCall {
  std::uint64_t Link = 0;
  std::int16_t AppType = 0;
  std::uint32_t Count = 0;
  bool Flag = false;
};
std::vector<TEventFeedCall> TakeEventFeedCalls();

}  // namespace qardoa::krn
