/* kv.so: the command and message path to communication servers. A service's client
   handle is the TCP port it listens on; see README.md for the frames and the settings. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library's own failures; a service refuses with a code above 0. */
enum {
  KV_E_NO_SERVICE = -1,    /* the handle names no service, or the arguments are unusable */
  KV_E_NO_CONNECTION = -2, /* the service cannot be reached */
  KV_E_TOO_LONG = -3,      /* a command longer than 256 bytes; nothing was sent */
  KV_E_TIMEOUT = -4,       /* no answer in time; the connection is closed */
  KV_E_SEND = -5           /* the connection failed during the exchange */
};

/* The status of a service that took the command but is busy. */
#define KV_STATUS_BUSY 0xFFFC

/* Sends Length bytes of Packet on Channel through the service whose client handle is
   Handle. 0 when the service took it (Status receives the service's extra code), the
   service's refusal code (above 0), or one of the failures above. Status may be null. */
int32_t SendExKV(uint32_t Handle, uint8_t Channel, const void* Packet, int32_t Length,
                 int32_t* Status);

/* Sets Flag on the service Handle; Data is not carried. Results as SendExKV's. */
int32_t SetFlagKV(uint32_t Handle, const void* Data, int32_t Flag);

#ifdef __cplusplus
}
#endif
