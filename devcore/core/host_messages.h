#pragma once

#include <cstddef>
#include <cstdint>

// Host messages: what the runtime tells the host. Producers hand a message
// over and return at once; a periodic send pass delivers the queue, oldest
// first, in bursts on the master port as DIOC sub-code 3. The host confirms
// each message by number (sub-code 4); a burst not fully confirmed within
// 5,500 ms is sent again from the oldest unconfirmed message (go-back-N).
//
// Sub-code 3 packet, D data bytes, A sender-address bytes, D + A + 16 in all:
//   length D + A + 8 (16 bits), sub-code 3, number, D (16 bits each),
//   data, sender address (count word, then the words), tag (64 bits).
extern "C" {
// One part of a message's data.
struct hmsg_part {
  const void* data;
  uint32_t length;
};

// The sender address is a counted word list: a signed 16-bit count n, then n
// 16-bit words. The layer copies address and data before it returns.
// 0 when queued; -1 when the queue is full, memory is short or the message
// cannot be carried.
int32_t receive_hmsgxx(const int16_t* address, const hmsg_part* parts, int32_t count,
                       const uint64_t* tag);
int32_t receive_hmsgx(const int16_t* address, const hmsg_part* parts, int32_t count);
int32_t receive_hmsg(const int16_t* address, const void* data, uint32_t length);
// 1 when a master port exists and the queue has room; advice to producers.
int32_t canreceivemessages(void);
// The port that carries host messages; 0 when there is none.
uint32_t hmsg_master_port(void);
}

namespace qardoa::devcore {

constexpr std::size_t hmsg_queue_slots = 16384;  // one slot always stays free
constexpr uint64_t hmsg_resend_ms = 5500;
constexpr std::size_t hmsg_packet_overhead = 16;

// Started by dev_init, stopped by dev_exit. The port-event registration and
// the queued messages stay across a stop.
int32_t init_hmsg();
void exit_hmsg();

// DIOC sub-codes 4 and 5 with the receiving port and the four bytes at
// offset 4; 0, or -1 when refused.
int32_t hmsg_confirm(int32_t port, const uint8_t body[4]);
int32_t hmsg_set_option(int32_t port, const uint8_t body[4]);

// One expiry of the 50 ms timer: a send pass unless one is running.
void hmsg_tick();

// Tests drive the ticks themselves: init_hmsg then starts no timer.
void hmsg_use_manual_ticks(bool manual);
// Back to the state of a freshly loaded library: queue emptied, no master,
// timer stopped, event registration removed.
void reset_hmsg_state();
std::size_t hmsg_queued();

}  // namespace qardoa::devcore
