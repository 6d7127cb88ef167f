#pragma once

#include <cstdint>

// Host messages: what the runtime tells the host, queued and sent on the master port.
extern "C" {
// Queues one message. The sender address is a counted word list: a signed
// 16-bit count n, then n 16-bit words. 0 when queued, -1 when refused.
int32_t receive_hmsg(const int16_t* address, const void* data, uint32_t length);
// The port that carries host messages; 0 when there is none.
uint32_t hmsg_master_port(void);
}
