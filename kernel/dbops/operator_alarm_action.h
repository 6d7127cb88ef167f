// An operator's action on a card's alarm: the event of the action, whether the alarm is
// closed, kept, moved to the long-term pot or into the test pot, the record in the reaction
// cache and, when asked, the card's document back to the asking workstation.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// The card id of an action on a mobile object's alarm, known by its device alone.
inline constexpr std::int32_t kMpoActionCustId = -12345;

// f1: bits 8..15 the target pot (0: pot 2), bits 0..7 the action flags (0x10, 0x20 long-term
// handling; 0x15 all set: the test pot 10). f2 and idGZ are not used. Catches nothing: its
// failures reach the caller, and what was done stays done.
void xSmartAlarmAction(TDM_44& DM, std::int32_t Cust_Id, std::int32_t tecCode, std::int32_t f1, std::int32_t f2,
                       std::int32_t Devid, std::uint32_t alarmId, std::int32_t idGZ, const std::string& addinfo,
                       std::int32_t ComDevId, std::uint64_t link);

}  // namespace qardoa::krn
