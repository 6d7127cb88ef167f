#include "platform/ravix/settings.h"

#include <cstdlib>
#include <string_view>

namespace qardoa::ravix {

namespace {

// A whole number from 1 up; anything else keeps the built-in value.
template <class T>
void read_count(const char* name, T& value) {
  const char* text = std::getenv(name);
  if (!text || !*text) return;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (*end != '\0' || v < 1 || v > 86'400'000) return;
  value = T(v);
}

void read_ms(const char* name, std::chrono::milliseconds& value) {
  long long ms = value.count();
  read_count(name, ms);
  value = std::chrono::milliseconds(ms);
}

}  // namespace

settings load_settings() {
  settings s;
  read_ms("RAVIX_CONNECT_TIMEOUT_MS", s.connect_timeout);
  read_ms("RAVIX_RECONNECT_MS", s.reconnect_pause);
  read_ms("RAVIX_KEEPALIVE_MS", s.keepalive);
  read_ms("RAVIX_SILENCE_MS", s.silence);
  read_ms("RAVIX_COMMAND_TIMEOUT_MS", s.answer_timeout);
  read_count("RAVIX_QUEUE_LIMIT", s.queue_limit);
  if (const char* file = std::getenv("RAVIX_LOG_FILE")) s.log_file = file;
  return s;
}

}  // namespace qardoa::ravix
