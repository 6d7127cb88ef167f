#pragma once

#include <cstdint>

// The update and file-transfer protocol with devices: its periodic step.
namespace qardoa::devcore::netnode {

struct pkt_buf;

void netnode_poll();
// A received update message: 0 when the buffer was answered or released
// here, -1 when the packet processor is to release it.
int32_t update_handler(pkt_buf* buf);

}  // namespace qardoa::devcore::netnode
