// The alarm, request and range tables of a workstation, the state of the automatic
// arm-state checks, and its commands: by card (XML), alarm drop, card command, device
// command, re-initialisation of the equipment and the reload of the persons and keys.
#pragma once

#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

void ServeGetRangesList(TRequestContext& Ctx);
void ServeGetAllAlarmPots(TRequestContext& Ctx);
void ServeGetAllAlarms(TRequestContext& Ctx);
void ServeGetAllMpoAlarms(TRequestContext& Ctx);
void ServeGetAllRequests(TRequestContext& Ctx);
void ServeGetMPOAlarms(TRequestContext& Ctx);
void ServeGetAutoActionsState(TRequestContext& Ctx);
void ServeSendCommandByCustId(TRequestContext& Ctx);
void ServeSendCommandById(TRequestContext& Ctx);
void ServeSendCommandByCustIdMask(TRequestContext& Ctx);
void ServeSendCommandByDevId(TRequestContext& Ctx);
void ServeSendCommandReInitHW(TRequestContext& Ctx);
void ServeReloadKeys(TRequestContext& Ctx);
void ServeReloadCards(TRequestContext& Ctx);

// The event of an operator's alarm drop by its pot: 549 for pots 5 to 14, else 548.
std::int32_t AlarmDropEventCode(std::int32_t PotId) noexcept;

std::span<const TRequestCaseRow> AlarmListCases();

}  // namespace qardoa::krn
