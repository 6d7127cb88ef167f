#include "kernel/dbops/mobile_unit_alarms.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
std::uint32_t xMPO_GetAlarmIdByIdObj(TDM_44&, std::int32_t ID_OBJ, std::int32_t GlassId) {
  NotePendingCall("xMPO_GetAlarmIdByIdObj", {ID_OBJ, GlassId});
  return static_cast<std::uint32_t>(PendingAnswer("xMPO_GetAlarmIdByIdObj").Value);
}

// pending: Database operations: alarms, reactions and customers
void xMPO_SmartUpdateAlarmWithStatusTecCode(TDM_44&, std::int32_t objid, std::uint32_t alarmId,
                                            std::int32_t GlassId, std::int32_t StatusCode,
                                            const std::string& PreviosFunction, bool findGlassId,
                                            const std::string& comment) {
  NotePendingCall("xMPO_SmartUpdateAlarmWithStatusTecCode",
                  {objid, alarmId, GlassId, StatusCode, findGlassId ? 1 : 0}, PreviosFunction + "|" + comment);
}

}  // namespace qardoa::krn
