#pragma once
// Tunables of the transport, read from the environment when the library starts,
// because the programs bind to a fixed C interface that has no place for them.

#include <chrono>
#include <cstdint>
#include <string>

namespace qardoa::corra {

struct Settings {
  // CORRA_MAX_FRAME: largest payload accepted or sent; a bigger frame closes the link.
  std::uint32_t max_frame = 64u << 20;
  // CORRA_QUEUE_LIMIT: bytes one link may hold unsent, and received but not picked.
  std::uint64_t queue_limit = 256ull << 20;
  // CORRA_PROCESS_LIMIT: the same for all links of the process together.
  std::uint64_t process_limit = 1ull << 30;
  // CORRA_LISTEN_HOST: IPv4 address that servers listen on.
  std::string listen_host = "0.0.0.0";
  std::chrono::milliseconds reconnect_delay{2000};
  std::chrono::milliseconds connect_timeout{10000};
  // How often a link holding unpicked messages is told again.
  std::chrono::milliseconds renotify_interval{1000};
};

// Largest cap allowed: lengths must fit the signed 32-bit counts of the callers.
inline constexpr std::uint32_t kMaxFrameLimit = 0x7FFFFFFF;
inline constexpr std::uint64_t kMinQueueLimit = 64 * 1024;

Settings LoadSettings();

}  // namespace qardoa::corra
