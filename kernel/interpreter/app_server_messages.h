// The application, server and loop-state messages (codes 333 to 339, 341 and 399): a free
// message of a device, a workstation application started or closed, the work log stopped
// or resumed, the connection with a server lost or restored, the physical states of a
// device's loops, and a prepared event. The handlers are in message_handlers.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/loop_phys_state.h"

namespace qardoa::krn {

// The loop states a code-341 message carries: byte 0 the number of state bytes, each byte
// after it two loops, the low nibble first. The zones are left 0.
std::vector<TLoopPhysStateRec> DecodeLoopPhysStates(const std::array<std::uint8_t, 256>& Buf);

// True when no loop reports a state other than "Норма" (2) or "Отсутствует" (14).
bool AllLoopsNormal(const std::vector<TLoopPhysStateRec>& States);

// The binary answer to the requesting link: the device, the card, the number of pairs and
// the pairs (zone, state), 32-bit little-endian each.
std::vector<std::uint8_t> LoopPhysStatesBlock(std::int32_t DeviceId, std::int32_t CardId,
                                              const std::vector<TLoopPhysStateRec>& States);

// The line a prepared event puts on the operators' terminal panel: the event's name and the
// additional text.
std::string PreparedEventTermText(std::int32_t EventCode, const std::string& AddInfo);

}  // namespace qardoa::krn
