// The data module's alarm operations: raising an alarm under the pot rules, the tagged
// alarm of a 16-bit parameter, attribute changes and removal, one by one or by group.
// Each changes the alarm table first, then tells the workstations, then queues its SQL.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/alarms/alarm_table.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// Control bits of the raising attribute word; never stored.
inline constexpr std::int32_t AlarmViewDropFailure = 0x100;
inline constexpr std::int32_t AlarmViewUpdateOnly = 0x200;
inline constexpr std::int32_t kAlarmFactOutOfSchedule = 0x2000;
inline constexpr std::int32_t kAlarmFactFire = 0x4000;

void xSmartUpdateAlarmWithStatusTecCode(TDM_44& DM, std::int32_t objid, std::int32_t custId,
                                        std::uint32_t alarmId, std::int32_t GlassId,
                                        std::int32_t MsgId, std::int32_t StatusCode,
                                        std::int32_t ViewParam,
                                        const std::string& PreviosFunction);
// Lets its failures reach the caller.
void xUpdateTaggedAlarmByParam16(TDM_44& DM, std::int32_t objid, std::int32_t custId,
                                 std::uint32_t alarmId, std::int32_t GlassId, std::int32_t MsgId,
                                 std::int32_t StatusCode, std::int32_t ViewParam,
                                 std::uint16_t TagParam, const std::string& PreviosFunction);
void xRemoveAlarm(TDM_44& DM, bool willadd, std::uint32_t alarmId, bool DoReport,
                  std::uint32_t ExceptMask, std::uint32_t TagExceptMask, bool DoUseDelayedDrop);
void xRemoveAlarm(TDM_44& DM, std::uint32_t alarmId, bool DoReport, std::uint32_t ExceptMask,
                  std::uint32_t TagExceptMask, bool DoUseDelayedDrop);
void xDropAlarm(TDM_44& DM, std::int32_t custId, std::int32_t ObjectId, std::uint32_t alarmId,
                std::int32_t PotId, bool DoReport, std::int32_t Tag, bool DoAddUntagged);
bool xDoUpdateAlarmAttrs(TDM_44& DM, std::int32_t custId, std::int32_t PotId,
                         std::int32_t NewAlarmAttrs, std::int32_t NewEvCode,
                         std::uint32_t alarmId, bool DoUpdateIfDiffer, bool DoSaveGZEvent);
// An operator moves the card's alarm between pots: logs the event and raises the new alarm
// in NewPot in place of the old one.
void xChangeAlaPotAndStatusByCustId(TDM_44& DM, std::int32_t custId, std::int32_t OldPot,
                                    std::int32_t NewPot, std::int32_t NewStatus,
                                    std::int32_t operId, std::uint32_t AlarmId,
                                    const std::string& HostName, std::int32_t Mode);
// Refreshes the card's operative and failure alarms from a device message.
void xSmartUpdateAlarmInGlasses(TDM_44& DM, TKrnMsgHandlerRec& MHR);

// Group removals; each alarm goes through xRemoveAlarm.
void xRemoveAlarmByCust_id(TDM_44& DM, std::int32_t Cust_Id, bool DoReport,
                           std::uint32_t ExceptMask, std::uint32_t TagExceptMask);
void xRemoveAlarmByCust_id_NotAlarms(TDM_44& DM, std::int32_t Cust_Id, bool DoReport);
void xRmAlaByCustIdFromSpecPot(TDM_44& DM, std::int32_t custId, std::int32_t PotId,
                               bool DoReport);
void xRmAlaByObjIdFromSpecPot(TDM_44& DM, std::int32_t objid, std::int32_t PotId, bool DoReport);
void xRmTaggedAlaByObjIdFromSpecPot(TDM_44& DM, std::int32_t objid, std::int32_t PotId,
                                    std::int32_t Tag, bool DoReport, bool DoDropUntagged);
void xDropTaggedAlarmByParam(TDM_44& DM, std::int32_t custId, std::int32_t ObjectId,
                             std::int32_t PotId, std::uint16_t Param);
// Removes alarmId; when it has exactly one twin of the same card, pot and device and that
// device is a radio panel reporting hardware state 2, the twin goes too and the device and
// its card return to state 2. Lets its failures reach the caller.
void xDropSpecAlarm(TDM_44& DM, std::int32_t custId, std::int32_t ObjectId, std::uint32_t alarmId);

}  // namespace qardoa::krn
