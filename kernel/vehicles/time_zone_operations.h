// The data module's time-zone question and the disarm-request log of the miscellaneous
// database operations.
#pragma once

#include <cstdint>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;
struct TKrnMsgHandlerRec;

// True when Moment lies in the time zone.
bool xInTimeZone(TDM_44& DM, std::int32_t TzId, std::int32_t Flag, TDateTime Moment);
// Logs a disarm-request event of the record.
void WriteLogEventDisarmRequest(TDM_44& DM, const TKrnMsgHandlerRec& MHR);

}  // namespace qardoa::krn
