#pragma once

#include <cstdint>

// Ports: the connections of the network drivers, addressed by port number.
extern "C" {
// The driver's name of the port (form 1 text, 0 raw address) written into buf;
// the length written, or -1 when the port or its name is missing.
int32_t get_port_name(uint32_t port, char* buf, int32_t size, int32_t form);
}
