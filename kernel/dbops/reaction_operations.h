// The data module's reaction operations: the callbacks through which the reaction-alarm
// cache writes its rows, archives executors, logs the events of actions and raises or
// refreshes the kernel alarm; the start-up fill of the reaction caches; and the entry
// points through which the kernel applies reaction actions. Every action's changes go on
// to the reaction change distribution.
//
// The cache calls the callbacks under its own lock, so one action's inserts, archive and
// events run there, on the calling module's connection, each statement waiting at most the
// module's lock timeout. The callbacks never enter the reaction-alarm cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/types/shared_types.h"

namespace qardoa::krn {

// The callback set handed to the cache.
struct TReactCallbacks {
  TAlarmreactDBFunc_Add Add;
  TAlarmreactDBFunc_Action Action;
  TAlarmreactDBFunc_Archive Archive;
  TAlarmreactDBFunc_ActionSetEvId SetEvId;
  TAlarmreactEventFunc Event;
  TAlarmreactInfAlarmFunc InfAlarm;
  TAlarmreactAutoEndAlarmFunc AutoEnd;
};
// The module's live callbacks.
TReactCallbacks LiveReactCallbacks(TDM_44& DM);
// The start-up fill's set: nothing is written or logged; only the automatic end is live.
TReactCallbacks FillReactCallbacks();

// The write callbacks answer whether their statement ran.
bool AlarmreactDBFunc_Add(TDM_44& DM, std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idCust,
                          std::int32_t idDevice, TDateTime dtEvent, std::int32_t dtOffset);
bool AlarmreactDBFunc_Action(TDM_44& DM, std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idOper,
                             TDateTime dt, std::int32_t dtOffset, std::uint16_t code, const std::string& comment,
                             std::int32_t& idAction);
bool AlarmreactDBFunc_ActionSetEvId(TDM_44& DM, std::int32_t idAction, std::uint32_t idEvent);
// Stores idEvent as the event of the newest action row of the alarm.
bool AlarmreactDBFunc_ActionSetEvIdByAlarmId(TDM_44& DM, std::uint32_t AlarmId, std::uint32_t idEvent);
// True only when the executor's work left the tables ("1"); idRecord is the journal row.
bool AlarmreactDBFunc_Archive(TDM_44& DM, std::int32_t& idRecord, std::uint32_t idAlarm, std::int32_t idExec);
// The time (UTC) and device of an alarm; false when neither table holds it (objid may then
// be the card's device).
bool xReactGetInfoAlarm(TDM_44& DM, bool isMPO, std::uint32_t alarmId, TDateTime& dtAlarm, std::int32_t& objid,
                        std::int32_t custId);
// Logs the event of an action and raises or refreshes the kernel alarm; true when the
// alarm was written.
bool xReactSmartUpdateAlarm(TDM_44& DM, std::uint32_t& alarmId, std::int32_t reactId, std::int32_t custId,
                            std::int32_t deviceId, std::uint16_t action, std::int32_t operId,
                            const std::string& comment, std::uint32_t& eventId, bool updAlarm, std::uint32_t anId);
// Schedules the automatic completion of a closed executor 10 minutes after dt.
void xReactAutoEndAlarm(std::uint32_t idAlarm, std::int32_t idExec, std::uint16_t typeAction, TDateTime dt);
// The user's record from the rights model; all zero when unknown.
void AlarmreactGetInfoUserFunc(TQardoUserInfoWithId& rec, std::int32_t idUser);

// Applies one action and sends its changes; ctrl gets the web clients reached.
bool SetActionReact(TDM_44& DM, std::uint16_t action, std::uint32_t alarmId, std::int32_t execId,
                    std::int32_t custId, std::int32_t devId, std::int32_t idOper, std::uint32_t idEvent,
                    const std::string& comment, TReactOrigin mode, TWardexAlarmreactCtrl& ctrl);
bool SetActionReact(TDM_44& DM, std::uint16_t action, std::uint32_t alarmId, std::int32_t execId,
                    std::int32_t custId, std::int32_t devId, std::int32_t idOper, std::uint32_t idEvent,
                    const std::string& comment, TReactOrigin mode);
// Applies one action, collecting the changes in the caller's lists; sends nothing.
bool SetActionReact(TDM_44& DM, TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                    std::uint16_t action, std::uint32_t alarmId, std::int32_t execId, std::int32_t custId,
                    std::int32_t devId, std::int32_t idOper, std::uint32_t& idEvent, const std::string& comment,
                    TReactOrigin mode);
// Each (alarm, executor, type) pair gets the first code, crews the second when there are
// two; the result is that of the last pair.
bool MassSetActionReact(TDM_44& DM, const std::vector<std::uint16_t>& actions, const T3I64A& list,
                        std::int32_t idOper, const std::string& comment);
// Ends every reaction on a card or mobile object as the kernel's own decision: crews get
// 2017, organisations 1012.
bool xReactDropAlarm(TDM_44& DM, std::int32_t custId, std::int32_t objid, std::int32_t newState,
                     std::int32_t byGZ, std::int32_t byReact);
// The same for the reactions that are or refer to AlarmId.
bool xReactDropAlarm(TDM_44& DM, std::uint32_t AlarmId, std::int32_t newState, std::int32_t byGZ,
                     std::int32_t byReact);
// The kernel alarm behind a reaction: its attributes and pot, from AlarmId when it stands,
// else from the newest live alarm among the reaction's events.
bool xCheckReactAlarm(TDM_44& DM, std::uint32_t AlarmId, std::int32_t CustId, std::int32_t DevId,
                      std::int32_t GZ_Id, std::uint32_t& InitAlarmId, std::int32_t& AAlarmAttrs,
                      std::int32_t& APotId);

}  // namespace qardoa::krn
