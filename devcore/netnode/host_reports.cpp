#include "devcore/netnode/host_reports.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "devcore/core/host_messages.h"
#include "devcore/netnode/device_record.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr uint8_t kEnd = 0xFF;

std::atomic<int16_t>& type_word() {
  static std::atomic<int16_t> word{netnode_device_type};
  return word;
}

void put32(report_bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put16(report_bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

report_bytes device_head(uint32_t device_id) {
  report_bytes b{0x12};
  put32(b, device_id);
  b.push_back(kEnd);
  return b;
}

uint32_t id32(const netnode_device& d) { return static_cast<uint32_t>(d.id); }

int32_t send(const report_bytes& payload) {
  if (payload.empty()) return -1;
  const auto address = report_source_address();
  const hmsg_part part{payload.data(), static_cast<uint32_t>(payload.size())};
  return receive_hmsgx(address.data(), &part, 1);
}

int32_t send_logged(const report_bytes& payload) {
  const int32_t result = send(payload);
  if (result != 0) nn_log("netnode msg error: %d\n", result);
  return result;
}

}  // namespace

std::array<int16_t, 3> report_source_address() { return {2, type_word().load(), 0}; }

void set_report_type_word(int16_t type) { type_word() = type; }

report_bytes udata_completion_report(uint32_t device_id, uint16_t type, uint16_t code) {
  report_bytes b{0x14};
  put32(b, device_id);
  b.push_back(kEnd);
  put16(b, type);
  put16(b, code);
  return b;
}

report_bytes xcmd_failure_report(const std::vector<uint8_t>& request, uint8_t code) {
  constexpr std::size_t kFrom = 12;
  if (request.size() < 24 || request[0] != 22) return {};
  report_bytes b(request.begin() + kFrom, request.end());
  // The request carries the device id at 4 and the command id at 8.
  const uint8_t* id = &request[4];
  const uint8_t* cmdid = &request[8];
  b[0] = 0x17;
  std::copy_n(id, 4, &b[1]);
  b[5] = kEnd;
  b[6] = 0x00;
  std::copy_n(cmdid, 4, &b[7]);
  b[11] = code;
  return b;
}

report_bytes server_state_report(uint32_t number, uint16_t port, uint8_t state) {
  report_bytes b{0x18, state, static_cast<uint8_t>(number)};
  put16(b, port);
  b.push_back(kEnd);
  return b;
}

report_bytes candidate_report(const netnode_device& device) {
  report_bytes b{0x39};
  put32(b, 0);
  b.push_back(kEnd);
  put32(b, id32(device));
  b.insert(b.end(), device.hwaddr.begin(), device.hwaddr.end());
  b.insert(b.end(), device.text4.begin(), device.text4.end());
  return b;
}

report_bytes command_state_report(uint32_t device_id, uint32_t code, uint8_t parameter) {
  report_bytes b = device_head(device_id);
  b.push_back(1);
  b.push_back(1);
  put32(b, code);
  b.push_back(parameter);
  return b;
}

report_bytes device_event_report(uint32_t device_id, uint8_t kind, uint32_t value,
                                 const uint8_t* data, std::size_t length) {
  report_bytes b = device_head(device_id);
  b.push_back(1);
  b.push_back(kind);
  put32(b, value);
  b.push_back(kEnd);
  if (data && length > 0) b.insert(b.end(), data, data + length);
  return b;
}

report_bytes link_event_report(uint32_t device_id, uint8_t code, const uint8_t* data,
                               std::size_t length) {
  report_bytes b = device_event_report(device_id, 0x11, 1, nullptr, 0);
  b.push_back(0xAA);
  b.push_back(code);
  if (data && length > 0) b.insert(b.end(), data, data + length);
  return b;
}

report_bytes notice_report(uint32_t device_id, const uint8_t* body, std::size_t length) {
  report_bytes b = device_head(device_id);
  b.push_back(0x00);
  b.push_back(0x31);
  if (body && length > 0) b.insert(b.end(), body, body + length);
  return b;
}

report_bytes query_answer_report(uint8_t value) { return {0x46, 0x31, 0, 0, 0, value}; }

int32_t send_udata_completion(uint32_t device_id, uint16_t type, uint16_t code) {
  return send_logged(udata_completion_report(device_id, type, code));
}

int32_t send_xcmd_failure(const std::vector<uint8_t>& request, uint8_t code) {
  return send(xcmd_failure_report(request, code));
}

int32_t send_server_state(const netnode_server& server, uint8_t state) {
  const auto address = report_source_address();
  const report_bytes b = server_state_report(server.number, server.port, state);
  return receive_hmsg(address.data(), b.data(), static_cast<uint32_t>(b.size()));
}

int32_t send_candidate(const netnode_device& device) {
  const auto address = report_source_address();
  const report_bytes b = candidate_report(device);
  return receive_hmsg(address.data(), b.data(), static_cast<uint32_t>(b.size()));
}

int32_t send_command_state(const netnode_device& device, uint32_t code, uint8_t parameter) {
  return send_logged(command_state_report(id32(device), code, parameter));
}

int32_t send_device_event(const netnode_device& device, uint8_t kind, uint32_t value,
                          const uint8_t* data, std::size_t length) {
  return send(device_event_report(id32(device), kind, value, data, length));
}

int32_t send_link_event(const netnode_device& device, uint8_t code, const uint8_t* data,
                        std::size_t length) {
  return send(link_event_report(id32(device), code, data, length));
}

int32_t send_session_on(const netnode_device& device) {
  if (state().settings.no_session_reports) return 0;
  return send_link_event(device, link_session_on, nullptr, 0);
}

int32_t send_session_off(const netnode_device& device) {
  if (state().settings.no_session_reports) return 0;
  return send_link_event(device, link_session_off, nullptr, 0);
}

int32_t send_address_change(const netnode_device& device) {
  uint8_t data[6];
  const uint32_t address = device.peer_address;  // network byte order already
  std::memcpy(data, &address, 4);
  const uint16_t port = device.peer_port;
  data[4] = static_cast<uint8_t>(port >> 8);
  data[5] = static_cast<uint8_t>(port & 0xFF);
  return send_link_event(device, link_address, data, sizeof data);
}

int32_t send_serial_change(const netnode_device& device) {
  return send_device_event(device, event_serial_change, 1, device.serial.data(),
                           device.serial.size());
}

int32_t send_notice(uint32_t device_id, const uint8_t* body, std::size_t length) {
  return send(notice_report(device_id, body, length));
}

int32_t send_query_answer(uint8_t value) { return send(query_answer_report(value)); }

}  // namespace qardoa::devcore::netnode
