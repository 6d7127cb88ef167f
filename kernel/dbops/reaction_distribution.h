// The reaction change distribution: the change lists an action leaves behind become the
// crew messages of the mobile-object web client (16516, 24661, 16517), the notices to the
// security web clients and the change batch of the duty-officer workstations (16721); and
// a workstation's request for the whole reaction state (16720, 16723, 16722).
#pragma once

#include <cstdint>

#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

inline constexpr std::int16_t kReactMpoWebApp = 18;
inline constexpr const char* kGetGzChWebEnd = "<GETGZCHWEBEND/>";
inline constexpr const char* kGzDropCustEnd = "<GZDROPCUSTEND/>";

// infAlarm: the duty-officer update list, arrUpd: the web clients' change tree (either may
// be absent). ctrl.Sended gets the web clients reached. False when no client is
// connected, when there is no update list, or when a change record could not be written.
bool xSendInfoReactAlarm(TDM_44& DM, const TArrAlarmreactUpd* infAlarm, const TArrProgActionReact* arrUpd,
                         TWardexAlarmreactCtrl& ctrl);
bool xSendInfoReactAlarm(TDM_44& DM, const TArrAlarmreactUpd* infAlarm, const TArrProgActionReact* arrUpd);
// Sends the reaction state to one workstation; false when the snapshot could not be built.
bool xGetReactCacheMS(TDM_44& DM, std::uint64_t Link, std::uint8_t version);

}  // namespace qardoa::krn
