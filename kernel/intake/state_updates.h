// The state-update thread's queue: card state changes on their way to the clients.
#pragma once

#include <cstdint>
#include <vector>

namespace qardoa::krn {

// Queues a state update of the card; a device or loop of 0 goes on as -1.
bool PushCustStateUpdate(std::int32_t CustId, std::int32_t OP_Id, std::int32_t Shl_Id,
                         std::int32_t XO_Id, std::int32_t Tag);

// Queues a state update of the object for the clients; the object cache passes 0 as Tag.
// pending: Device message intake and customer state machine
void PushObjStateUpdate(std::int32_t ObjId, std::int32_t Tag);

// pending: Device message intake and customer state machine
// The updates pushed, kept until the state-update thread exists.
struct TPendingStateUpdate {
  std::int32_t CustId, OP_Id, Shl_Id, XO_Id, Tag;
};
std::vector<TPendingStateUpdate> TakePendingStateUpdates();

}  // namespace qardoa::krn
