#include "devcore/core/net_ports.h"

extern "C" int32_t get_port_name(uint32_t, char*, int32_t, int32_t) {
  return -1;  // pending: network drivers and ports
}
