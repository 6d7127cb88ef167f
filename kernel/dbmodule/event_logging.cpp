#include <atomic>
#include <mutex>
#include <utility>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {
namespace {

std::mutex PendingEventsLock;
std::vector<TPendingLoggedEvent> PendingEvents;
std::atomic<std::uint32_t> PendingEventId{0x70000000};

}  // namespace

std::uint32_t TDM_44::xLogEvent(std::int32_t Obj_Id, std::int32_t USER_ID, std::int32_t code,
                                std::int32_t, std::uint32_t Ev_Class, std::int32_t custId,
                                std::int32_t, const std::string& ADDINFO) {
  const std::lock_guard lock(PendingEventsLock);
  PendingEvents.push_back({Obj_Id, USER_ID, code, custId, Ev_Class, ADDINFO});
  return ++PendingEventId;
}

std::vector<TPendingLoggedEvent> TakePendingLoggedEvents() {
  const std::lock_guard lock(PendingEventsLock);
  return std::exchange(PendingEvents, {});
}

}  // namespace qardoa::krn
