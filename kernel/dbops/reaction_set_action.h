// Recording of one reaction action: the routing of an action code to the reaction-alarm
// cache's operations with the module's live callbacks, and the one-time conversion of old
// crew alarms run after the reaction fill.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/alarms/reaction_alarm_cache.h"

namespace qardoa::krn {

class TDM_44;

// pending: Database operations: alarms, reactions and customers (recording of reaction actions)
// 780 and 1000 call the executor to the alarm; 783 first calls the crew when it is on no
// alarm of the card; 751, 752, 754 to 757 and 1007 go to every alarm of the card; the rest
// to the one alarm. The changes are collected in the two lists.
bool xSetActionReact(TDM_44& DM, TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                     std::uint16_t action, std::uint32_t alarmId, std::int32_t execId, std::int32_t custId,
                     std::int32_t devId, std::int32_t idOper, std::uint32_t& idEvent, const std::string& comment,
                     TReactOrigin mode);
// pending: Database operations: alarms, reactions and customers (recording of reaction actions)
void xImportAlarmGZ(TDM_44& DM);

}  // namespace qardoa::krn
