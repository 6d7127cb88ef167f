// The unit information messages (codes 328, 329 and 332): a SIM card's balance and limit,
// the identifiers of the modem and its SIM cards, and a balance answer of the network in
// free text. The handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The event of a balance report of SIM Sim with limit control Control: the class, the code
// (0 keeps the record's), the event's text, and the text the terminal panel shows (without
// the sentence on the norm). Low is set for a balance below its limit, Normal for one at or
// above it; both only under limit control with both values present.
struct TSimBalanceEvent {
  std::uint32_t EventClass = 0;
  std::int32_t EventCode = 0;
  std::string EventText;
  std::string PanelText;
  bool Normal = false;
  bool Low = false;
};
TSimBalanceEvent SimBalanceEvent(std::uint8_t Sim, bool Control, std::int32_t Balance, std::int32_t Limit);

// The limit control of SIM Sim in the control byte (bit 0 for SIM 1); off for SIM 0 and for a
// number past the byte.
bool SimLimitControl(std::uint8_t Sim, std::uint8_t ControlByte) noexcept;

// The balance in a network's free-text answer: the first run of up to six digits, at the
// sixth character of the trimmed text or later, after a blank, "-" or ":"; negative after
// "-" or with "минус" (any case, Latin or Cyrillic) before it. False when there is none.
bool FindBalanceInText(const std::string& Text, std::int32_t& Value);

}  // namespace qardoa::krn
