// The alarm family (codes 14 alarm, 15 panic or technical-means alarm, 16 patrol, 17 and
// 180 break-in): a loop's trigger turned into an alarm, or found not to be one. The
// handlers are in message_handlers.h; code 14's entry-delay decision is here on its own.
#pragma once

#include <cstdint>

#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TDM_44;
struct TMHFrame;

// What a trigger on a loop of an armed card becomes: an alarm, or a trouble with the entry
// time (Cust_SecsForCall of the record, possibly changed here).
enum class TTriggerOutcome { Alarm, Trouble };
TTriggerOutcome DecideEntryTrigger(TMHFrame& F);

}  // namespace qardoa::krn
