// The disarmed messages (codes 2, 6, 196 and 197): a loop, a zone or a device left guard,
// also as the answer to an operator's arm or disarm command. The handler is pmDisarmed of
// message_handlers.h; the disarm-time decision is here on its own.
#pragma once

#include <cstdint>

namespace qardoa::krn {

struct TMHFrame;

// Whether the disarm of an armed card happens outside its allowed disarm time (global
// parameter 36 and the card's disarm time zone).
bool IsDisarmOutsideTime(TMHFrame& F);

}  // namespace qardoa::krn
