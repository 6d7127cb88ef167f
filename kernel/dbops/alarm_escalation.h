// The data module's automatic alarm changes: troubled cards after a poll become alarms,
// unfulfilled arm requests become no-arming alarms, stale operative alarms of cards back to
// normal are cleared, a late test message clears or downgrades its alarm, and a cleared SIM
// error removes its alarm.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;
struct TKrnMsgHandlerRec;

// A failed direction (ActionMode without 0x08) or one device (with 0x08) puts the armed
// objects behind it into alarm; the number of alarms raised, -1 when the single-device form
// found nothing armed. Mode 0x01: two or more loops of other cards set the card back to
// armed; 0x02: devices of subtypes 700..722 are handled too.
std::int32_t xSetAlarmOnArmedZones(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::int32_t Mode,
                                   std::int32_t ActionMode);
// The troubled card (AllDirection: every card of the nearest panel above it) becomes an
// alarm of event 512 in pot 2.
void xSetAlarmOnTroubleCusts(TDM_44& DM, std::int32_t CustIdInDirection, bool AllDirection,
                             const std::string& ADDINFO, bool SendGSMNotify);
// Arm requests of pot 6 older than InactivityDuration seconds: a card still disarmed gets
// event 607 and a pot-2 alarm, an armed one loses its request.
void xDoCheckArmReqPot(TDM_44& DM, std::int32_t InactivityDuration, bool DoSetAlarmIfNotArmed);
// Operative alarms older than InactivityDuration seconds whose card has AlarmExtState are
// removed and their cards set back; 0.
std::int32_t xDoRefreshAlarms(TDM_44& DM, std::int32_t AlarmExtState, std::int32_t InactivityDuration);
// A message after a missed test: the alarm it raised is downgraded or removed.
void xUpdateAlarmNoTestMsg(TDM_44& DM, TKrnMsgHandlerRec& MHR);
// Clears the device's SIM error bits, drops its SIM alarm and sets its card back.
void ClearSIMError(TDM_44& DM, std::int32_t ObjectId);

}  // namespace qardoa::krn
