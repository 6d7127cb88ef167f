// Remote configuration updates for the clients: one request per changed object.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qardoa::krn {

// Queues one configuration update (customer code, object id) for the update thread;
// false when the queue refuses it. The object cache uses the customer codes -5 (object
// removed), -6 and -7 (the two kinds of deletion notice) and -1 (configuration changed).
bool PushObjConfUpdateReq(std::int32_t ObjId, std::int32_t CustCode);

// pending: Client transport and change propagation
// The requests queued so far as (object id, customer code), kept until the update thread
// exists; with Refuse set, requests are refused as by a full queue.
std::vector<std::pair<std::int32_t, std::int32_t>> TakeObjConfUpdateReqs();
void RefuseObjConfUpdateReqs(bool Refuse);

}  // namespace qardoa::krn
