#include "framework/kernelsvc/secure_random.h"

#include <sys/random.h>

#include <cerrno>

#include "framework/base/exceptions.h"

namespace qardoa {

void SecureRandomBytes(void* Buffer, std::size_t Size) {
  auto* bytes = static_cast<std::uint8_t*>(Buffer);
  while (Size > 0) {
    const ssize_t got = ::getrandom(bytes, Size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ESystemException("getrandom", static_cast<std::int32_t>(got));
    }
    bytes += got;
    Size -= static_cast<std::size_t>(got);
  }
}

std::uint32_t SecureRandom(std::uint32_t Range) {
  if (Range <= 1) return 0;
  // Draws above the last whole multiple of Range are thrown away, so every result is
  // equally likely.
  const std::uint32_t limit = UINT32_MAX - UINT32_MAX % Range;
  for (;;) {
    std::uint32_t value = 0;
    SecureRandomBytes(&value, sizeof(value));
    if (value < limit) return value % Range;
  }
}

}  // namespace qardoa
