// How a test drives the device simulator plug-in of devhost (tools/ravixsim). The
// simulated devices are device requests to the simulator's device type, answered as the
// control said; the control is a packet type of its own: command (2), length (2), data,
// answered by command (2), status (2), data.
#pragma once

#include <cstdint>

namespace qardoa::ravix::sim {

constexpr uint16_t device_type = 99;
constexpr uint16_t control_packet = 4099;

// Control commands.
//   inject: repeat (4), tag (8), address count (2), the words (2 each), data. Queues the
//     message repeat times; with 4 data bytes or more, the first 4 carry the copy's index.
//     The response holds the number queued (4).
constexpr uint16_t control_inject = 100;
//   answer: status (2, signed), silent (1: park requests unanswered), flag byte (1).
constexpr uint16_t control_answer = 101;
//   last: the last device request as command (2), address count (2), words (2 each),
//     data length (2), data.
constexpr uint16_t control_last = 102;
//   history: the device requests since the last history call, oldest first, each as
//     size (2) and the form of "last"; as many as fit one answer, the rest at the next
//     call (empty when none is left). The simulator keeps the latest 4096.
constexpr uint16_t control_history = 104;
//   drop: shuts every connection of the runtime down 100 ms after the answer.
constexpr uint16_t control_drop = 103;

}  // namespace qardoa::ravix::sim
