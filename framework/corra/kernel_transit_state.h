// The outcome that the kernel reports in a transit envelope (message code 64), carried
// on the wire as a 32-bit "state". One byte underneath: a reader keeps the low byte of
// whatever state arrived, so an unknown state (-1 reads as 255) stays representable.
#pragma once

#include <cstdint>

namespace qardoa::krn {

enum TKernelTransitState : std::uint8_t {
  ktsMsg = 0,                 // a message is delivered
  ktsUnsupportedVersion = 1,  // the kernel does not support the envelope's version
  ktsLinkNotFound = 2,        // the target link does not exist
};

}  // namespace qardoa::krn
