// The data module's alarm writes.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// Creates the alarm of the object and card in the pot, or updates the existing one with the
// status code and view parameter (bits 16 to 23 of which are the alarm's tag).
bool xSmartUpdateAlarmWithStatusTecCode(TDM_44& DM, std::int32_t ObjId, std::int32_t custId,
                                        std::uint32_t AlarmId, std::int32_t GlassId,
                                        std::int32_t MsgId, std::int32_t StatusCode,
                                        std::int32_t ViewParam, const std::string& Caller);
// Deletes the card's alarms but those of the pots and tags kept.
bool xRemoveAlarmByCust_id(TDM_44& DM, std::int32_t custId, bool Report, std::uint32_t PotMaskKept,
                           std::uint32_t TagMaskKept);
// Rewrites an open alarm's attributes and event code.
bool xDoUpdateAlarmAttrs(TDM_44& DM, std::int32_t custId, std::int32_t PotId,
                         std::int32_t NewAlarmAttrs, std::int32_t NewEvCode, std::uint32_t alarmId,
                         bool DoUpdateIfDiffer, bool DoSaveGZEvent);
// Drops the alarm (of the pot; -1: all pots) of the card and object.
bool xDropAlarm(TDM_44& DM, std::int32_t custId, std::int32_t ObjId, std::uint32_t AlarmId,
                std::int32_t PotId, bool Report, std::int32_t Tag, bool AddUntagged);

}  // namespace qardoa::krn
