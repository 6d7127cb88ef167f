// The queue of object state updates for the clients.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// Queues a state update of the object for the clients; the object cache passes 0 as Tag.
void PushObjStateUpdate(std::int32_t ObjId, std::int32_t Tag);

}  // namespace qardoa::krn
