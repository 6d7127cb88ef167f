// Recording of one reaction action (a crew called or arriving, a report, a decision, a
// cancelled call) in the reaction cache and through it in the database: the action is
// routed by its code to the cache operation that records it, an arrival always gets a
// call first, and a called crew's car gets its assignment event.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/alarms/reaction_alarm_cache.h"

namespace qardoa::krn {

class TDM_44;

// The module's routines the reaction cache calls back: the alarm-row writer, the action
// writer, the archive-journal hook, the alarm-update hook (xReactSmartUpdateAlarm), the
// alarm information (xReactGetInfoAlarm), the updater of an action's EVENTID and the
// automatic end (xReactAutoEndAlarm).
struct TReactDbRoutines {
  TAlarmreactDBFunc_Add AddAlarm;
  TAlarmreactDBFunc_Action AddAction;
  TAlarmreactDBFunc_Archive Archive;
  TAlarmreactEventFunc SmartUpdateAlarm;
  TAlarmreactInfAlarmFunc GetInfoAlarm;
  TAlarmreactDBFunc_ActionSetEvId SetActionEventId;
  TAlarmreactAutoEndAlarmFunc AutoEndAlarm;
};

// pending: Database operations: alarms, reactions and customers (reaction writers)
TReactDbRoutines ReactDbRoutines(TDM_44& DM);
// The local zone's offset from UTC now, in whole minutes (truncated), as the reaction
// tables keep it beside their UTC times.
std::int32_t ReactTimeOffsetMinutes();

// Records action Action on the reaction cache; the result of the cache operation that ran
// (false when none ran). Alarm 0 means none; card, device and operator -1 mean none (the
// kernel itself for the operator). The cache appends the changes for clients to arrUpd
// and arrInfoAlarm.
bool xSetActionReact(TDM_44& DM, TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm, std::uint16_t Action,
                     std::uint32_t AlarmId, std::int32_t ExecId, std::int32_t CustId, std::int32_t DeviceId,
                     std::int32_t OperId, std::uint32_t& EventId, const std::string& Comment, std::uint8_t Mode);

}  // namespace qardoa::krn
