// The operating mode, exit, test and case messages (codes 113 to 118, 120 to 131, 179 and
// 181): short device reports that write one event and set the states of the loop, the zone
// or the device — a disarm without command, arming refused, duress, all loops armed or
// disarmed, a command the device cannot execute, diagnostics, loop tests, disarms with a
// loop fault, the key holder's exit, and the closing of the device case. The handlers are
// in message_handlers.h.
#pragma once

#include <cstdint>
#include <span>

namespace qardoa::krn {

// A report that only writes its event (113, 114, 115, 117, 118, 120, 121, 122); a null
// Text keeps the text as it came.
struct TModeEventMessage {
  std::int32_t Code;
  std::int32_t EventCode;
  const char* Text;
};

// A loop test, a disarm with a fault or an arming before exit (123 to 128): its event and
// the state triple it sets on the device or zone.
struct TLoopTestMessage {
  std::int32_t Code;
  std::int32_t EventCode;
  std::int32_t State;
  std::int32_t StateEx;
  std::int32_t StateHw;
};

std::span<const TModeEventMessage> ModeEventMessages() noexcept;
std::span<const TLoopTestMessage> LoopTestMessages() noexcept;

}  // namespace qardoa::krn
