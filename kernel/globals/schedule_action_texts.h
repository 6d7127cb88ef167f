// Texts of schedules, timed-task threads and deferred actions, the readable form of a
// schedule mask, and the end of a time-zone period.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// By the low byte; empty for a kind without text.
std::string ScheduleTypeName(std::int32_t Kind);
// 7 and 8; empty for any other.
std::string ScheduleRunSuffix(std::int32_t Kind);
std::string TaskThreadModeName(std::int32_t Mode);
// Empty for 0, "Неизвестный тип действия (<code>)" above 4.
std::string ActionTypeName(std::int32_t Code);
std::string ActionResultName(std::int32_t Code);
// By the low byte; empty for a state without text.
std::string ActionStateName(std::int32_t Code);

// "Date: everyday Time: from 10:00 to 12:00" as "В будние дни с 10:00 до 12:00"; empty
// when no word of the mask was recognised.
std::string parseRequsetMaskDateTime(std::string_view Mask);

// One millisecond before Hour:Minute (23:59 gives 23:59:59.999); 0, logged, for a time
// that does not exist.
TDateTime getEndPeriodTZ(std::int32_t Hour, std::int32_t Minute);

}  // namespace qardoa::krn
