// The data module's operations on customer cards, passwords and time zones.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;

// Writes the card's arm state (-1 keeps a value) and queues the state update.
bool xUpdateCustState2(TDM_44& DM, std::int32_t custId, std::int32_t Status, std::int32_t StatusEx,
                       bool Notify, std::int32_t Tag, std::int32_t ObjId, std::int32_t LoopId,
                       bool DropReactions);
// The card's individual password text.
std::string xGetPassword(TDM_44& DM, std::int32_t custId, bool ReadLocally);
// True when the time zone has intervals and Moment lies in none of them.
bool xCheckTimeZone(TDM_44& DM, std::int32_t TzId, bool Default, TDateTime Moment);
// 0 when the object's card is not armed, 1 when armed, 2 in a special case.
std::int32_t xCheckIsArmed(TDM_44& DM, std::int32_t ObjId, std::int32_t Options);

}  // namespace qardoa::krn
