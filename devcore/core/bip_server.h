#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "devcore/core/net_drivers.h"

// The TCP server transport, network driver "bip": one listening socket, up to
// 63 connections, each a port of the port table carrying packets in bip frames
// (devcore/bip). Frames must arrive without gaps; idle connections get
// keep-alive frames and silent ones are closed. Settings come from the
// "ravixtcp" section of the configuration text:
//
//   port      listening TCP port, 1 to 65535              20000
//   rtimeout  receive timeout in seconds (at least 1)     22
//   stimeout  keep-alive interval in seconds (at least 1) 7
//   window    host-message window of each new port        1
//   nodelay   non-zero: no delayed sending                0
//   method    cipher method by server position 0 to 3     0
//   pwd       cipher key in base64, up to 199 characters  empty
//   bind      local IPv4 address to listen on             empty: every address
//   allow     IPv4 addresses of the peers that may connect, separated by blanks
//             or commas                                   empty: every peer
namespace qardoa::devcore {

constexpr int bip_connection_slots = 63;
constexpr int32_t bip_default_port = 20000;
// Bytes a connection holds for a peer that does not read them yet; a send
// beyond it is refused.
constexpr std::size_t bip_output_limit = std::size_t{1} << 20;

// Reasons a connection is closed, as the log shows them.
enum bip_close_reason : int {
  bip_closed_by_stop = 0,
  bip_closed_send_failed = 1,
  bip_closed_receive_timeout = 2,
  bip_closed_receive_error = 3,
  bip_closed_by_peer = 4,
  bip_closed_out_of_order = -1,
};

struct bip_settings {
  int32_t port = bip_default_port;
  int64_t rtimeout_ms = 22000;
  int64_t stimeout_ms = 7000;
  int32_t window = 1;
  int32_t nodelay = 0;
  int32_t method = 0;
  std::string pwd;
  std::string bind;
  std::string allow;
};

net_driver& bip_net_driver();
// The module "bip": registers and removes the driver.
int32_t register_bip_driver();
int32_t unregister_bip_driver();

// The settings now in force (the timeouts as the options left them).
bip_settings bip_current_settings();
int bip_trace_level();

// Milliseconds of a steady clock; tests drive the transport's timing with
// their own.
using bip_clock_fn = uint64_t (*)();
void set_bip_clock(bip_clock_fn clock);  // nullptr: the monotonic clock
// The listening port before the settings are read: 0 picks a free port (tests).
void set_bip_port(int32_t port);
// The port the server listens on; 0 when it does not.
uint16_t bip_bound_port();
int bip_connection_count();
// Stops the server, closes what it holds and restores the built-in settings.
void reset_bip_state();

}  // namespace qardoa::devcore
