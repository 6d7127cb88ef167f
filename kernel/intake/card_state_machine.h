// The customer-card state machine: what one interpreted message does to its card. The
// frame logs the call, dispatches the message code to its case and runs the common tail:
// the case-open state of branch cards, the state update for the clients, the SMS
// notification of the card's contacts and the scenario hand-off.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qardoa::krn {

class TDM_44;
struct TKrnMsgHandlerRec;

// Applies the record's message code to its card; the result of the last card-state write
// (or what the case set), false when nothing was written. SkipUnchangedArmEvent (non-zero)
// keeps the arming cases from logging an unchanged state again.
bool xExamineCustStatus3(TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t SkipUnchangedArmEvent);
// Whether the card's open alarm may be reset by the record's current state.
bool IsAlarmResettable(TKrnMsgHandlerRec& MHR, std::uint32_t AlarmId, std::int32_t& Out,
                       TDM_44& DM);
// The card state and alarm view of a subtype-411 device, from its node's states.
void SetSubtype411AlarmState(TKrnMsgHandlerRec& MHR);

// The tail's SMS notification: AddGsmNotify of the kernel's notifier, nothing when there is
// none. A test may put a recorder in its place; empty restores the notifier.
using TCustStateNotify = std::function<void(const std::string& NameFuncCall, std::int32_t id_cust,
                                            std::int32_t pmCode, const std::string& AddInfo,
                                            std::int32_t Id_XO, std::int32_t XO_Num)>;
void SetCustStateNotify(TCustStateNotify Notify);
// One notification of the card's contacts through that notifier; nothing without one.
void CustStateNotify(const std::string& NameFuncCall, std::int32_t id_cust, std::int32_t pmCode,
                     const std::string& AddInfo, std::int32_t Id_XO, std::int32_t XO_Num);

}  // namespace qardoa::krn
