// The alarm status reports to the emergency-dispatch link.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qardoa::krn {

// Reports the status of an alarm to the emergency-dispatch link when the device is a
// dispatch device; ExecName gives the executor's name when the report needs it.
// pending: Outside-system links
void SmpSendAlarmStatus(std::int32_t idDevice, std::uint32_t idAlarm, std::uint16_t action,
                        const std::string& comment, const std::function<std::string()>& ExecName);

// The reports made, kept until the dispatch link exists.
struct TDispatchAlarmStatus {
  std::int32_t idDevice = 0;
  std::uint32_t idAlarm = 0;
  std::uint16_t action = 0;
  std::string comment;
  std::string execName;
};
std::vector<TDispatchAlarmStatus> TakeDispatchAlarmStatuses();

}  // namespace qardoa::krn
