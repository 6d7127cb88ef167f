// The data module's operations behind arming and disarming: state writes that keep an
// alarm, the key and access checks of arm and disarm requests, the
// key holder lookups, the technician's service mark and the rapid-response crew.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/emergency_handoff.h"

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
// Whether the presented key may act in the record's zone; fills Cust_CurrentXoId. Duress:
// the key is a duress key.
bool xIsZoneAccessGranted2(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::string& AccessData,
                           bool& Duress, std::int32_t Flag);
// Whether the key belongs to the technician named by the card of the device or a device
// above it; XoId is the technician, TechCard the card where the climb stopped.
bool xCheckPinCodeByTechnicsKey(TDM_44& DM, std::int32_t DevId, std::int64_t PinCode,
                                std::int32_t& XoId, std::int32_t& TechCard);
// Action 1 adds a service mark of the key holder on the card; 2 and 3 edit and delete one.
bool xMarkActions(TDM_44& DM, std::int32_t Action, std::int32_t MarkId, std::int32_t CardId,
                  std::int32_t XoId, const std::string& Text, TDateTime Moment);
// Whether the key belongs to one of the card's key holders (XoId, -1 otherwise).
bool xCheckZoneXOKey(TDM_44& DM, std::int32_t CustId, std::int32_t ZoneId, std::int64_t PinCode,
                     std::int32_t& XoId);
// The first key holder bound to the key code (-1 when none); true when found.
bool xGetFirstXObyPIN(TDM_44& DM, std::int64_t PinCode, std::int32_t& XoId);
// The key holder id of a card by its number.
std::int32_t xGetXo_IdByCustIdAndXo_Num(TDM_44& DM, std::int32_t CustId, std::int32_t XoNum);
// True when Moment lies outside the time zone widened by DeltaMinutes.
bool xCheckTimeZoneForArmNoTz(TDM_44& DM, std::int32_t TzId, std::int32_t DeltaMinutes,
                              TDateTime Moment);

// Raises alarms on the armed zones of the record's device.
void xSetAlarmOnArmedZones(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::int32_t Flags, std::int32_t Value);

}  // namespace qardoa::krn
