#include "kernel/dbops/alarm_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
bool xSmartUpdateAlarmWithStatusTecCode(TDM_44&, std::int32_t ObjId, std::int32_t custId,
                                        std::uint32_t AlarmId, std::int32_t GlassId,
                                        std::int32_t MsgId, std::int32_t StatusCode,
                                        std::int32_t ViewParam, const std::string& Caller) {
  NotePendingCall("xSmartUpdateAlarmWithStatusTecCode",
                  {ObjId, custId, AlarmId, GlassId, MsgId, StatusCode, ViewParam}, Caller);
  return true;
}

// pending: Database operations: alarms, reactions and customers
bool xRemoveAlarmByCust_id(TDM_44&, std::int32_t custId, bool Report, std::uint32_t PotMaskKept,
                           std::uint32_t TagMaskKept) {
  NotePendingCall("xRemoveAlarmByCust_id", {custId, Report, PotMaskKept, TagMaskKept});
  return true;
}

// pending: Database operations: alarms, reactions and customers
bool xDoUpdateAlarmAttrs(TDM_44&, std::int32_t custId, std::int32_t PotId,
                         std::int32_t NewAlarmAttrs, std::int32_t NewEvCode, std::uint32_t alarmId,
                         bool DoUpdateIfDiffer, bool DoSaveGZEvent) {
  NotePendingCall("xDoUpdateAlarmAttrs",
                  {custId, PotId, NewAlarmAttrs, NewEvCode, alarmId, DoUpdateIfDiffer, DoSaveGZEvent});
  return true;
}

// pending: Database operations: alarms, reactions and customers
bool xDropAlarm(TDM_44&, std::int32_t custId, std::int32_t ObjId, std::uint32_t AlarmId,
                std::int32_t PotId, bool Report, std::int32_t Tag, bool AddUntagged) {
  NotePendingCall("xDropAlarm", {custId, ObjId, AlarmId, PotId, Report, Tag, AddUntagged});
  return true;
}

}  // namespace qardoa::krn
