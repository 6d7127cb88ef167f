// The data module's operations behind arming and disarming: state writes that keep an
// alarm and the rapid-response crew; the technician's service mark comes with the diary.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/emergency_handoff.h"
#include "kernel/dbops/maintenance_diary.h"

namespace qardoa::krn {

class TDM_44;
struct TKrnMsgHandlerRec;

// As xUpdateDeviceState, but an object in state 7 keeps its state unless ResetAlarm.
bool xUpdateDeviceStateKeepAlarm(TDM_44& DM, std::int32_t ObjId, std::int32_t State,
                                 std::int32_t StateEx, std::int32_t StateHw, bool ResetAlarm);
// The same rule for every child of the device that lies in the zone; with SkipRoundTheClock
// the round-the-clock loops are passed over.
bool xUpdateAllZoneDeviceStatesKeepAlarm(TDM_44& DM, std::int32_t ZoneId, std::int32_t DevId,
                                         std::int32_t State, std::int32_t StateEx,
                                         std::int32_t StateHw, bool ResetAlarm,
                                         bool SkipRoundTheClock);
// The keep-alarm write for every object the object cache lists in the zone.
void xUpdateAllDevicesStateByZoneIdKeepAlarm(TDM_44& DM, std::int32_t ZoneId, std::int32_t State,
                                             std::int32_t StateEx, std::int32_t StateHw, bool ResetAlarm);
// Raises alarms on the armed zones of the record's device.
void xSetAlarmOnArmedZones(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::int32_t Flags, std::int32_t Value);
// Refreshes the stale operative alarms of the extended state; 0.
std::int32_t xDoRefreshAlarms(TDM_44& DM, std::int32_t AlarmExtState, std::int32_t InactivityDuration);

}  // namespace qardoa::krn
