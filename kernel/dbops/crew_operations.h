// The data module's operations for rapid-response crews: whether a crew works on a card,
// the crew's post state, the crew alarm packets of the mobile-object web client, a crew
// accepting an alarm or being taken off a card, the crew's car and the car's tracker
// values for the workstations.
//
// Crew alarm packet (16516): i32 groupCount, per group i32 carId (-1 none), i32 crewId,
// i32 entryCount, per entry i32 cardId, u8 accepted, i32 cardNumber, text address,
// i32 latitude, i32 longitude, i32 callTime. Reason notice (16517): i32 cardId, i32 crewId,
// i32 info, i32 actionTime, text 1, text 2. Times are the local date-time as whole seconds
// since 1970-01-01 without zone conversion; a text is an i32 byte count and the bytes in
// the kernel's code page.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/alarms/reaction_link_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/corra_messages.h"
#include "kernel/types/handler_records.h"

namespace qardoa::krn {

inline constexpr std::size_t kGzDataBufferSize = 64001;

// Whether a crew or organisation works on the card, closed ones not counted.
bool IsGZAssignedByCustId(TDM_44& DM, std::int32_t Id_Cust);
// The same with a text of what it last did; Info is kept when the answer is false.
bool IsGZAssignedByCustId(TDM_44& DM, std::int32_t Id_Cust, std::string& Info);
// 16514: the crew's post state, stored, shown and sent to the workstations.
void xSetGzPoState(TDM_44& DM, const TCorraNetMessage& LMHR);
// 16516: the open crew links, to the asking link.
void xMpoWebGetGzCh(TDM_44& DM, const TCorraNetMessage& LMHR);
// Writes the crew alarm packet of the links into ms (emptied first).
void xMpoWebGetPacketAlarm(TDM_44& DM, const TArrReactInfoAlarm* infoAlarm, TKrnMemoryStream* ms);
// 22048: the crew accepts the card's alarms (921).
void xMpoWebAcceptAlarm(TDM_44& DM, const TCorraNetMessage& LMHR);
// The reason notice of a changed crew action to the mobile-object web clients.
void xMpoWebReasonWeb(TDM_44& DM, const TRecAlarmActionReact* act);
// 24661: the crew is taken off the card.
void xGzDropCust(TDM_44& DM, const TCorraNetMessage& LMHR, std::int32_t OP_Id);
void xGzDropCust(TDM_44& DM, std::int32_t idGz, std::int32_t idCust, std::int32_t OP_Id, bool updAlarm);
// The crew's car, -1 when none.
std::int32_t xGetCarIdByGzId(TDM_44& DM, std::int32_t CarId);
// The crew whose car has the GPS id, -1 when none.
std::int32_t xGetGzIdByIdGprs(TDM_44& DM, const std::string& GPRS_ID);
// The car's cached tracker values as message 52 to the workstations; only whole values
// that fit one message body are sent.
void SendGZData(TDM_44& DM, std::int32_t gz, std::int32_t CarId);

}  // namespace qardoa::krn
