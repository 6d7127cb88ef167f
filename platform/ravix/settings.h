#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// The library's tunables, read from the environment: the programs bind to a fixed C
// interface that has no place for them. Each port takes a copy when it is created.
namespace qardoa::ravix {

struct settings {
  // RAVIX_CONNECT_TIMEOUT_MS: one connection attempt.
  std::chrono::milliseconds connect_timeout{3000};
  // RAVIX_RECONNECT_MS: pause between attempts.
  std::chrono::milliseconds reconnect_pause{1000};
  // RAVIX_KEEPALIVE_MS: an idle link sends a keep-alive frame this often.
  std::chrono::milliseconds keepalive{7000};
  // RAVIX_SILENCE_MS: a link that received nothing this long is closed.
  std::chrono::milliseconds silence{22000};
  // RAVIX_COMMAND_TIMEOUT_MS: how long a call waits for the runtime's answer.
  std::chrono::milliseconds answer_timeout{10000};
  // RAVIX_QUEUE_LIMIT: device messages the library holds for the caller (the latest
  // port's value counts).
  std::size_t queue_limit = 65536;
  // RAVIX_LOG_FILE: where the library's log goes while it is on (standard error when unset).
  std::string log_file;
};

settings load_settings();

}  // namespace qardoa::ravix
