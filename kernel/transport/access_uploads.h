// Access-control panels keep their own copies of keys, levels, time zones and holidays.
// The key auto-load search finds the panels a changed zone, key, reader, access zone or
// access level concerns and starts their key check; key-upload lists carry add and delete
// events to the panels; and the change kinds of time-zone intervals (8), holidays (23) and
// access-zone pass events (47).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

class TDM_44;
struct TChangeMsg;

// A selector of 0 or less is not given. Lines go to the topic log "keysautoload".
void SearchKeysAutoloadDevices(TDM_44* DM, std::int32_t ZoneId, std::int32_t XOid, std::int32_t KeyId,
                               std::int32_t KeyId2, std::int32_t IdReader, std::int32_t IdAccLevel,
                               std::int32_t AIdAccZone);
// The same for the person-saving routines of the data module.
void StartKeysAutoload(TDM_44* DM, std::int32_t ZoneId, std::int32_t XOid, std::int32_t KeyId, std::int32_t KeyId2,
                       std::int32_t IdReader, std::int32_t IdAccLevel, std::int32_t AIdAccZone);

// Appends one event; none for a level below 1.
void AddKeysUploaderEvent(std::vector<TKrnKeysUploaderEvent>& List, std::int64_t XoKey, std::int32_t id_level,
                          std::int32_t Id_Dev, std::int32_t PassType, TKrnKeysUploaderCommand Command,
                          TDateTime ValidityStartDT, TDateTime ValidityEndDT);

// Fills the interval fields whose elements the item holds.
void loadTZUpdFromXML(TKrnTzRec& Tz, const std::string& Item);

void ApplyTimeZoneChange(TChangeMsg& M);
void ApplyHolidayChange(TChangeMsg& M);
void ApplyZonePassEvent(TChangeMsg& M);

}  // namespace qardoa::krn
