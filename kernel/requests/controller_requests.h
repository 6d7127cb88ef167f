// Requests on access-control controllers and the radio system's base stations: jobs that
// load, stop, test and read them, radio-system commands, time-zone and holiday uploads, the
// key table of a Vekra panel and controller states. The jobs answer the workstation
// themselves; these cases answer only refusals, states and the key table.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

// The key table answer of 369: device id, key count, table hash, 64 key records and 64
// holders' names.
inline constexpr std::int32_t kVekraKeyTableSize = 13708;
inline constexpr std::int32_t kVekraKeyTableKeysAt = 12;
inline constexpr std::int32_t kVekraKeyTableNamesAt = 844;

void ServeVekraKeys(TRequestContext& Ctx);
void ServeControllerJob(TRequestContext& Ctx);
void ServeSetSPIList(TRequestContext& Ctx);
void ServeReadDeviceId(TRequestContext& Ctx);
void ServeReadTwoValues(TRequestContext& Ctx);
void ServeRadioCommand(TRequestContext& Ctx);
void ServeTimeZoneUpload(TRequestContext& Ctx);
void ServeSendKVDB(TRequestContext& Ctx);
void ServeFullControllerLoad(TRequestContext& Ctx);
void ServeLocalTableStatus(TRequestContext& Ctx);
void ServeHolidayUpload(TRequestContext& Ctx);
void ServeContinueContrLoad(TRequestContext& Ctx);
void ServeGetControllerState(TRequestContext& Ctx);
void ServeSetSkdParam(TRequestContext& Ctx);
void ServeSetControllerParams(TRequestContext& Ctx);

std::span<const TRequestCaseRow> ControllerCases();

}  // namespace qardoa::krn
