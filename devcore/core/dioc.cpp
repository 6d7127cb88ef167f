#include "devcore/core/dioc.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "devcore/bip/le_bytes.h"
#include "devcore/core/dev_drivers.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

constexpr std::size_t kRequestFixed = 6;  // request id, command, data length

void free_rcb(rcb* request) {
  std::free(request->addr);
  std::free(request->data);
  std::free(request->resp_data);
  std::free(request);
}

void send_response(const rcb& request) {
  const auto size = static_cast<std::size_t>(request.resp_size);
  std::vector<uint8_t> packet;
  try {
    packet.resize(dioc_response_header_size + size);
  } catch (const std::bad_alloc&) {
    log_printf(2, nullptr, "DIOC: no memory for dev_send()\n");
    return;
  }
  uint8_t* p = packet.data();
  put_le16(p, static_cast<uint16_t>(packet.size()));
  put_le16(p + 2, dioc_response);
  put_le16(p + 4, static_cast<uint16_t>(request.req_id));
  put_le16(p + 6, static_cast<uint16_t>(request.status));
  put_le16(p + 8, static_cast<uint16_t>(size));
  if (size) std::memcpy(p + dioc_response_header_size, request.resp_data, size);
  net_send(request.port, packet_type_dioc, packet.data(), static_cast<int32_t>(packet.size()));
}

// Copies of the request's data and address into a new block; none when
// memory runs out.
rcb* make_rcb(int32_t port, const uint8_t* body, std::size_t data_size, int16_t count) {
  auto* request = static_cast<rcb*>(std::calloc(1, sizeof(rcb)));
  if (!request) return nullptr;
  request->port = port;
  request->req_id = get_le16(body);
  request->cmd = get_le16(body + 2);
  request->data_size = static_cast<int32_t>(data_size);
  const uint8_t* data = body + kRequestFixed;
  const uint8_t* address = data + data_size;

  request->addr = static_cast<int16_t*>(std::malloc((static_cast<std::size_t>(count) + 1) * 2));
  if (data_size) request->data = static_cast<uint8_t*>(std::malloc(data_size));
  if (!request->addr || (data_size && !request->data)) {
    free_rcb(request);
    return nullptr;
  }
  if (data_size) std::memcpy(request->data, data, data_size);
  for (int i = 0; i <= count; ++i)
    request->addr[i] = static_cast<int16_t>(get_le16(address + 2 * static_cast<std::size_t>(i)));
  return request;
}

// Sub-code 1. The data and the whole address must lie within the total length;
// a negative word count cannot and is dropped like a truncated request.
int32_t receive_request(int32_t port, const uint8_t* packet, std::size_t total) {
  const uint8_t* body = packet + dioc_header_size;
  std::size_t room = total - dioc_header_size;
  if (room < kRequestFixed) return -1;
  const std::size_t data_size = get_le16(body + 4);
  room -= kRequestFixed;
  if (room < data_size + 2) return -1;
  const auto count = static_cast<int16_t>(get_le16(body + kRequestFixed + data_size));
  if (count < 0) return -1;
  if (room < data_size + 2 + 2 * static_cast<std::size_t>(count)) return -1;

  rcb* request = make_rcb(port, body, data_size, count);
  if (!request) return -1;
  return dioc_dispatch(request);
}

}  // namespace

int32_t dioc_receive(int32_t port, const uint8_t* packet, int32_t length) {
  if (!packet || length < static_cast<int32_t>(dioc_header_size)) return -1;
  const std::size_t total = get_le16(packet);
  if (static_cast<std::size_t>(length) < total || total < dioc_header_size) return -1;

  switch (get_le16(packet + 2)) {
    case dioc_request:
      return receive_request(port, packet, total);
    case dioc_confirm:
      if (total < dioc_header_size + 4) return -1;
      return hmsg_confirm(port, packet + dioc_header_size);
    case dioc_port_option:
      if (total < dioc_header_size + 4) return -1;
      return hmsg_set_option(port, packet + dioc_header_size);
    default:
      return 0;
  }
}

int32_t dioc_dispatch(rcb* request) {
  if (request->addr[0] <= 0) {
    log_printf(2, nullptr, "dioc: bad address (too short)\n");
    complete_rcb(request, dioc_status_bad_address);
    return -1;
  }
  const int32_t type = request->addr[1];
  dev_driver* driver = find_dev_driver(type);
  if (!driver) {
    log_printf(2, nullptr, "dioc: unknown device type: %i\n", type);
    complete_rcb(request, dioc_status_no_driver);
    return -1;
  }
  if (!driver->dioc) {
    log_printf(2, nullptr, "dioc: device does not support dioc calls\n");
    complete_rcb(request, dioc_status_no_driver);
    return -1;
  }
  const int32_t result = driver->dioc(request);
  if (result == 0) return 0;
  log_printf(2, nullptr, "dioc: '%s' refused: %i\n", driver->name ? driver->name : "", result);
  complete_rcb(request, result);
  return -1;
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" void complete_rcb(rcb* request, int32_t status) {
  if (!request) return;
  request->status = status;
  request->done = 1;
  if (request->resp_size > 0 && !request->resp_data) {
    log_printf(2, nullptr, "rcb %p resp_size = %i, resp_data = 0\n", static_cast<void*>(request),
               request->resp_size);
  } else if (request->resp_size < 0 || request->resp_size > dioc_max_response) {
    // The length would not fit the response's 16-bit length fields.
    log_printf(2, nullptr, "rcb %p resp_size = %i out of range\n", static_cast<void*>(request),
               request->resp_size);
  } else {
    send_response(*request);
  }
  free_rcb(request);
}
