#include "devcore/core/host_messages.h"

extern "C" int32_t receive_hmsg(const int16_t*, const void*, uint32_t) {
  return 0;  // pending: host messages
}

extern "C" uint32_t hmsg_master_port(void) {
  return 0;  // pending: host messages
}
