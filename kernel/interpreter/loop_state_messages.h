// The loop and zone state messages (codes 10 to 13, 19 to 27 and 82): a loop failed,
// shorted or opened, recovered, was connected or not, a zone was armed or disarmed, a fire
// loop failed or raised its alarm. Each code is one row of a table: its event, class, mark,
// whether it passes the zone gate and the card state machine, and where its state is
// written. The handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <span>

namespace qardoa::krn {

struct TMHFrame;

// Where a branch writes its state: not at all, before its zone gate, after its event, or
// after the card state machine.
enum class TLoopStateAt { None, BeforeGate, AfterGate, AfterEvent, AfterExamine };

struct TLoopStateBranch {
  std::int32_t Code;
  std::int32_t EventCode;
  std::int32_t KeptEvents[3];  // event codes the channel may have set instead; 0 for none
  std::uint32_t EventClass;
  std::int32_t Mark;  // or-ed into MHResult
  bool Gate;
  bool CardFields;  // the card fields are read again after the event
  bool Examine;
  TLoopStateAt StateAt;
  void (*State)(TMHFrame& F);
};

// The rows of codes 10 to 13, 19 to 27 and 82, by code.
std::span<const TLoopStateBranch> LoopStateBranches() noexcept;

}  // namespace qardoa::krn
