#include "kernel/links/dispatch_alarm_status.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {
namespace {

// Enough for any test; a running kernel without the link keeps only the newest.
constexpr std::size_t kDispatchStatusKeep = 1024;

std::mutex DispatchStatusLock;
std::vector<TDispatchAlarmStatus> DispatchStatuses;

}  // namespace

// pending: Outside-system links
void SmpSendAlarmStatus(std::int32_t idDevice, std::uint32_t idAlarm, std::uint16_t action,
                        const std::string& comment, const std::function<std::string()>& ExecName) {
  TDispatchAlarmStatus status{idDevice, idAlarm, action, comment, ExecName ? ExecName() : std::string()};
  std::lock_guard lock(DispatchStatusLock);
  if (DispatchStatuses.size() >= kDispatchStatusKeep) DispatchStatuses.erase(DispatchStatuses.begin());
  DispatchStatuses.push_back(std::move(status));
}

std::vector<TDispatchAlarmStatus> TakeDispatchAlarmStatuses() {
  std::lock_guard lock(DispatchStatusLock);
  return std::exchange(DispatchStatuses, {});
}

}  // namespace qardoa::krn
