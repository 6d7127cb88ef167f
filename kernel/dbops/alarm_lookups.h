// The data module's questions about active alarms, answered from the alarm table alone:
// which alarm a card or device has in a pot, its code and attributes, whether any alarm
// stands in a set of pots; and the removal of a card's alarms from several pots at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kernel/dbmodule/data_module.h"
#include "kernel/types/card_state_records.h"

namespace qardoa::krn {

// AVP bit of an alarm that is the first of its kind.
inline constexpr std::int32_t kAlarmViewNew = 0x4;

bool xIsExistingAlarmByCustId(TDM_44& DM, std::int32_t custId, std::uint32_t PotMask,
                              std::int32_t ExceptCases);
std::uint32_t xGetExistingAlarmByCustId(TDM_44& DM, std::int32_t custId, std::uint32_t PotMask,
                                        bool DoCheckTempLongAlarm, std::int32_t ExceptCases);
std::uint32_t xGetAlarmIdByCustID(TDM_44& DM, std::int32_t custId, std::int32_t GlassId);
std::uint32_t xGetAlarmIdByCustIDAndTag(TDM_44& DM, std::int32_t custId, std::int32_t GlassId,
                                        std::int32_t Tag, bool DoGetUntagged);
std::uint32_t xGetAlarmIdAndEvCodeByCustID(TDM_44& DM, std::int32_t custId, std::int32_t GlassId,
                                           std::int32_t& EvCode);
std::uint32_t xGetAlarmIdAndEvCodeByCustID2(TDM_44& DM, std::int32_t custId, std::int32_t GlassId,
                                            std::int32_t& EvCode, std::int32_t& AlarmAttrs);
bool xGetSpecAlarmByType(TDM_44& DM, std::int32_t CustId, std::int32_t GlassId,
                         std::int32_t AlarmType, std::uint32_t& AlarmId);
// Consumer sees a copy of every alarm of the pot, in id order.
void xGetAlarmsByGlassId(TDM_44& DM, std::int32_t GlassId,
                         const std::function<void(const TAlarmRec&)>& Consumer);
std::uint32_t xGetAlarmIdByOpID(TDM_44& DM, std::int32_t objid, std::int32_t GlassId);
std::uint32_t xGetAlarmIdByOpIDAndTag(TDM_44& DM, std::int32_t objid, std::int32_t GlassId,
                                      std::int32_t Tag, bool DoGetUntagged);
// The alarm's device, or -1.
std::int32_t xGetAlarmObjIdByAlarmId(TDM_44& DM, std::uint32_t alarmId);
bool xGetAlarmParamsByAlarmId(TDM_44& DM, std::uint32_t alarmId, std::int32_t& custId,
                              std::int32_t& PotId, std::int32_t& EvCode);
bool xGetAlarmParamsByAlarmId2(TDM_44& DM, std::uint32_t alarmId, std::int32_t& custId,
                               std::int32_t& PotId, std::int32_t& EvCode, std::int32_t& AlarmAttrs);
bool xGetAlarmRecByAlarmId(TDM_44& DM, std::uint32_t alarmId, TAlarmRec& AlarmRec);
// The device of the card's operative alarm (pot 2), else of its long-term alarm (pot 4).
bool xGetAlarmedShleif(TDM_44& DM, std::int32_t custId, std::int32_t& ShleifId,
                       const std::string& PreviosFunction);
// Sets kAlarmViewNew in AVP and answers true when no such alarm stands yet.
bool xCheckAlarmAsNewParam(TDM_44& DM, std::int32_t CustId, std::int32_t DevId, std::int32_t PotId,
                           std::int32_t& AVP, std::uint32_t SrcPotMask, bool CheckFlag);
// There are no keyboard alarms and single-alarm mode is off: always false.
bool xGetKbdAlarm(TDM_44& DM, std::int32_t objid, std::int32_t custId, std::uint32_t& alarmId);
bool xCheckSingleAlarmMode(TDM_44& DM, std::int32_t custId, std::int32_t& BaseDevId,
                           std::int32_t& BaseCustId);

// Removes the card's alarms of the pots in PotMask from the table, tells the workstations
// and queues their deletion; the number removed.
std::int32_t xRmAlaByCustIdFromFewPots(TDM_44& DM, std::int32_t custId, std::uint32_t PotMask,
                                       bool DoCheckTempLongAlarm, std::int32_t ExceptCases);

}  // namespace qardoa::krn
