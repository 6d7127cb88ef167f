// Small routines of the card state machine and its callers: the alarm pots of the arm-check
// flags, the regime text, the user id of card events, the awaited-command record of a
// message, the zone state of subtype-411 panels, whether a branch card's alarm may be reset
// when its link returns, disarming after a restore command, and re-checking arming after a
// device's power-up.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/types/command_records.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TDM_44;

// Arm-check flags (as xCheckIsArmed answers them and the handlers complete them).
inline constexpr std::int32_t kArmFlagArmed = 0x01;
inline constexpr std::int32_t kArmFlagRegimeTime = 0x02;
inline constexpr std::int32_t kArmFlagNotGuarded = 0x04;
inline constexpr std::int32_t kArmFlagTestMode = 0x08;
inline constexpr std::int32_t kArmFlagPot3Only = 0x40;

// The alarm pots that go with the arm-check flags.
std::uint32_t PotMaskOfArmFlags(std::int32_t Flags) noexcept;
// Puts "Режимное время" (flag 2) or else "Не охраняется" (flag 4) in front of Text.
void PrependRegimeText(std::int32_t Flags, std::string& Text);
// The user id of the card events: the delivering device, else the kernel's application.
std::int32_t EventSourceId(const TKrnMsgHandlerRec& MHR) noexcept;
// The same, but the application object for event 610 of a control-panel family device.
std::int32_t EventSourceIdFor610(const TKrnMsgHandlerRec& MHR) noexcept;
// A cleared record with the message's device, card, loop and event fields.
void FillEHRFromMHR(const TKrnMsgHandlerRec& MHR, TKrnEventHandlerRec& EHR);
// A subtype-411 panel's card pair from its node; false without the node (or for other
// devices).
bool ApplyZoneStateOf411(TKrnMsgHandlerRec& MHR);
// Whether the alarm of a branch card whose link returned may be reset; Count is the running
// count of the counted state test.
bool CanResetBranchAlarm(TKrnMsgHandlerRec& MHR, std::uint32_t AlarmId, std::int32_t& Count, TDM_44& DM);
// After the answer to a pending restore command (9): the card takes NewState when no child
// of its panel is in alarm; true when it did.
bool TryDisarmAfterRestoreCmd(std::int32_t NewState, TKrnMsgHandlerRec& MHR, TDM_44& DM);
// After a device's power-up: asks the armed zones to re-check their arming (command 60), or
// raises the after-power-up alarm of an armed device whose card was in a link alarm.
void RestoreOPStateAfterPowerUp(TKrnMsgHandlerRec& MHR, TDM_44& DM);
// The child panels of the zone poll: type 157, subtype 717 or 721.
bool IsChildPanel717or721(std::int32_t ObjType, std::int32_t ObjSubtype) noexcept;

}  // namespace qardoa::krn
