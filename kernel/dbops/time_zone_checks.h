// Time questions about a card's time zone (its regime time, the periods in which the object
// is meant to be armed), and the reserve-time timetable ARMED_IN_OUTREZTIME.
//
// A moment is inside an interval when its time of day, cut to the minute, lies between the
// interval's start and one millisecond before its end (23:59 ends at 23:59:59.999).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TDM_44;

// True when Moment lies outside the zone's regime time on its date; false for no zone, the
// "always" zone or a day without intervals; the "never" zone answers ForNever.
bool xCheckTimeZone(TDM_44& DM, std::int32_t TzId, bool ForNever, TDateTime Moment);
// True when an arming at Moment is outside the regime time: not inside an interval and no
// interval (of that day or, across midnight, the next) starts within DeltaMinutes after it.
bool xCheckTimeZoneForArmNoTz(TDM_44& DM, std::int32_t TzId, std::int32_t DeltaMinutes, TDateTime Moment);
// Whether the schedule check's alarm is due: type 0 for a card left disarmed in regime time,
// type 1 for one left armed outside it, GenMinutes of grace after the violation began.
bool xCheckTimeZoneForGenAlarm(TDM_44& DM, TDateTime CustEventDt, TDateTime NowDt, std::int32_t TzId,
                               std::int32_t TypeEvent, std::int32_t GenMinutes);
// The next reserve-time action of the loop for the check kind (0, 1, 2) and when it is due;
// false (action 255, time 0) when none applies.
bool xCheckArmedInOutRezTime(TDM_44& DM, std::int32_t LoopId, std::uint8_t Kind, std::uint8_t& Action,
                             TDateTime& Dt);
// Hands the work code to the reserve-time engine.
void xSetFlagArmedInOutRezTime(TDM_44& DM, std::int32_t ObjId, std::int32_t CustId, std::int32_t TypeWork,
                               std::int32_t Flag, std::int32_t RemoveIfNoLoop);
// Re-plans the timetable's cards whose time zone is one of the changed ones.
void xCheckTzForArmedInOutRezTime(TDM_44& DM, const Tabc& TzIds, std::int32_t TypeWork);
// Fills the timetable from the database at kernel start; rows already due are recomputed.
void xFillArmedInOutRezTimeFromDB(TDM_44& DM);

}  // namespace qardoa::krn
