// The arm and disarm requests (codes 3 and 4): a keypad or reader asks whether a key may
// arm or disarm a zone. The handlers are pmArmRequest and pmDisarmRequest of
// message_handlers.h; the command a card's arming tactic gives is here on its own.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// The command of an accepted request: MhrCmd goes to the record's cmdCode, RecCmd to the
// command record's; WithExitTime passes the card's exit time to the command builder;
// ZeroMask clears the command record's Mask.
struct TArmCommand {
  std::int32_t MhrCmd = 0;
  std::int32_t RecCmd = 0;
  bool WithExitTime = false;
  bool ZeroMask = false;
};

// The command for the tactic's logical address TacticLA: arming (Arm) or disarming, for a
// device of OPType/OPSubtype, with a duress key (disarm) or a device in test mode.
TArmCommand ArmCommandByTactic(std::int32_t TacticLA, bool Arm, std::int32_t OPType,
                               std::int32_t OPSubtype, bool Duress, bool TestMode);

// The flag of command codes sent while the card may be in alarm (global parameter 247).
inline constexpr std::int32_t kCmdFlagWhileInAlarm = 0x02000000;

}  // namespace qardoa::krn
