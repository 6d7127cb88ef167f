// The alarms of mobile units, kept apart from those of the cards.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// The unit's alarm in the pot, 0 when none.
// pending: Database operations: alarms, reactions and customers
std::uint32_t xMPO_GetAlarmIdByIdObj(TDM_44& DM, std::int32_t ID_OBJ, std::int32_t GlassId);
// Raises or renews the unit's alarm in the pot with the status.
// pending: Database operations: alarms, reactions and customers
void xMPO_SmartUpdateAlarmWithStatusTecCode(TDM_44& DM, std::int32_t objid, std::uint32_t alarmId,
                                            std::int32_t GlassId, std::int32_t StatusCode,
                                            const std::string& PreviosFunction, bool findGlassId,
                                            const std::string& comment);

}  // namespace qardoa::krn
