// The customer-card state machine: what one interpreted message does to its card.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TDM_44;
struct TKrnMsgHandlerRec;

// Applies the record's message code, card state and flags to the card's arm state, alarms
// and notices; true when the card was handled.
bool xExamineCustStatus3(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t Flags);
// Whether the card's open alarm may be reset by the record's current state.
bool IsAlarmResettable(TKrnMsgHandlerRec& MHR, std::uint32_t AlarmId, std::int32_t& Out,
                       TDM_44& DM);
// The card state and alarm view of a subtype-411 device, from its node's states.
void SetSubtype411AlarmState(TKrnMsgHandlerRec& MHR);

}  // namespace qardoa::krn
