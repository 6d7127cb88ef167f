#pragma once

#include <cstdint>

// Ports: the connections of the network drivers. Everything above the drivers
// addresses a connection by its port number: the slot in the low 8 bits and a
// generation above them, so a stale number no longer matches its record.
extern "C" {
struct net_driver;

typedef int32_t (*port_enum_fn)(int32_t port, void* context);

// The new port number, or -1 when the table is full or does not exist.
int32_t create_port(net_driver* driver, void* priv);
// 0, or -1 for no such port.
int32_t delete_port(int32_t port);
// Ports in use, newest first; the number at which the callback returned
// non-zero, or 0.
int32_t enum_ports(port_enum_fn callback, void* context);
// Flags are free for the host and the drivers. 0 for no such port.
uint32_t get_port_flags(int32_t port);
// The previous flags, or 0 for no such port (nothing stored).
uint32_t set_port_flags(int32_t port, uint32_t flags);
// Options 0 to 15; 0 for no such port or another index.
uint32_t get_port_option(int32_t port, int32_t index);
// 1 when stored, 0 for no such port or an index outside 0 to 15.
int32_t set_port_option(int32_t port, int32_t index, uint32_t value);
// The driver's name of the port (form 1 text, 0 raw address) written into buf;
// the length written, or -1 when the port, its driver or the name is missing.
int32_t get_port_name(int32_t port, char* buf, int32_t size, int32_t form);
net_driver* get_port_driver(int32_t port);
// 0 with the creation time (seconds since the epoch) stored, or -1 with 0.
int32_t get_port_stime(int32_t port, int64_t* time);
// 0 when sent, the driver's non-zero result, or -1.
int32_t net_send(int32_t port, int32_t type, const void* data, int32_t length);
}

namespace qardoa::devcore {

constexpr int port_table_size = 255;  // slot 0 is never handed out
constexpr int port_option_count = 16;

// Port options with a meaning to the runtime.
constexpr int32_t port_option_hmsg_capable = 2;
constexpr int32_t port_option_hmsg_rank = 3;
constexpr int32_t port_option_hmsg_window = 4;

// The port table exists between these two (net_init and net_exit).
void open_port_table();
void close_port_table();

}  // namespace qardoa::devcore
