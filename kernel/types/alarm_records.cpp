#include "kernel/types/alarm_records.h"

namespace qardoa::krn {

TKrnMpoAlarmRec MpoAlarmToWire(const TmpoAlarmRec& Alarm) {
  TKrnMpoAlarmRec wire;
  wire.id_obj = Alarm.objId;
  wire.Id_Glass = Alarm.Id_Glass;
  wire.ID_Alarm = static_cast<std::int32_t>(Alarm.id);
  if (Alarm.IsRemovalMarker()) {
    wire.Deleted = true;
    return wire;
  }
  wire.AlarmDate = Alarm.AlarmDate;
  wire.EventsDate = Alarm.AlarmDate;
  wire.AlarmFact = Alarm.AlarmFact;
  wire.AlarmStatus = Alarm.AlarmStatus;
  wire.operaction = Alarm.OperActionId;
  wire.OperAppLink = 0;
  wire.Deleted = false;
  wire.fINFO = Alarm.fINFO;
  return wire;
}

}  // namespace qardoa::krn
