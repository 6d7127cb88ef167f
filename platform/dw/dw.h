/* dw.so: the device table of a connection server. Every call is one request to the table
   service of the server's runtime, on the server's port of ravix.so; see README.md. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* A device's 16-byte encryption key, handed over by value. */
typedef struct {
  uint8_t bytes[16];
} netnode_key_t;

/* A 6-byte hardware address, handed over by value. */
typedef struct {
  uint8_t bytes[6];
} netnode_mac_t;

/* One device of a list reply: 108 bytes. */
typedef struct {
  uint32_t id;
  uint32_t code;
  uint32_t serialnum;
  uint8_t macaddr[6];
  char comment[50];
  char hw_name[20];
  char program_id[20];
} netnode_list_item_t;

#pragma pack(pop)

/* The list request: four integers (16, filter, greatest count, start id). */
enum { NETNODE_LIST_REQUEST_SIZE = 16, NETNODE_LIST_ITEM_SIZE = 108, NETNODE_LIST_MAX_ITEMS = 8,
       NETNODE_LIST_REPLY_SIZE = 12 + 8 * 108 };

/* Every call answers -1 for an unknown handle, no link, no answer in time, a malformed
   answer or a refusal of the service. */

/* Adds the device or updates its entry: 1 added, 0 updated. */
int32_t netnode_device_create(uint64_t handle, int32_t id, netnode_key_t key, int32_t time_to_fail,
                              netnode_mac_t mac);
/* Removes the device: its former index in the table (-1 also when it was unknown). */
int32_t netnode_device_delete(uint64_t handle, int32_t id);
/* 0 not in the table, 1 known, 2 registered, 3 in session. */
int32_t netnode_device_query(uint64_t handle, int32_t id);
/* values[0] := devices in the table, values[1] := devices waiting that are in session;
   count is the number of integers values holds (at least 1). 0 when done. */
int32_t netnode_device_count(uint64_t handle, int32_t* values, int32_t count);
/* One batch of the list: request holds the four integers, reply at least 876 bytes
   (offset 8: the number of items, offset 12: the items). 0: a full batch, more may follow;
   1: the last batch. */
int32_t netnode_device_list(uint64_t handle, const void* request, int32_t request_length, void* reply,
                            int32_t reply_length);

#ifdef __cplusplus
}
#endif
