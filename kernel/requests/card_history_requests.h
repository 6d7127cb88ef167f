// Customer cards (cards, extra fields, place descriptions, plans and schemes, long-term
// arming) and the event histories a workstation shows for a card, a device or a period.
// Card pictures and scheme packs are relayed to the database manager, which answers the
// workstation itself.
//
// Relays (little-endian, packed):
//   386 request: id u32, word u16, flag u8, card i32, parameter 1 i32, size limit i32, parameter 2 i32
//   598 request: id u32, flag u8, a i32, b i32, size limit i32, d i32
//   25616: 18 i32, link u64, id u32, word u16, 0 i32, 0 i32, flag u8, word u16, card, card number,
//          zone number, parameter 1, size limit, parameter 2 (i32 each)
//   25632: 16 i32, link u64, id u32, 0 i32, 0 i32, flag u8, a, b, size limit, d (i32 each)
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

inline constexpr std::int32_t kRelaySizeLimit = 63000;
inline constexpr std::int16_t kCustimgRelayCode = 25616;
inline constexpr std::int16_t kSchemepackRelayCode = 25632;

// A size limit of 0 or less, or above 63,000, becomes 63,000.
std::int32_t RelaySizeLimit(std::int32_t Limit) noexcept;

// The long-term arming statement of the cards (4096 sets, 0 clears); empty for no cards.
std::string GroupLongArmSql(bool DoSet, const std::vector<std::int32_t>& CustIds);

void ServeGetCustById(TRequestContext& Ctx);
void ServeGetAllAnotherCusts(TRequestContext& Ctx);
void ServeGetHistoryByCustId3(TRequestContext& Ctx);
void ServeGetHistoryByCustId2(TRequestContext& Ctx);
void ServeGetXKAXML(TRequestContext& Ctx);
void ServeGetHistoryByCustIdNew(TRequestContext& Ctx);
void ServeGetPassErrorsInfo(TRequestContext& Ctx);
void ServeManualPass(TRequestContext& Ctx);
void ServeSetLongArm(TRequestContext& Ctx);
void ServeDropLongArm(TRequestContext& Ctx);
void ServeGetHistoryByObjId(TRequestContext& Ctx);
void ServeSetCustInfo(TRequestContext& Ctx);
void ServeGetCustOthersFields(TRequestContext& Ctx);
void ServeGetCustStateByNum(TRequestContext& Ctx);
void ServeAddHistoryComment(TRequestContext& Ctx);
void ServeGroupSetLongArm(TRequestContext& Ctx);
void ServeGroupDropLongArm(TRequestContext& Ctx);
void ServeUpdStateCardLongArm(TRequestContext& Ctx);
void ServeGetHistoryByCustIdOperative(TRequestContext& Ctx);
void ServeGetCustimg(TRequestContext& Ctx);
void ServeGetCustPlanById(TRequestContext& Ctx);
void ServeGetPlans(TRequestContext& Ctx);
void ServeGetPlanlist(TRequestContext& Ctx);
void ServeGetSchemepack(TRequestContext& Ctx);

std::span<const TRequestCaseRow> CardHistoryCases();

}  // namespace qardoa::krn
