// The power and device start messages (codes 29 to 35): mains failure and return, battery
// fault and its end, device start, loss of synchronisation and a substituted device. The
// device's power state is kept in its states, its internal-sensor flags and the technical
// alarm of pot 7 tagged with the flag. The handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// What a device with a reason byte means by a battery report (the low five bits of Mask).
struct TAccumReason {
  enum class TKind { Recovery, ChargerFault, BatteryFault } Kind = TKind::BatteryFault;
  std::string Text;
  std::int32_t EventCode = 0;  // 0 keeps the branch's event
};
TAccumReason AccumFailReason(std::uint32_t Value);

// The start reasons of a device (the low byte of its code value), lowest bit first.
std::string OpStartReasonsText(std::uint8_t Reasons);

// The text of a substituted device: the substitution code of the code value, else the low
// byte of its PIN code, in hexadecimal.
std::string DeviceSubstitutedText(std::uint32_t CodeValue, std::int64_t PINCode);

}  // namespace qardoa::krn
