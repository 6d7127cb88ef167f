#include "kernel/globals/this_computer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "framework/base/format.h"
#include "framework/system/system_utils.h"
#include "framework/system/terminal.h"
#include "framework/text/regex.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

std::atomic<bool> KrnUseOnlyOwnHw{false};

namespace {

constexpr std::uint32_t kIpAddressLimit = 250000;
constexpr std::uint32_t kProcReadLimit = 200000;
constexpr std::size_t kHostNameMax = 255;
constexpr std::size_t kPingHostMax = 253;
constexpr const char* kDottedPattern = R"((\d{1,3}\.){3}\d{1,3})";

// Runs Program with Arguments; the output lines joined by LF. False when it could not run,
// raised, or printed nothing.
bool RunHostCommand(const std::string& Program, const std::string& Arguments,
                  std::uint32_t Limit, std::string& Output) {
  Output.clear();
  bool any = false;
  const bool started = RunTerminalCommand(
      Program, Arguments,
      [&](const std::string& Line) {
        if (any) Output += '\n';
        Output += Line;
        any = true;
        return true;
      },
      Limit);
  return started && any;
}

bool RunHostCommandQuietly(const std::string& Program, const std::string& Arguments, std::uint32_t Limit,
                std::string& Output) {
  try {
    return RunHostCommand(Program, Arguments, Limit, Output);
  } catch (...) {
    return false;
  }
}

std::uint32_t DottedToNetworkOrder(const std::string& Dotted) {
  in_addr addr{};
  if (::inet_pton(AF_INET, Dotted.c_str(), &addr) != 1) return INADDR_NONE;
  return addr.s_addr;
}

bool IsHostNameChar(char C) noexcept {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') ||
         C == '.' || C == '-';
}

constexpr std::array<std::string_view, 9> kMemInfoKeys = {
    "MemTotal",  "MemFree",   "MemAvailable", "Slab",    "VmallocTotal",
    "VmallocUsed", "VmallocChunk", "SwapTotal", "SwapFree"};
constexpr std::array<std::string_view, 6> kProcStatusKeys = {"Name",   "State", "VmPeak",
                                                              "VmSize", "VmHWM", "VmRSS"};

}  // namespace

std::atomic<std::uint32_t> KrnThisAddress{0};

std::string GetHostNameStr() {
  try {
    std::string name = GetHostName();
    if (name.size() > kHostNameMax) name.resize(kHostNameMax);
    return name;
  } catch (...) {
    return {};
  }
}

std::string GetHostAddressText(const std::string& HostName) {
  try {
    if (HostName.empty()) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(HostName.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
      return {};
    std::string text;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
      if (a->ai_family != AF_INET) continue;
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      const auto* b = reinterpret_cast<const std::uint8_t*>(&in->sin_addr.s_addr);
      text = Format("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
      break;
    }
    ::freeaddrinfo(found);
    return text;
  } catch (...) {
    return {};
  }
}

// pending: kernel global parameters and helper routines — the NetBIOS name query after a
// failed reverse lookup.
std::string NameToIPAddress(const std::string& Address) {
  try {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    if (::inet_pton(AF_INET, Address.c_str(), &in.sin_addr) != 1) return {};
    std::array<char, NI_MAXHOST> host{};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host.data(), host.size(),
                      nullptr, 0, NI_NAMEREQD) != 0)
      return {};
    return std::string(host.data());
  } catch (...) {
    return {};
  }
}

std::uint32_t LocalIPAddressOf(const std::string& Output) {
  static const TRegex global(R"(inet.*(\d{1,3}\.){3}\d{1,3}.*scope\ +global)");
  static const TRegex dotted(kDottedPattern);
  for (const std::vector<std::string>& match : global.SearchAll(Output)) {
    const auto address = dotted.Search(match[0]);
    if (!address) {
      KrnLogError("GetLocalIPAddress", "No matches found for \"" + match[0] +
                                           "\" with template \"" + kDottedPattern + "\"");
      continue;
    }
    return DottedToNetworkOrder((*address)[0]);
  }
  return 0;
}

std::vector<std::string> LocalIPAddressesOf(const std::string& Output) {
  static const TRegex inet(R"(inet .*(\d{1,3}\.){3}\d{1,3})");
  static const TRegex dotted(kDottedPattern);
  std::vector<std::string> addresses;
  for (const std::vector<std::string>& match : inet.SearchAll(Output))
    if (const auto address = dotted.Search(match[0])) addresses.push_back((*address)[0]);
  return addresses;
}

std::uint32_t GetLocalIPAddress() {
  try {
    std::string output;
    if (!RunHostCommandQuietly("ip", "address", kIpAddressLimit, output)) {
      KrnLogError("GetLocalIPAddress", "- Не удалось выполнить команду \"ip address\"");
      return 0;
    }
    return LocalIPAddressOf(output);
  } catch (...) {
    return 0;
  }
}

void GetLocalIPAddresses(std::vector<std::string>& Addresses) {
  try {
    std::string output;
    if (!RunHostCommandQuietly("ip", "address", kIpAddressLimit, output)) {
      KrnLogError("GetLocalIPAddress", "- Не удалось выполнить \"ip address\"");
      return;
    }
    for (std::string& address : LocalIPAddressesOf(output)) Addresses.push_back(std::move(address));
  } catch (...) {
  }
}

// A dotted IPv4 address is made of the same characters as a name.
bool PingHostAccepted(std::string_view Host) {
  if (Host.empty() || Host.size() > kPingHostMax || Host.front() == '-') return false;
  for (const char c : Host)
    if (!IsHostNameChar(c)) return false;
  return true;
}

bool PingOutputReplied(const std::string& Output) {
  static const TRegex replied(R"(1\D*1\D*0%)");
  return replied.IsMatch(Output);
}

bool Ping(const std::string& Host, std::string& Output, std::int32_t TimeoutSec) {
  const std::string command = Format("ping -c 1 -W %d %s", TimeoutSec, Host);
  try {
    if (PingHostAccepted(Host) && TimeoutSec >= 0) {
      const auto limit = static_cast<std::uint32_t>(TimeoutSec) * 1000u + 10000u;
      std::string output;
      if (RunHostCommandQuietly("ping", Format("-c 1 -W %d ", TimeoutSec) + ShellQuote(Host), limit,
                     output)) {
        Output = output;
        return PingOutputReplied(output);
      }
    }
  } catch (...) {
  }
  Output = "Command \"" + command + "\" failed.";
  return false;
}

std::string BuildMemoryText(const std::string& Source, std::span<const std::string_view> Keys) {
  std::string text;
  std::size_t count = 0;
  for (const std::string_view key : Keys) {
    std::size_t start = 0;
    while (start < Source.size()) {
      std::size_t end = Source.find('\n', start);
      if (end == std::string::npos) end = Source.size();
      std::string_view line(Source.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.substr(0, key.size()) == key) {
        text += count % 2 == 0 ? "    " : ",   ";
        text += line;
        if (count % 2 == 1) text += "\r\n";
        ++count;
        break;
      }
      start = end + 1;
    }
  }
  return text;
}

void GetMemoryInfo(std::string& Text, std::int64_t* Spare) {
  Text.clear();
  try {
    std::string output;
    if (!RunHostCommand("cat", "/proc/meminfo", kProcReadLimit, output)) return;
    Text = BuildMemoryText(output, kMemInfoKeys);
    if (Spare != nullptr) *Spare = 0;
  } catch (const std::exception& E) {
    KrnLogError("GetMemoryInfo:", "Command \"cat /proc/meminfo\" failed. " + std::string(E.what()));
  } catch (...) {
  }
}

void GetProcessMemInfo(std::string& Text) {
  Text.clear();
  const std::string file = Format("/proc/%d/status", static_cast<std::int32_t>(::getpid()));
  try {
    std::string output;
    if (!RunHostCommand("cat", file, kProcReadLimit, output)) return;
    Text = BuildMemoryText(output, kProcStatusKeys);
  } catch (const std::exception& E) {
    KrnLogError("GetProcessMemInfo", "Command \"cat " + file + "\" failed. " + std::string(E.what()));
  } catch (...) {
  }
}

}  // namespace qardoa::krn
