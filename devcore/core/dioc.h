#pragma once

#include <cstddef>
#include <cstdint>

// DIOC, the device I/O control channel: packet type 5 on a port. The host
// sends device requests, which become request control blocks (rcb) for the
// device drivers, and the host-message control packets.
//
// Packet: total length (16 bits, itself included), sub-code (16 bits), body.
//   1 request (from the host):  request id, command, data length N, N bytes,
//                                address word count K (signed), K words
//   2 response (to the host):   request id, status (low 16 bits), length M,
//                                M bytes; total 10 + M
//   3 host message (to the host), 4 confirmation, 5 port option: the
//     host-message layer.
extern "C" {
// One device request. The runtime allocates it and its copies; from the
// driver's dioc call until complete_rcb the driver owns it, and complete_rcb
// frees it. Field order is part of the plug-in interface.
struct rcb {
  void* link[2];       // free for the driver; 0 when handed over
  int32_t done;        // 1 after complete_rcb
  int32_t status;
  int32_t port;        // where the request came from
  int32_t req_id;      // 0 to 65535, returned in the response
  int32_t cmd;         // 0 to 65535
  int16_t* addr;       // word count K, then K words; word 1 is the device type
  uint8_t* data;       // none when empty
  int32_t data_size;
  uint8_t* resp_data;  // set by the driver, allocated with malloc; freed by complete_rcb
  int32_t resp_size;   // at most 65525
  void* drv;           // free for the driver
};

// Sends the response on the request's port and frees the block. Once per block.
void complete_rcb(rcb* request, int32_t status);
}

namespace qardoa::devcore {

constexpr int32_t packet_type_dioc = 5;

enum dioc_subcode : uint16_t {
  dioc_request = 1,
  dioc_response = 2,
  dioc_host_message = 3,
  dioc_confirm = 4,
  dioc_port_option = 5,
};

constexpr std::size_t dioc_header_size = 4;
constexpr std::size_t dioc_response_header_size = 10;
constexpr int32_t dioc_max_response = 65535 - 10;

// Statuses the runtime sets itself.
constexpr int32_t dioc_status_bad_address = 134;
constexpr int32_t dioc_status_no_driver = 142;

// One received DIOC packet: -1 when dropped or refused, else the handler's
// result. A malformed packet is dropped without an answer.
int32_t dioc_receive(int32_t port, const uint8_t* packet, int32_t length);
// Routes a request to its driver; -1 when it was answered at once.
int32_t dioc_dispatch(rcb* request);

}  // namespace qardoa::devcore
