// The answer to a web client's request for the physical states of a device's loops.
#pragma once

#include <vector>

#include "kernel/types/loop_phys_state.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// pending: web-client protocol
// Answers the web request of Head with result 0, the number of pairs and the pairs.
void SendLoopStatesToWebClient(const TCmdHead& Head, const std::vector<TLoopPhysStateRec>& States);

}  // namespace qardoa::krn
