#pragma once

#include <atomic>
#include <cstdint>

// The plug-in's settings: the lines of section "netnode" of the configuration
// text (read once at start-up) and the option words of its "dev" line (read
// before the start-up).
namespace qardoa::devcore::netnode {

struct server_list;
struct adapter_list;

enum debug_bits : uint32_t {
  debug_udp_dumps = 1,
  debug_packet_dumps = 2,
  debug_file_dumps = 0x100,
  debug_video = 0x200,
};

struct netnode_settings {
  std::atomic<int> verbosity{0};
  uint32_t default_bind = 0;  // network byte order
  uint32_t time = 100;        // seconds
  uint32_t delay = 0;         // milliseconds
  uint32_t debug = 0;
  int32_t maxreq = 256;
  uint32_t deadtime = 300;    // seconds, running default of the server lines
  uint32_t offtimeout = 0;    // seconds
  uint32_t buffermaxdelay = 40000;  // milliseconds; 0 = no limit
  // Records made for unknown factory identifiers, at most; senders cannot
  // fill the device pool with them.
  uint32_t max_candidates = 1000;

  // From the option words.
  std::atomic<bool> resets_disabled{false};
  std::atomic<bool> udata_filter{false};
  std::atomic<int> filter_type{2};
  std::atomic<bool> no_addr_reports{false};  // ni
  std::atomic<bool> no_port_reports{false};  // np
  std::atomic<bool> no_session_reports{false};  // ns
  std::atomic<bool> trace_commands{false};   // c
  std::atomic<bool> trace_d{false};          // d: no trace of its own
  std::atomic<bool> trace_messages{false};   // m
  std::atomic<bool> trace_buffers{false};    // p

  void reset();
};

// What the line parser works on.
struct config_context {
  netnode_settings* settings = nullptr;
  server_list* servers = nullptr;
  const adapter_list* adapters = nullptr;
  int32_t http_port = 0;  // carried out: 0 = no status page
};

// ravix_read_config callback for section "netnode"; always 0.
int32_t netnode_config_line(int32_t line_number, const char* line, void* context);

// A "server" line's words after the key: the server's number, or -1 (port not
// 1 to 65535), -2 (16 servers exist), -3 (no memory).
int32_t define_server(config_context& c, const char* const* words, int count);

// The option words of the "dev" line, ended by none; 0.
int32_t apply_options(netnode_settings& settings, const char* const* words);

}  // namespace qardoa::devcore::netnode
