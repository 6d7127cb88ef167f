#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The runtime's packets as the host side writes and reads them. Every field is
// little-endian; received packets are checked before any field is read.
//
// DIOC (packet type 5): total length (2, this field included), sub-code (2), body.
//   1 device request, host to runtime:
//       request id (2), command (2), data length N (2), N bytes, address count K (2), K words
//   2 response: request id (2), status (2), length M (2), M bytes
//   3 host message: number (2), data length D (2), D bytes, address (count + words), tag (8);
//       the length field counts the packet without its tag
//   4 confirmation, host to runtime: number (2), status 0 (2)
//   5 port option, host to runtime: index (2), value (2)
// Runtime information (packet type 1): a request code (2); the answer starts with code + 1.
namespace qardoa::ravix {

using bytes = std::vector<uint8_t>;

constexpr uint16_t packet_runtime_info = 1;
constexpr uint16_t packet_dioc = 5;
constexpr uint16_t packet_xfile = 129;

constexpr uint16_t dioc_request = 1;
constexpr uint16_t dioc_response = 2;
constexpr uint16_t dioc_host_message = 3;
constexpr uint16_t dioc_confirm = 4;
constexpr uint16_t dioc_option = 5;

constexpr std::size_t max_address_words = 22;

bytes encode_device_request(uint16_t request_id, uint16_t command, const uint8_t* data,
                            std::size_t length, const uint16_t* words, std::size_t count);
bytes encode_confirm(uint16_t number);
bytes encode_option(uint16_t index, uint16_t value);

struct device_response {
  uint16_t request_id = 0;
  int32_t status = 0;  // sign-extended from its 16 bits
  bytes data;
};

struct host_message {
  uint16_t number = 0;
  bytes data;
  uint16_t address_count = 0;  // as sent, even above 22
  uint16_t address[max_address_words] = {};
  uint8_t tag[8] = {};
};

// The sub-code of a DIOC packet, empty when the packet is shorter than its header or
// than its own length field.
std::optional<uint16_t> dioc_subcode(const uint8_t* packet, std::size_t length);
// Empty when the lengths inside disagree with each other or with the packet.
std::optional<device_response> decode_response(const uint8_t* packet, std::size_t length);
std::optional<host_message> decode_host_message(const uint8_t* packet, std::size_t length);

}  // namespace qardoa::ravix
