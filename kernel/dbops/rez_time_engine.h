// The reserve-time engine and the guard-period rule it shares with the reserve-time check.
// pending: Database operations: the reserve-time engine — xSetFlagArmedInOutRezTimeEx notes
// its calls; IsArmedState and the guard periods already have their bodies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;

// Finds the loop of the card or object, carries out the work code, moves or deletes the
// loop's timetable row (in the cache and the database); with RemoveIfNoLoop the row goes
// even when no loop is found. Statements go to SQL when given.
void xSetFlagArmedInOutRezTimeEx(TDM_44& DM, std::int32_t ObjId, std::int32_t CustId, std::int32_t TypeWork,
                                 std::int32_t Flag, bool RemoveIfNoLoop, std::vector<std::string>* SQL);

// With bit 0 of Flags (loop nodes): armed in state 2 or extended state 72 or 93; without it
// (card states): armed in state 2 or 7.
bool IsArmedState(std::int32_t State, std::int32_t StateEx, std::int32_t Flags) noexcept;

// One regime period of a day, as times of day.
struct TGuardPeriod {
  TDateTime Start = 0;
  TDateTime End = 0;
};

// The regime periods of the time zone on Day's date: one per interval that applies on the
// date, sorted by end, neighbours whose start lies within 1000 ms of the previous end
// joined into one.
std::vector<TGuardPeriod> GetGuardPeriods(TDM_44& DM, std::int32_t TzId, TDateTime Day);
// Whether the day after Day's date begins guarded: its first period starts at 0:00.
bool NextDayStartsGuarded(TDM_44& DM, std::int32_t TzId, TDateTime Day);

}  // namespace qardoa::krn
