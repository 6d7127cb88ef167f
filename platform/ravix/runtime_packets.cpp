#include "platform/ravix/runtime_packets.h"

#include <algorithm>
#include <cstring>

#include "devcore/bip/le_bytes.h"

namespace qardoa::ravix {

using devcore::get_le16;
using devcore::put_le16;

namespace {

constexpr std::size_t dioc_header = 4;

bytes dioc_packet(uint16_t subcode, std::size_t body) {
  bytes p(dioc_header + body);
  put_le16(p.data(), static_cast<uint16_t>(p.size()));
  put_le16(p.data() + 2, subcode);
  return p;
}

}  // namespace

bytes encode_device_request(uint16_t request_id, uint16_t command, const uint8_t* data,
                            std::size_t length, const uint16_t* words, std::size_t count) {
  bytes p = dioc_packet(dioc_request, 6 + length + 2 + 2 * count);
  uint8_t* at = p.data() + dioc_header;
  put_le16(at, request_id);
  put_le16(at + 2, command);
  put_le16(at + 4, static_cast<uint16_t>(length));
  at += 6;
  if (length) std::memcpy(at, data, length);
  at += length;
  put_le16(at, static_cast<uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) put_le16(at + 2 + 2 * i, words[i]);
  return p;
}

bytes encode_confirm(uint16_t number) {
  bytes p = dioc_packet(dioc_confirm, 4);
  put_le16(p.data() + 4, number);
  return p;
}

bytes encode_option(uint16_t index, uint16_t value) {
  bytes p = dioc_packet(dioc_option, 4);
  put_le16(p.data() + 4, index);
  put_le16(p.data() + 6, value);
  return p;
}

std::optional<uint16_t> dioc_subcode(const uint8_t* packet, std::size_t length) {
  if (length < dioc_header || get_le16(packet) < dioc_header || get_le16(packet) > length)
    return std::nullopt;
  return get_le16(packet + 2);
}

std::optional<device_response> decode_response(const uint8_t* packet, std::size_t length) {
  if (length < 10) return std::nullopt;
  const std::size_t total = get_le16(packet);
  const std::size_t size = get_le16(packet + 8);
  if (total != 10 + size || total > length) return std::nullopt;
  device_response r;
  r.request_id = get_le16(packet + 4);
  r.status = static_cast<int16_t>(get_le16(packet + 6));
  r.data.assign(packet + 10, packet + 10 + size);
  return r;
}

std::optional<host_message> decode_host_message(const uint8_t* packet, std::size_t length) {
  if (length < 10) return std::nullopt;
  const std::size_t total = get_le16(packet);
  const std::size_t data_length = get_le16(packet + 6);
  if (8 + data_length + 2 > total) return std::nullopt;
  const auto count = static_cast<int16_t>(get_le16(packet + 8 + data_length));
  if (count < 0) return std::nullopt;
  const std::size_t address_bytes = 2 + 2 * static_cast<std::size_t>(count);
  if (total != 8 + data_length + address_bytes || total + 8 > length) return std::nullopt;
  host_message m;
  m.number = get_le16(packet + 4);
  m.data.assign(packet + 8, packet + 8 + data_length);
  const uint8_t* address = packet + 8 + data_length;
  m.address_count = static_cast<uint16_t>(count);
  const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(count), max_address_words);
  for (std::size_t i = 0; i < kept; ++i) m.address[i] = get_le16(address + 2 + 2 * i);
  std::memcpy(m.tag, packet + total, 8);
  return m;
}

}  // namespace qardoa::ravix
