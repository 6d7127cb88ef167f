// Small one-question lookups of the data module: whether a day belongs to an interval,
// which key holder a card number or a key stands for, a card's number, a card's name and
// equipment text, and its floor plan.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/types/schedule_records.h"

namespace qardoa::krn {

class TDM_44;
struct TKrnMemoryStream;

// The interval's flag for the date: a holiday of kind 1 or 2 reads its holiday flag, an
// ordinary day its weekday flag; the time of day is not compared.
bool xIsOurInterval(TDM_44& DM, TDateTime YourDate, const TTimeInterval& Interval);
// The key holder with that number on the card; -1 for a negative card or without the cache.
std::int32_t xGetXo_IdByCustIdAndXo_Num(TDM_44& DM, std::int32_t CustId, std::int32_t XoNum);
// As above; XoList lists the card's holders, each entry after two blanks. Failures reach
// the caller.
std::int32_t xGetXo_IdByCustIdAndXo_Num2(TDM_44& DM, std::int32_t CustId, std::int32_t XoNum,
                                         std::string& XoList);
// The key holder whose code is allowed in the zone; with no zone, in the zones of the
// device's children. -1 when none.
std::int32_t xGetXO_ID(TDM_44& DM, std::int32_t OpId, std::int32_t ZoneId, std::int64_t PinCode);
// Fills the card's number and zone number (ZoneId stays); always -1.
std::int32_t xGetOPidCardNumZoneIdByCardId(TDM_44& DM, std::int32_t CardId, std::int32_t& CardNum,
                                           std::int32_t& ZoneId, std::int32_t& CardZoneNum);
// The card's number (and its zone number into CardZoneNum); -1, CardZoneNum untouched, for
// a card id of 0 or below.
std::int32_t xGetCardNumByCardId(TDM_44& DM, std::int32_t CardId, std::int32_t& CardZoneNum);
// The card's name; empty for none.
void xGetCustDescription(TDM_44& DM, std::int32_t CardId, std::string& Text);
// The card's equipment text; empty for none.
void xGetCustObjHardware(TDM_44& DM, std::int32_t CardId, std::string& Text);
// The plan's picture into Buffer, positioned at 0; false when there is none.
bool xLoadPlanById(TDM_44& DM, std::int32_t PlanId, TKrnMemoryStream& Buffer);
// The plan of the card, as xLoadPlanById.
bool xLoadPlanByCustId(TDM_44& DM, std::int32_t CustId, TKrnMemoryStream& Buffer);

}  // namespace qardoa::krn
