#include "platform/corra/settings.h"

#include <cerrno>
#include <cstdlib>

#include "platform/corra/transport_log.h"

namespace qardoa::corra {
namespace {

// A positive decimal number within [low, high], or nothing.
bool ParseNumber(const char* text, std::uint64_t low, std::uint64_t high, std::uint64_t& out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

template <typename T>
void ReadNumber(const char* name, std::uint64_t low, std::uint64_t high, T& field) {
  const char* text = std::getenv(name);
  if (text == nullptr) return;
  std::uint64_t value = 0;
  if (ParseNumber(text, low, high, value)) {
    field = static_cast<T>(value);
    return;
  }
  LogLine("%s=\"%s\" ignored: expected a number from %llu to %llu", name, text,
          static_cast<unsigned long long>(low), static_cast<unsigned long long>(high));
}

}  // namespace

Settings LoadSettings() {
  Settings settings;
  ReadNumber("CORRA_MAX_FRAME", 1, kMaxFrameLimit, settings.max_frame);
  ReadNumber("CORRA_QUEUE_LIMIT", kMinQueueLimit, UINT64_MAX >> 1, settings.queue_limit);
  ReadNumber("CORRA_PROCESS_LIMIT", kMinQueueLimit, UINT64_MAX >> 1, settings.process_limit);
  if (const char* host = std::getenv("CORRA_LISTEN_HOST"); host != nullptr && *host != '\0')
    settings.listen_host = host;
  return settings;
}

}  // namespace qardoa::corra
