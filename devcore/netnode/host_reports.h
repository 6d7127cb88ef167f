#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Host messages the plug-in's own state changes produce. Each goes out with
// the plug-in's source address (the device type word, then 0) and no tag; the
// send functions answer the runtime's result: 0 queued, -1 not.
//
//   20 udata completion  14, id(4), FF, type(2), code(2)
//   23 xcmd failure      17, id(4), FF, 00, cmdid(4), code, request bytes from 24 on
//   24 server state      18, state, number, port(2), FF
//   57 candidate         39, 0(4), FF, id(4), hwaddr(6), text4(20)
//   18 device report     12, id(4), FF, then one of
//        command state   01, 01, code(4), parameter
//        event           01, kind, value(4), FF, data
//        link event      01, 11, 1(4), FF, AA, link code, data
//        notice          00, 31, body
//   query answer         46, 31, 0, 0, 0, value
namespace qardoa::devcore::netnode {

struct netnode_device;
struct netnode_server;

using report_bytes = std::vector<uint8_t>;

constexpr uint16_t netnode_device_type = 21;

// The counted word list every report carries: 2, type word, 0.
std::array<int16_t, 3> report_source_address();
void set_report_type_word(int16_t type);

enum link_code : uint8_t { link_session_off = 0, link_session_on = 1, link_address = 187 };
constexpr uint8_t event_serial_change = 21;

report_bytes udata_completion_report(uint32_t device_id, uint16_t type, uint16_t code);
// The kept xcmd request (24 bytes or more, first byte 22); empty otherwise.
report_bytes xcmd_failure_report(const std::vector<uint8_t>& request, uint8_t code);
report_bytes server_state_report(uint32_t number, uint16_t port, uint8_t state);
report_bytes candidate_report(const netnode_device& device);
report_bytes command_state_report(uint32_t device_id, uint32_t code, uint8_t parameter);
report_bytes device_event_report(uint32_t device_id, uint8_t kind, uint32_t value,
                                 const uint8_t* data, std::size_t length);
report_bytes link_event_report(uint32_t device_id, uint8_t code, const uint8_t* data,
                               std::size_t length);
report_bytes notice_report(uint32_t device_id, const uint8_t* body, std::size_t length);
// The answer to the host's query 13/17: one part, the plug-in as source.
report_bytes query_answer_report(uint8_t value);

int32_t send_udata_completion(uint32_t device_id, uint16_t type, uint16_t code);
int32_t send_xcmd_failure(const std::vector<uint8_t>& request, uint8_t code);
int32_t send_server_state(const netnode_server& server, uint8_t state);
int32_t send_candidate(const netnode_device& device);
int32_t send_command_state(const netnode_device& device, uint32_t code, uint8_t parameter);
int32_t send_device_event(const netnode_device& device, uint8_t kind, uint32_t value,
                          const uint8_t* data, std::size_t length);
int32_t send_link_event(const netnode_device& device, uint8_t code, const uint8_t* data,
                        std::size_t length);
// Nothing is sent, and 0 answered, under option ns.
int32_t send_session_on(const netnode_device& device);
int32_t send_session_off(const netnode_device& device);
int32_t send_address_change(const netnode_device& device);
int32_t send_serial_change(const netnode_device& device);
int32_t send_notice(uint32_t device_id, const uint8_t* body, std::size_t length);
int32_t send_query_answer(uint8_t value);

}  // namespace qardoa::devcore::netnode
