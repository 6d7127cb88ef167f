/* ravix.so: the kernel's device transport. Every port is one TCP connection to a device
   runtime ("devhost"), which carries device messages, device requests, files and the
   runtime's own information; see README.md for what each call sends. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* The chain address of a device: count words of the 22 are in use. */
typedef struct {
  uint16_t count;
  uint16_t node[22];
} ravix_addr_t;

/* A date and time: the tag of a device message, the clock of a server. */
typedef struct {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
} ravix_stamp_t;

/* The block ravix_create_port takes: 48 bytes, zero-filled, with the address text
   "a.b.c.d[:port]" and optionally the cipher method (decimal 0, 1, 2 or 4) and the key
   (base64); texts are zero-terminated. */
typedef struct {
  const char* address;
  const char* method;
  const char* key;
  uint8_t reserved[24];
} ravix_port_params_t;

/* The runtime's version record: software type, version and build stamp. */
typedef struct {
  int32_t software_type;
  uint8_t major;
  uint8_t minor;
  uint8_t revision;
  uint8_t build;
  ravix_stamp_t built;
} ravix_port_version_t;

#pragma pack(pop)

/* Port notices: event 1 is the link of the port, arg 0 lost, 1 working again. */
typedef void (*ravix_notification_t)(uint64_t port, int32_t event, int32_t arg,
                                     const char* location, int32_t error_type,
                                     int32_t error_code);

/* Results: 0 success, a device status (sign-extended from 16 bits) for device requests,
   or one of these. */
enum {
  RAVIX_E_ARGUMENT = -1,     /* unknown port or bad argument */
  RAVIX_E_EMPTY = -2,        /* no message waiting */
  RAVIX_E_CAPACITY = -3,     /* the caller's buffer is too small; nothing was taken */
  RAVIX_E_TIMEOUT = -4,      /* no answer in time */
  RAVIX_E_TOO_LONG = -5,     /* the data does not fit the call's limit */
  RAVIX_E_FILE = -6,         /* a local file could not be read */
  RAVIX_E_NO_LINK = -7,      /* the port has no working connection */
  RAVIX_E_UNSUPPORTED = -8,  /* the runtime offers no such operation */
  RAVIX_E_ANSWER = -9        /* the runtime's answer was malformed */
};

/* The library's version: major in the high byte, minor in the low byte. */
int32_t ravix_get_version(void);
/* Switches the library's log on (non-zero) or off; the previous value. */
int32_t ravix_log_enable(int32_t on);
/* The port notice callback; it runs on one library thread. */
void ravix_set_notification(ravix_notification_t callback);
/* A new port, connecting in the background; 0 when the block is unusable. */
uint64_t ravix_create_port(const ravix_port_params_t* params);
void ravix_delete_port(uint64_t port);
/* The port's id 1..254, kept by the runtime and sent again after each reconnect. */
void ravix_set_id(uint64_t port, int32_t id);
/* 1 while the link works, 0 otherwise. */
int32_t ravix_get_port_status(uint64_t port);
/* Device messages on this port: on, as the server's own host when own is non-zero. */
int32_t ravix_enable_messages(uint64_t port, int32_t own);
int32_t ravix_disable_messages(uint64_t port);
/* 1 when enabled, 0 when not; value receives the own switch. */
int32_t ravix_messages_enabled(uint64_t port, int32_t* value);
/* Messages waiting in the library's queue. */
int32_t ravix_get_message_count(void);
/* Takes the oldest message: length holds the buffer's capacity and receives the data's
   length; address, stamp (the message's tag) and ipv4 (the server's address as it lies in
   memory) may be null. */
int32_t ravix_get_message_ex(uint64_t* port, ravix_addr_t* address, uint8_t* buffer,
                             int32_t* length, ravix_stamp_t* stamp, uint32_t* ipv4);
int32_t ravix_get_port_version(uint64_t port, ravix_port_version_t* version);
/* The runtime's identity text, zero-terminated, in at most capacity bytes. */
int32_t ravix_query_device_id(uint64_t port, char* buffer, int32_t capacity);
/* Device requests: the call waits for the device's status. */
int32_t ravix_cmd(uint64_t port, const ravix_addr_t* address, const uint8_t* command);
int32_t ravix_xcmd(uint64_t port, const ravix_addr_t* address, int32_t length,
                   const uint8_t* command);
int32_t ravix_cmdl(uint64_t port, const ravix_addr_t* address, const uint8_t* command,
                   int32_t length);
/* A device command queued by the runtime: retried tries times every interval_ms. */
int32_t ravix_cmdlq(uint64_t port, const ravix_addr_t* address, const uint8_t* command,
                    int32_t length, int32_t tries, int32_t interval_ms, int32_t luid,
                    int32_t number);
int32_t ravix_flag(uint64_t port, const ravix_addr_t* address, uint8_t* flag);
/* Asks the device luid for its version; it arrives later as a device message. */
int32_t ravix_device_version(uint64_t port, int32_t luid);
/* Asks device id for a file: request is the 92-byte record (0, type, number, name[80]). */
int32_t ravix_get_device_file(uint64_t port, int32_t id, const void* request);

int32_t ravix_reset(uint64_t port, const ravix_addr_t* address);
int32_t ravix_write(uint64_t port, const ravix_addr_t* address, uint32_t at, int32_t length,
                    const uint8_t* bytes);
int32_t ravix_read(uint64_t port, const ravix_addr_t* address, uint32_t at, int32_t length,
                   uint8_t* buffer);
int32_t ravix_jump(uint64_t port, const ravix_addr_t* address, uint32_t at);
int32_t ravix_set_port_time(uint64_t port);
int32_t ravix_get_port_time(uint64_t port, ravix_stamp_t* clock);
/* Reads a file the runtime holds: up to size bytes into buffer, read receives the count. */
int32_t ravix_read_file(uint64_t port, int32_t file_id, uint8_t* buffer, int32_t size,
                        int32_t* read);
/* Sends the file at path to the runtime and starts the update of device. */
int32_t ravix_update_device(uint64_t port, const char* path, int32_t device, int32_t flags);

/* Ours, beyond the device library's own set: sends a packet of any type on the port and
   waits for the first packet of the same type whose first 16-bit word is answer_tag;
   its bytes go to answer (at most capacity), answer_length receives their count. */
int32_t ravix_request(uint64_t port, uint16_t type, const uint8_t* data, int32_t length,
                      uint16_t answer_tag, uint8_t* answer, int32_t capacity,
                      int32_t* answer_length);

#ifdef __cplusplus
}
#endif
