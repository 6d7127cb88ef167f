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

// One received buffer, opened and answered; it goes back to the pool unless
// an answer took it to the transmit queue.
void process_packet(pkt_buf* buf);

}  // namespace qardoa::devcore::netnode
