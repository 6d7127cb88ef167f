#ifndef QARDOA_PLATFORM_CORRA_CORRA_H
#define QARDOA_PLATFORM_CORRA_CORRA_H
/* corra.so: message transport between the system's programs over TCP.
 * Plain C exports; every handle is a 64-bit value, unique in the process and
 * never reused, 0 meaning none. Notices reach the function installed with
 * SetNotificationFunction on the library's own notice thread. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t CorraHandle;
typedef int32_t (*CorraNotifyFunction)(int32_t event, CorraHandle handle);

#define CORRA_DLL_VERSION 0x03000008

/* Notice codes. */
#define CORRA_CLIENT_EVENT_CONNECT 100
#define CORRA_CLIENT_EVENT_DISCONNECT 101
#define CORRA_CLIENT_EVENT_RECEIVE 102
#define CORRA_SERVER_EVENT_CONNECT 200
#define CORRA_SERVER_EVENT_DISCONNECT 201
#define CORRA_SERVER_EVENT_RECEIVE 202

/* Results: 1 is success; errors are negative. */
#define CORRA_OK 1
#define CORRA_E_HANDLE (-1)      /* unknown handle, or a handle of the wrong kind */
#define CORRA_E_ARGUMENT (-2)    /* null pointer, empty message, bad record size */
#define CORRA_E_OFFLINE (-3)     /* the link is not connected */
#define CORRA_E_QUEUE_FULL (-4)  /* the link's output queue is full */
#define CORRA_E_TOO_LARGE (-5)   /* the message exceeds the frame cap */
#define CORRA_E_FAILED (-6)      /* the library could not do it (resources, shutdown) */
#define CORRA_E_UNSUPPORTED (-7)

/* Link information record, 14 bytes, packed: i32 size (set by the caller, at
 * least 10), IPv4 address in network byte order, u16 port in network byte
 * order, 4 bytes the library leaves alone. */
#define CORRA_LINK_INFO_SIZE 14
#define CORRA_LINK_INFO_ADDR_OFFSET 4
#define CORRA_LINK_INFO_PORT_OFFSET 8

int32_t InitDLL(void);
void ExitDLL(void);
int32_t GetDLLVersion(void);

int32_t SetNotificationFunction(CorraNotifyFunction fn);
int32_t GetNotificationEvent(void);

CorraHandle StartServer(int32_t port, int32_t maxlen);
int32_t StopServer(CorraHandle server);
CorraHandle ServerGetConnectionOwner(CorraHandle link);
int32_t ServerKillConnection(CorraHandle link);
int32_t ServerSendMsg(CorraHandle link, const void* data, uint32_t length);
int32_t ServerPickMsg(CorraHandle link, void* buffer, uint32_t* length);

CorraHandle StartClient(const char* host, int32_t port, int32_t maxlen);
int32_t StopClient(CorraHandle link);
int32_t ClientSendMsg(CorraHandle link, const void* data, uint32_t length);
int32_t ClientPickMsg(CorraHandle link, void* buffer, uint32_t* length);

int32_t SendMsg(CorraHandle link, const void* data, uint32_t length);
int32_t PickMsg(CorraHandle link, void* buffer, uint32_t* length);
int32_t GetLinkInfo(CorraHandle handle, void* info);
int32_t GetLinkQueueSize(CorraHandle link);

int32_t EnableLog(const char* name);
int32_t DisableLog(void);

#ifdef __cplusplus
}
#endif

#endif
