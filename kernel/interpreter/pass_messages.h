// The pass and access-control messages (codes 108 to 112, 198 and 199): completed passes
// through a turnstile, the outcome of a pass at a reader or a Vekra panel (code 110, with
// the key's owner, his current access zone and photo), the switch between access-control
// and guard operation, a black-listed key and the lock state of an access-control device.
// The handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <span>

namespace qardoa::krn {

// One outcome of a pass (the AER of code 110): its event, the event text (Keep: the text
// as built, else Text, which may be empty), the access-control log text, and whether it
// is a pass error.
struct TPassOutcome {
  std::int32_t Aer;
  std::uint32_t EventClass;
  std::int32_t EventCode;
  bool KeepText;
  const char* Text;
  const char* LogText;  // null keeps the log text
  bool PassError;
};

// The outcomes 0 to 5; any other is the last row.
std::span<const TPassOutcome> PassOutcomes() noexcept;

}  // namespace qardoa::krn
