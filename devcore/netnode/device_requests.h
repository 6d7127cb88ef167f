#pragma once

#include <cstddef>
#include <cstdint>

#include "devcore/core/dioc.h"

// Device requests of the host (DIOC) and the server commands they carry: the
// driver's dioc entry. A request is either refused at once with a status, or
// accepted (0) and then completed here, at once or when its device answers.
//
// Address (16-bit words after the count K):
//   K = 2: device type, 0                        the plug-in itself
//   K = 6: device type, any, id low, id high, 1, any   a device
//
// Request codes for the plug-in itself, w0 and w1 the first two data words,
// the table-file offset (option 5 of the port << 16) | w0:
//   0 read a table byte    1 write data byte 2    2 reload the table
//   5 reset                6 read w1 bytes        7 write w1 bytes from data byte 4
//   8 state                9 server command       10 data byte 0 = length, command
//
// Server command byte 0: 5 maintenance window, 13 query, 18 device command,
// 19 user data, 22 extended command, 57 candidate list, 235 maintenance.
//
// Extended command (xcmd):
//    0  1  22
//    4  4  device id
//    8  4  cmdid
//   12  4  maximum retransmissions
//   16  4  acknowledgement time-out in ms
//   20  4  inner length n, above 6
//   24  n  inner device command
// Device command:
//    0  1  18
//    1  4  device id (an xcmd's own id counts instead)
//    6  1  command type t
//    7  m  data: c, u, z, d, -, p when m is above 5
// User data:
//    0  1  19
//    1  4  device id
//    6  2  udata type
//    8  2  length D
//   10  D  user data
namespace qardoa::devcore::netnode {

namespace xcmd_field {
constexpr std::size_t id = 4, cmdid = 8, retries = 12, timeout = 16, length = 20, inner = 24;
}
namespace dcmd_field {
constexpr std::size_t id = 1, type = 6, data = 7;
}
namespace udata_field {
constexpr std::size_t id = 1, type = 6, length = 8, data = 10;
}
static_assert(xcmd_field::length + 4 == xcmd_field::inner);
static_assert(udata_field::length + 2 == udata_field::data);

enum server_command_code : uint8_t {
  sc_reglament = 5,
  sc_query = 13,
  sc_device_command = 18,
  sc_udata = 19,
  sc_xcmd = 22,
  sc_candidates = 57,
  sc_maintenance = 235,
};

// Statuses of refusals beyond the request codes.
constexpr int32_t status_bad_address = 134;
constexpr int32_t status_not_initialised = 142;
constexpr int32_t status_foreign_address = 147;

int32_t netnode_dioc(rcb* request);

// A server command (request codes 9 and 10): 0 when accepted, the rcb then
// being completed here; otherwise the status to refuse it with.
int32_t server_command(rcb* request, const uint8_t* cmd, std::size_t length);
// Device command or xcmd: 0 when queued or answered, else the status.
int32_t netnode_parse_cmd(rcb* request, const uint8_t* cmd, std::size_t length);
// User data for a device; always completes the rcb, and answers 0.
int32_t enqueue_udata(rcb* request, const uint8_t* cmd, std::size_t length);

// The next command number of a device: 255 is followed by 2.
uint8_t next_cmd_number(uint8_t current);

}  // namespace qardoa::devcore::netnode
