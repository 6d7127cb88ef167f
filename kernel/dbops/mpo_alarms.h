// The data module's mobile-object alarms: kept in the mobile-object alarm table and in
// MPO_ALARMS, at most one per pot and object. Each write changes the table first, hands
// the record to the mobile-object alarm thread, then queues its statement.
//
// Wire record (110 bytes, little-endian), a message carries a plain sequence of them:
//   0 i32 id_obj, 4 f64 AlarmDate (local), 12 i32 AlarmFact, 16 i32 AlarmStatus,
//   20 i32 ID_Alarm, 24 i32 Id_Glass, 28 i32 operaction, 32 u32 OperAppLink (0),
//   36 f64 EventsDate (= AlarmDate), 44 u8 Deleted (0), 45 INFO (length byte + 64 bytes
//   of the kernel's code page, zero past the length).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/alarm_records.h"

namespace qardoa::krn {

inline constexpr std::size_t kMpoAlarmWireSize = 110;
using TMpoAlarmWireBytes = std::array<std::uint8_t, kMpoAlarmWireSize>;
TMpoAlarmWireBytes MpoAlarmWireBytes(const TmpoAlarmRec& Alarm);

// The first alarm of the object in the pot, 0 when none.
std::uint32_t xMPO_GetAlarmIdByIdObj(TDM_44& DM, std::int32_t ID_OBJ, std::int32_t GlassId);
// Raises the object's alarm in the pot in place of the others there; a repeated raise with
// the same id changes nothing. findGlassId takes the pot of the object's first alarm.
void xMPO_SmartUpdateAlarmWithStatusTecCode(TDM_44& DM, std::int32_t objid, std::uint32_t alarmId,
                                            std::int32_t GlassId, std::int32_t StatusCode,
                                            const std::string& PreviosFunction, bool findGlassId,
                                            const std::string& comment);
// True when the alarm was in the table; its row is deleted in every case.
bool xMPO_RemoveAlarm(TDM_44& DM, std::uint32_t alarmId, bool DoReport);
// True when at least one of the object's alarms of the pot was removed.
bool xMPO_RemoveAlarmByIdObj(TDM_44& DM, std::int32_t ID_OBJ, std::int32_t GlassId);
// The alarms of pots 1, 2 and 4: appended to tms with ToMemory, else sent to Link (1623).
bool xMPO_SendAllAlarms(TDM_44& DM, std::uint64_t Link, TKrnMemoryStream& tms, bool ToMemory);

}  // namespace qardoa::krn
