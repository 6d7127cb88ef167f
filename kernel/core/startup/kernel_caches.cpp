#include "kernel/core/startup/kernel_caches.h"

#include <mutex>

#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/request_table.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/globals/command_menus.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/otv_snapshots.h"
#include "kernel/trackers/mpo_alarm_table.h"
#include "kernel/vehicles/map_objects.h"

namespace qardoa::krn {

namespace {

std::mutex CacheWatchLock;
TCacheStepWatch CacheWatch;

void Watch(std::string_view Name, bool Create) {
  std::lock_guard lock(CacheWatchLock);
  if (CacheWatch) CacheWatch(Name, Create);
}

// A cache whose subsystem has no creation of its own yet: each step is only watched.
void PendingCache(std::string_view Name, bool Create) { Watch(Name, Create); }

void CreateAll(const TCfg& S) {
  InitCmdMenus();
  Watch("command names", true);
  // pending: kernel globals log topics
  PendingCache("log topics", true);
  SetKrnDefaultTrackerPIN(S.DefaultTrackerPIN());
  InitKrnCache(S.CacheObjectsStartVol());
  Watch("objects", true);
  InitLocalReqTable();
  Watch("local requests", true);
  InitLocalAlarmsTable();
  Watch("local alarms", true);
  InitLocalMpoAlarmTable();
  Watch("local mobile-object alarms", true);
  InitLocalEventsTable();
  Watch("local events", true);
  InitKrnPersonsCache(S.CachePersonsStartVol());
  Watch("persons", true);
  InitKrnZoneXoKeyCache(S.CacheZoneXoKeysStartVol());
  Watch("zone keys", true);
  InitKrnPersonsKeysCache(S.CacheKeysStartVol());
  Watch("person keys", true);
  // pending: customer, key-holder and access-zone caches
  PendingCache("card alarm time zones", true);
  PendingCache("time zones", true);
  InitKrnCustsCache(S.CacheCustsStartVol());
  Watch("cards", true);
  PendingCache("card key holders", true);
  PendingCache("access time zones", true);
  // pending: vehicles, maps and miscellaneous database operations
  PendingCache("operator cars", true);
  InitKrnMapObjs();
  Watch("map regions", true);
  // pending: customer, key-holder and access-zone caches
  PendingCache("phones", true);
  // pending: tracker messages
  PendingCache("object parameters", true);
  CacheReactLogOn.store(S.DoLogCacheReact());
  CreateReactCaches();
  Watch("reactions", true);
  TkrnOtvSnapshots::Create();
  Watch("client snapshots", true);
}

void ReleaseAll() {
  FreeReactCaches();
  Watch("reactions", false);
  PendingCache("object parameters", false);
  PendingCache("phones", false);
  FreeKrnMapObjs();
  Watch("map regions", false);
  PendingCache("operator cars", false);
  PendingCache("access time zones", false);
  PendingCache("card key holders", false);
  DoneKrnCustsCache();
  Watch("cards", false);
  PendingCache("time zones", false);
  PendingCache("card alarm time zones", false);
  DisposeKrnPersonsKeysCache();
  Watch("person keys", false);
  DisposeKrnZoneXoKeyCache();
  Watch("zone keys", false);
  TkrnOtvSnapshots::Destroy();
  Watch("client snapshots", false);
  DisposeKrnPersonsCache();
  Watch("persons", false);
  FreeLocalEventsTable();
  Watch("local events", false);
  FreeLocalMpoAlarmTable();
  Watch("local mobile-object alarms", false);
  FreeLocalAlarmsTable();
  Watch("local alarms", false);
  FreeLocalReqTable();
  Watch("local requests", false);
  DoneKrnCache();
  Watch("objects", false);
  ClearCmdMenus();
  Watch("command names", false);
  PendingCache("log topics", false);
}

}  // namespace

void InitKrnCaches(bool Create, const TCfg& Settings) {
  if (Create) {
    CreateAll(Settings);
  } else {
    ReleaseAll();
  }
}

void SetCacheStepWatch(TCacheStepWatch NewWatch) {
  std::lock_guard lock(CacheWatchLock);
  CacheWatch = std::move(NewWatch);
}

}  // namespace qardoa::krn
