#pragma once

#include <cstddef>
#include <cstdint>

#include "devcore/core/xapi_service.h"

// The device table service, mx 64: the host creates, deletes and queries
// devices one by one, counts and lists them, and asks for a server's port and
// bind address. Request and reply share one block of table_service_block
// bytes, zero past the received ones; the reply never leaves it. Little-endian:
//    0  2  service: 0x401 devices, 0x402 servers
//    2  2  function
//    4  4  argument (device id, count field or index)
// Reply: bytes 0 to 1 the status (signed) where the function has one; the
// rest keeps the request's bytes unless overwritten.
//
// Device information (functions 5 and 6), 104 bytes:
//    0  4  info1         8  6  hwaddr       64 20  text2
//    4  4  info2        14 50  text1        84 20  text3
// each text cut to its field and padded with zero bytes.
namespace qardoa::devcore::netnode {

constexpr int32_t table_service_mx = 64;
constexpr std::size_t table_service_block = xapi_max_data;

constexpr uint16_t service_devices = 0x401;
constexpr uint16_t service_servers = 0x402;

enum device_function : uint16_t {
  df_create = 0,
  df_delete = 1,
  df_query = 2,
  df_count = 4,
  df_next = 5,
  df_list = 6,
};
constexpr uint16_t sf_server_info = 2;

namespace dinfo {
constexpr std::size_t info1 = 0, info2 = 4, hwaddr = 8, text1 = 14, text2 = 64, text3 = 84;
constexpr std::size_t size = 104;
constexpr std::size_t text1_size = 50, text23_size = 20;
}  // namespace dinfo
static_assert(dinfo::hwaddr + 6 == dinfo::text1);
static_assert(dinfo::text1 + dinfo::text1_size == dinfo::text2);
static_assert(dinfo::text3 + dinfo::text23_size == dinfo::size);

constexpr std::size_t list_entry_size = 4 + dinfo::size;
constexpr uint32_t list_max_entries = 8;
static_assert(16 + list_entry_size * list_max_entries <= table_service_block);

// The handler: the reply's length, or -1 when the request is not for this
// service. data is a block of table_service_block bytes holding length
// request bytes.
int32_t table_service(void* data, int32_t length);

}  // namespace qardoa::devcore::netnode
