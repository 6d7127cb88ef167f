// The alarm state of a mobile object.
#pragma once

namespace qardoa::krn {

class TDM_44;
struct TKrnObjNode;

// pending: vehicles, maps and miscellaneous database operations
// Drops the alarm state of the mobile object and tells the unit.
void xDropMpoAlarmState(TDM_44& DM, TKrnObjNode& Obj);

}  // namespace qardoa::krn
