#include "devcore/netnode/log_formats.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "devcore/core/runtime_log.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr std::size_t kLimitedBytes = 512;
constexpr std::size_t kBlockWidth = 16;
constexpr char kDigits[] = "0123456789abcdef";

void append_hex(std::string& out, uint8_t b) {
  out += kDigits[b >> 4];
  out += kDigits[b & 0x0F];
}

}  // namespace

void nn_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  log_vprintf(2, nullptr, format, args);
  va_end(args);
}

std::string dotted(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::string hex_line(const char* title, const uint8_t* bytes, std::size_t count) {
  std::string out = std::string(title ? title : "") + ": ";
  for (std::size_t i = 0; i < count; ++i) append_hex(out, bytes[i]);
  return out;
}

void log_hex_line(const char* title, const uint8_t* bytes, std::size_t count) {
  nn_log("%s\n", hex_line(title, bytes, count).c_str());
}

void log_hex_line_limited(const char* title, const uint8_t* bytes, std::size_t count) {
  log_hex_line(title, bytes, std::min(count, kLimitedBytes));
}

std::vector<std::string> hex_block(const char* title, const uint8_t* bytes, std::size_t count) {
  std::vector<std::string> lines;
  char head[64];
  std::snprintf(head, sizeof head, " (%zu bytes):", count);
  lines.push_back(std::string(title ? title : "") + head);
  for (std::size_t at = 0; at < count; at += kBlockWidth) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%04zx:", at);
    std::string line = offset;
    std::string chars;
    for (std::size_t i = 0; i < kBlockWidth; ++i) {
      if (at + i >= count) {
        line += "   ";
        continue;
      }
      const uint8_t b = bytes[at + i];
      line += i == 8 ? '-' : ' ';
      append_hex(line, b);
      chars += b < 32 ? '.' : static_cast<char>(b);
    }
    chars.resize(kBlockWidth, ' ');
    lines.push_back(line + "  " + chars);
  }
  return lines;
}

void log_hex_block(const char* title, const uint8_t* bytes, std::size_t count) {
  for (const std::string& line : hex_block(title, bytes, count)) nn_log("%s\n", line.c_str());
}

std::string address_line(const char* title, uint64_t device_id, const sockaddr_in& peer) {
  return "[" + std::string(title ? title : "") + " " + std::to_string(device_id) + "] " +
         dotted(peer.sin_addr.s_addr) + ":" + std::to_string(ntohs(peer.sin_port));
}

void log_address_line(const char* title, uint64_t device_id, const sockaddr_in& peer) {
  nn_log("%s\n", address_line(title, device_id, peer).c_str());
}

}  // namespace qardoa::devcore::netnode
