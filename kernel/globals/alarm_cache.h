// The kernel's in-memory view of open alarms, so that the alarm operations can tell
// without the database whether a card, an object or a pot has one:
//   - the alarm cache: the open alarms in insertion order, owned by the cache;
//   - the special list: alarms the database has created but the cache does not hold yet;
//     searches look there first, so an alarm is never missing between the two steps.
// Also the alarm pots' names and the controller list. Each list has its own mutex; the
// cache's is taken before the special list's, never the other way round.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/types/alarm_records.h"
#include "kernel/types/shared_records.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// An alarm the database made that the cache does not hold yet.
struct TAlNewNotInCache {
  std::int32_t id_cust = 0;
  std::int32_t id_Dev = 0;  // device or object
  std::int32_t id_Alarm = 0;
};
static_assert(sizeof(TAlNewNotInCache) == 12);

#pragma pack(pop)

// Traces every step into the named log "AlarmCacheFind"; off until the kernel settings
// turn it on.
extern std::atomic<bool> KrnLogAlarmCacheFind;

void AddAlarmIntoSpecList(std::int32_t AlarmId, std::int32_t CustId, std::int32_t DevId);
// Removes every entry of the alarm.
void DelAlarmFromSpecList(std::int32_t AlarmId);
// By card and device, by card alone (DevId below 1) or by device alone (CustId not
// above 0).
bool GetAlarmFromSpecList(std::int32_t CustId, std::int32_t DevId);

// The Ev_ID of the first cached alarm that matches, 0 when none.
std::uint32_t GetAlarmIdByIdCust(std::int32_t CustId);
std::uint32_t GetAlarmIdByIdCustIdGlass(std::int32_t CustId, std::int32_t PotId);
std::uint32_t GetAlarmIdByIdObjIdGlass(std::int32_t ObjId, std::int32_t PotId);
// Whether an alarm is known for the card, the object or the pot (-1 for an unknown id):
// the special list, then the cache by card, then by card and pot or object and pot.
bool AlarmCacheFind(std::int32_t CustId, std::int32_t ObjId, std::int32_t PotId);

// The cache takes the alarm, and the alarm leaves the special list.
void AddAlarmIntoList(std::unique_ptr<TKrnAlarmRec> Alarm);
// 0 when a cached alarm with that Ev_ID was removed, -1 when none was.
std::int32_t RemoveAlarmByAlarmID(std::int32_t AlarmId);
std::size_t AlarmCacheCount();
std::size_t AlarmSpecListCount();

// The alarm pots as loaded from the database.
void SetAlarmPots(std::vector<TAlarmPotInfoRec> Pots);
// A copy of the pots, in their order.
std::vector<TAlarmPotInfoRec> GetAlarmPots();
// The FullLabel of the first pot with that id, empty when none.
std::string GetAlarmPotName(std::int32_t PotId);

// The controller list the controller thread keeps: one entry per controller it serves.
void AddControllerListItem(const TKrnContrListRec& Item);
void RemoveControllerListItem(std::int32_t Id);
bool GetListItemById(std::int32_t Id, std::int32_t& Status, std::string& UserName);

// Empties the cache, the special list, the pots and the controller list at stop.
void FreeAlarmCaches();

}  // namespace qardoa::krn
