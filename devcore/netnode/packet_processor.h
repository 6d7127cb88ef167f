#pragma once

#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/wake_signal.h"

// The packet processor: takes the received buffers of rx_queue in order.
namespace qardoa::devcore::netnode {

buffer_queue& rx_queue();
wake_signal& processor_wake();

void start_packet_processor();
// Logs "netnode: stop_receiver(): not running" when it was not started.
void stop_packet_processor();
bool packet_processor_running();

}  // namespace qardoa::devcore::netnode
