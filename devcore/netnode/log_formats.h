#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// The plug-in's log: every line goes to the runtime log at level 2 without a
// prefix, and the dump and address formats every part of the plug-in uses.
namespace qardoa::devcore::netnode {

void nn_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A thread's body: an exception ends the thread with a log line instead of
// ending the process.
template <class Fn>
void run_logged(const char* thread, Fn&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    nn_log("%s: %s\n", thread, e.what());
  }
}

// "a.b.c.d" of an IPv4 address in network byte order.
std::string dotted(uint32_t address);

// "title: 0a1b…" with the bytes as lower-case hexadecimal; the limited form
// shows at most 512 bytes.
std::string hex_line(const char* title, const uint8_t* bytes, std::size_t count);
void log_hex_line(const char* title, const uint8_t* bytes, std::size_t count);
void log_hex_line_limited(const char* title, const uint8_t* bytes, std::size_t count);

// "title (n bytes):", then one line per 16 bytes: offset, the bytes (a "-"
// before the ninth), then the bytes as characters.
std::vector<std::string> hex_block(const char* title, const uint8_t* bytes, std::size_t count);
void log_hex_block(const char* title, const uint8_t* bytes, std::size_t count);

// "[title id] a.b.c.d:port"
std::string address_line(const char* title, uint64_t device_id, const sockaddr_in& peer);
void log_address_line(const char* title, uint64_t device_id, const sockaddr_in& peer);

}  // namespace qardoa::devcore::netnode
