// The guard-schedule intervals of a time zone on a date, and where a card sits (device,
// number, access zone, zone number); both answer from the caches.
#pragma once

#include <cstdint>

#include "framework/base/date_time.h"
#include "kernel/custcache/tz_cache.h"

namespace qardoa::krn {

class TDM_44;

// The intervals of the zone that apply on YourDate's date, an interval running to midnight
// put before the one continuing it the next day; false for none or without the time-zone
// cache.
bool xGetTimeIntervalList(TDM_44& DM, TDateTime YourDate, std::int32_t IdTimeZone, TTimeIntervalList& List);
// The card's device id, with its number, access zone and zone number; -1, the out values
// untouched, for a card the cache does not hold or whose number is 0 or below.
std::int32_t xGetOPidCardNumZoneIdByCardIdFromDB(TDM_44& DM, std::int32_t CardId, std::int32_t& CardNum,
                                                 std::int32_t& ZoneId, std::int32_t& CardZoneNum);

}  // namespace qardoa::krn
