// Multi-loop state messages: panels report all their loops at once, one state byte per
// loop. The table below says what each byte does to its loop; the routines of the
// device-message handler (ParseShlStates, MultiShleifStates) apply a report and sum it up
// into one message code for the card.
#pragma once

#include <cstdint>
#include <span>

namespace qardoa::krn {

// How a loop state counts in the report's summary.
enum class TLoopStateCount : std::uint8_t { None, Armed, ArmedOtherKind, Disarmed, Alarm, LoopAlarm, PlainAlarm, Fault };

struct TLoopStateCode {
  std::uint8_t Code;
  std::int32_t State, StateEx, StateHw;
  std::uint32_t EvClass;
  std::int32_t EvCode;
  TLoopStateCount Count;
  // The message code a loop of this state chooses; 0 for none.
  std::int32_t MsgCode;
  // Only in the tag reports of Vekra panels.
  bool VekraOnly;
};

std::span<const TLoopStateCode> LoopStateCodes();
// The row of the code; null for a code outside the table.
const TLoopStateCode* FindLoopStateCode(std::uint8_t Code, bool Vekra);

// Loop kinds by subtype.
bool IsSecurityLoop(std::int32_t Subtype) noexcept;
bool IsPanicLoop(std::int32_t Subtype) noexcept;
bool IsFireLoop(std::int32_t Subtype) noexcept;
// Loops whose code-7 alarm is a round-the-clock alarm.
bool IsRoundTheClockLoop(std::int32_t Subtype) noexcept;

// Whether data[6] … data[13] of an M7 message are eight usable loop states; false for a
// message shorter than 14 bytes.
bool AllLoopStatesValid(const std::uint8_t* data, std::int64_t length);

}  // namespace qardoa::krn
