#include "kernel/dbops/rez_time_engine.h"

#include <algorithm>
#include <cmath>

#include "kernel/dbops/holder_lookups.h"
#include "kernel/dbops/time_intervals.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/schedule_action_texts.h"

namespace qardoa::krn {

// pending: Database operations: the reserve-time engine
void xSetFlagArmedInOutRezTimeEx(TDM_44&, std::int32_t ObjId, std::int32_t CustId, std::int32_t TypeWork,
                                 std::int32_t Flag, bool RemoveIfNoLoop, std::vector<std::string>* SQL) {
  NotePendingCall("xSetFlagArmedInOutRezTimeEx", {ObjId, CustId, TypeWork, Flag, RemoveIfNoLoop ? 1 : 0},
                  SQL != nullptr ? "SQL" : "");
}

bool IsArmedState(std::int32_t State, std::int32_t StateEx, std::int32_t Flags) noexcept {
  if ((Flags & 1) != 0) return State == 2 || StateEx == 72 || StateEx == 93;
  return State == 2 || State == 7;
}

std::vector<TGuardPeriod> GetGuardPeriods(TDM_44& DM, std::int32_t TzId, TDateTime Day) {
  std::vector<TGuardPeriod> periods;
  TTimeIntervalList list;
  if (!xGetTimeIntervalList(DM, Day, TzId, list)) return periods;
  for (const TTimeInterval& i : list) {
    if (!xIsOurInterval(DM, Day, i)) continue;
    periods.push_back({EncodeTime(i.i_StartHour, i.i_StartMinute, 0, 0), getEndPeriodTZ(i.i_EndHour, i.i_EndMinute)});
  }
  std::stable_sort(periods.begin(), periods.end(),
                   [](const TGuardPeriod& A, const TGuardPeriod& B) { return A.End < B.End; });
  // Touching periods (08:00-12:00 and 12:00-18:00) are one period.
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t k = 1; k < periods.size(); ++k) {
      if (std::llabs(MilliSecondsBetween(periods[k - 1].End, periods[k].Start)) > 1000) continue;
      periods[k - 1].End = periods[k].End;
      periods.erase(periods.begin() + static_cast<std::ptrdiff_t>(k));
      joined = true;
      break;
    }
  }
  return periods;
}

bool NextDayStartsGuarded(TDM_44& DM, std::int32_t TzId, TDateTime Day) {
  const std::vector<TGuardPeriod> next = GetGuardPeriods(DM, TzId, DateOf(Day) + 1);
  return !next.empty() && next.front().Start == 0;
}

}  // namespace qardoa::krn
