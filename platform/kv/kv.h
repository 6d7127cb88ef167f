/* kv.so: the command and message path to communication servers. The kernel sends device
   packets through a server's client handle and sets service flags. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sends Length bytes of Packet on Channel through the service whose client handle is
   Handle; Status receives the server's extra code. 0 is success, above 0 a failure. */
int32_t SendExKV(uint32_t Handle, uint8_t Channel, const void* Packet, int32_t Length,
                 int32_t* Status);

/* Sets Flag on the service Handle; Data is optional. 0 is success. */
int32_t SetFlagKV(uint32_t Handle, const void* Data, int32_t Flag);

#ifdef __cplusplus
}
#endif
