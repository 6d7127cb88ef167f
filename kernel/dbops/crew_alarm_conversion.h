// The one-time conversion of the older store of crew alarms (GZALARMS) into reaction
// alarms with their actions, built from the events the database holds for each card; the
// row 371899 of UPDATE_FLAGS marks it done. Also the small routines the reaction cache's
// loader shares with it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;

// The marker row's VERSION_NUM: no schema version of the update library uses it.
inline constexpr std::int32_t kConvAlarmGZMarker = 371899;

// One event read for the conversion.
struct TRecGzEvent {
  std::uint32_t id = 0;
  std::int32_t idCust = 0;
  std::int32_t IdObj = 0;
  TDateTime dt = 0;  // local time
  std::int32_t code = 0;
  std::string info;  // at most 64 characters
};
using TConvEventList = std::vector<TRecGzEvent>;

// -1, 0 or 1 by card; by card, then time.
int CompareConvEventByCust(const TRecGzEvent& A, const TRecGzEvent& B);
int CompareConvEventByCustAndTime(const TRecGzEvent& A, const TRecGzEvent& B);
// Appends one event (info cut to 64 characters); its index.
std::int32_t AddConvEvent(TConvEventList& List, std::uint32_t EventId, std::int32_t CustId, std::int32_t ObjId,
                          std::int32_t Code, const std::string& Info, TDateTime Dt);

// Whether the loader's list of (client id, alarm id) pairs, ordered by client id, holds
// the pair; the scan stops at the first greater client id.
bool IsReactAlarmLoaded(const std::vector<std::pair<std::int64_t, std::int64_t>>& List, std::int64_t ClientId,
                        std::int64_t AlarmId);

// The alarm-update reply handed to the reaction cache for alarms that exist with their
// event already: success, nothing done.
bool ReactStubOk(std::uint32_t& AlarmId, std::int32_t ReactId, std::int32_t CustId, std::int32_t DeviceId,
                 std::uint16_t Action, std::int32_t OperId, const std::string& Comment, std::uint32_t& EventId,
                 bool UpdAlarm, std::uint32_t AnId);

// Runs the conversion once; errors are logged, never raised. Nothing without the reaction
// cache.
void xImportAlarmGZ(TDM_44& DM);

}  // namespace qardoa::krn
