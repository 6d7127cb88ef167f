// The data module's time-zone and arm-state checks of customer cards.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;

// True when the time zone has intervals and Moment lies in none of them.
bool xCheckTimeZone(TDM_44& DM, std::int32_t TzId, bool Default, TDateTime Moment);
// 0 when the object's card is not armed, 1 when armed, 2 in a special case.
std::int32_t xCheckIsArmed(TDM_44& DM, std::int32_t ObjId, std::int32_t Options);

}  // namespace qardoa::krn
