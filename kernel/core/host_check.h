// The start's check that the configured kernel host is this computer. The host name, the
// machine's addresses and the waits come through providers that tests replace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qardoa::krn {

// Results of the host check as the start returns them.
inline constexpr std::int32_t kHostCheckPassed = 1;
inline constexpr std::int32_t kHostCheckMismatch = -10;

// The passes of the check and the wait between two of them while the network comes up.
inline constexpr std::int32_t kHostCheckAttempts = 7;
inline constexpr std::int32_t kHostCheckWaitMs = 5000;

struct THostCheckEnv {
  std::function<std::string()> HostName;
  std::function<std::vector<std::string>()> Addresses;
  std::function<void(std::int32_t Ms)> Sleep;
};

// The machine's own: its host name, its IPv4 addresses and the kernel clock's sleep.
THostCheckEnv SystemHostCheckEnv();

// Compares the configured host with this computer: "localhost" (any case, blanks around)
// and "127.0.0.1" pass at once; otherwise the host name (any case) or one of the machine's
// addresses must match. While the machine shows only loop-back or no addresses, the
// network may still be coming up: the check waits and tries again, at most six times.
// On a match Address is the configured host as an IPv4 address (0 for a name, and for a
// skipped check). Answers kHostCheckPassed or kHostCheckMismatch.
std::int32_t CheckKernelHost(const std::string& ServerHost, std::int32_t ServerPort,
                             const THostCheckEnv& Env, std::uint32_t& Address);

}  // namespace qardoa::krn
