#include "kernel/globals/id_texts.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "framework/text/regex.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

bool IsHexDigitChar(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

// One part of a dotted address: 1..3 digits, no leading zero but "0" itself, at most 255.
bool IsIPv4Part(std::string_view Part) {
  if (Part.empty() || Part.size() > 3) return false;
  if (Part[0] == '0' && Part.size() > 1) return false;
  int value = 0;
  for (const char c : Part) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 255;
}

struct TAddrInfoFree {
  void operator()(addrinfo* Info) const { ::freeaddrinfo(Info); }
};

}  // namespace

std::string SwapHexWords(std::string_view Text) {
  if (Text.size() != 32) return {};
  std::string out;
  out.reserve(32);
  for (std::size_t group = 0; group < 32; group += 8) {
    for (std::size_t pair = 6;; pair -= 2) {
      out.append(Text.substr(group + pair, 2));
      if (pair == 0) break;
    }
  }
  return out;
}

std::int32_t CompareBytes(std::span<const std::uint8_t> A, std::span<const std::uint8_t> B,
                          std::size_t Count) {
  const std::size_t n = std::min({Count, A.size(), B.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (A[i] != B[i]) return A[i] < B[i] ? -1 : 1;
  }
  return 0;
}

bool TryParseDashedNumber(std::string& Text) {
  if (Text.size() != 12 && Text.size() != 16 && Text.size() != 17) return false;
  for (const char c : Text) {
    if (!IsHexDigitChar(c) && c != '-') return false;
  }
  std::erase(Text, '-');
  return true;
}

std::string FormatMacWithDashes(std::string_view Text) {
  if (Text.size() != 12) return {};
  std::string out;
  for (std::size_t i = 0; i < 12; i += 2) {
    if (i > 0) out += '-';
    out.append(Text.substr(i, 2));
  }
  return out;
}

std::string MacToText(std::uint64_t Value) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 6; ++i) {
    const auto byte = static_cast<std::uint8_t>(Value >> (8 * i));
    if (i > 0) out += '-';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
  }
  return out;
}

bool HasCyrillicOrSpace(std::string_view Text) {
  static const TRegex pattern("[А-Яа-яЁё\\s]", false, true);
  return pattern.IsMatch(Text);
}

bool IsDottedIPv4(std::string_view Text) {
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = Text.find('.');
    if (dot == std::string_view::npos || !IsIPv4Part(Text.substr(0, dot))) return false;
    Text.remove_prefix(dot + 1);
  }
  return IsIPv4Part(Text);
}

std::string ResolveHostToIPv4Text(std::string& Text, std::string_view Host) {
  Text = Host;
  if (Host.empty() || IsDottedIPv4(Host)) return Text;
  Text.clear();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string host(Host);
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  const std::unique_ptr<addrinfo, TAddrInfoFree> owned(found);
  if (rc != 0 || found == nullptr) {
    KrnLogError("ResolveHostToIPv4Text",
                "Не удалось получить IPv4-адрес узла \"" + host + "\": " + ::gai_strerror(rc));
    return Text;
  }
  char address[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  if (::inet_ntop(AF_INET, &in->sin_addr, address, sizeof address) != nullptr) Text = address;
  return Text;
}

}  // namespace qardoa::krn
