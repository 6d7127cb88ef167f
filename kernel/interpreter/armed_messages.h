// The armed messages (codes 1 and 5): a loop, a zone or a device went under guard. The
// handler is pmArmed of message_handlers.h; the event-code decision is here on its own.
#pragma once

#include <cstdint>

#include "kernel/objcache/object_node.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// The event of an armed message: 505 armed by key holder number, 501 armed, 529 the answer
// to an automatic zone poll, 671 such an answer on a technological loop.
std::int32_t ArmedEventCode(const TKrnMsgHandlerRec& MHR, PKrnConfigTreeNodeRec2 LoopNode);

}  // namespace qardoa::krn
