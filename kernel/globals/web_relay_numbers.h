// The relay (output) numbers web clients use, turned into a device's own numbering for
// the relay commands 45, 46 and 58.
#pragma once

#include <cstdint>
#include <functional>

namespace qardoa::krn {

// A child object of the device.
struct TRelayChild {
  std::int32_t ObjType = 0;
  std::int32_t Subtype = 0;
  std::int32_t Number = 0;
};

// The device's child with the given number, when there is one.
using TRelayChildLookup = std::function<bool(std::int32_t Number, TRelayChild& Child)>;

// Only objType 157 is handled. True with Relay (and for the model 711 also Command) in the
// device's numbering; false with Relay unchanged when the number is outside what the
// model accepts (models without relays answer Relay 0, true only for 45 and 46). A true
// command 58 with a duration gets 256 added to the relay.
bool MapWebRelayNumber(std::int32_t ObjType, std::int32_t Subtype, std::int32_t& Relay,
                       std::int32_t& Command, const TRelayChildLookup& Lookup,
                       std::int32_t Duration);

}  // namespace qardoa::krn
