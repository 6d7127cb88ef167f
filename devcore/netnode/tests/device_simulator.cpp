#include "devcore/netnode/tests/device_simulator.h"

#include <arpa/inet.h>

#include <cstring>

#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_processor.h"

namespace qardoa::devcore::netnode::test {

device_simulator::device_simulator(uint32_t id, const key16& key, netnode_server* server,
                                   uint16_t port)
    : id_field(id), server_(server), port_(port) {
  derive_key_block(key, keys_);
  for (std::size_t i = 0; i < device_random.size(); ++i)
    device_random[i] = static_cast<uint8_t>(0xD0 + i);
}

std::optional<server_packet> device_simulator::open(const bytes& datagram) const {
  const bytes plain = unscrambled(datagram);
  if (plain.size() < 24) return std::nullopt;
  const uint16_t type = static_cast<uint16_t>(plain[14] | plain[15] << 8);
  const bool session = (type & 0x40) && registered;
  return open_server_packet(datagram, session ? session_keys_ : keys_);
}

void device_simulator::hand_over(const bytes& datagram, uint64_t received_at) {
  pkt_buf* buf = buffers()->take();
  if (!datagram.empty())
    std::memcpy(buf->data, datagram.data(), std::min<std::size_t>(datagram.size(), buf->capacity));
  buf->length = static_cast<uint32_t>(datagram.size());
  buf->server = server_;
  buf->peer.sin_family = AF_INET;
  buf->peer.sin_addr.s_addr = inet_addr("127.0.0.1");
  buf->peer.sin_port = htons(port_);
  buf->received_at = received_at ? received_at : now_ms();
  process_packet(buf);
}

std::vector<bytes> device_simulator::queued() {
  std::vector<bytes> out;
  while (pkt_buf* sent = buffers()->take_full()) {
    out.emplace_back(sent->data, sent->data + sent->length);
    buffers()->give_back(sent);
  }
  return out;
}

std::vector<server_packet> device_simulator::send_raw(const bytes& datagram, uint64_t received_at) {
  hand_over(datagram, received_at);
  std::vector<server_packet> out;
  for (const bytes& b : queued())
    if (auto p = open(b)) out.push_back(*p);
  return out;
}

std::vector<bytes> device_simulator::update(const bytes& message, bool good_crc) {
  bytes payload = message;
  uint32_t crc = crc_register(message.data(), message.size());
  if (!good_crc) crc ^= 1;
  for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  std::array<uint8_t, 8> seed{};
  for (auto& b : seed) b = seed_++;
  hand_over(device_clear_packet({id_field, 0x5501, 0, 0x0101, 0}, payload, seed), 0);
  return take_updates();
}

std::vector<bytes> device_simulator::take_updates() {
  update_datagrams = queued();
  std::vector<bytes> out;
  for (const bytes& datagram : update_datagrams) {
    const bytes p = unscrambled(datagram);
    if (p.size() < 28 || (p[12] | p[13] << 8) != 0x5501) continue;
    const std::size_t length = static_cast<std::size_t>(p[16] | p[17] << 8);
    if (p.size() != 24 + length || crc_register(&p[24], length) != 0) continue;
    out.emplace_back(p.begin() + 24, p.end() - 4);
  }
  return out;
}

std::vector<server_packet> device_simulator::send(uint16_t type, const bytes& payload,
                                                  uint64_t received_at) {
  const bool session = (type & 0x40) && registered && type != 0x20;
  std::array<uint8_t, 8> seed{};
  for (auto& b : seed) b = seed_++;
  return send_raw(device_packet({id_field, 1, type, 0x0101, 0}, payload,
                                session ? session_keys_ : keys_, seed),
                  received_at);
}

std::vector<server_packet> device_simulator::register_with(const bytes& serial) {
  bytes payload(device_random.begin(), device_random.end());
  payload.insert(payload.end(), serial.begin(), serial.end());
  auto answers = send(0x32, payload);
  if (answers.size() == 1 && answers[0].head.type == 0x33 && answers[0].payload.size() == 32) {
    aes128_encrypt_block(answers[0].payload.data(), device_random.data(), session_key_.data());
    derive_key_block(session_key_, session_keys_);
    registered = true;
  }
  return answers;
}

std::vector<server_packet> device_simulator::open_session(uint8_t flags) {
  auto answers = send(static_cast<uint16_t>(0x42 | flags << 8), {0xC1, 0xC2, 0xC3, 0xC4});
  if (answers.size() == 1 && (answers[0].head.type & 0xFF) == 0x43) {
    const bytes& p = answers[0].payload;
    session_id = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    server_number = static_cast<uint16_t>(p[8] | p[9] << 8);
    send_number = static_cast<uint16_t>(p[10] | p[11] << 8);
  }
  return answers;
}

bytes device_simulator::head(uint16_t n) const {
  return {static_cast<uint8_t>(session_id), static_cast<uint8_t>(session_id >> 8),
          static_cast<uint8_t>(session_id >> 16), static_cast<uint8_t>(session_id >> 24),
          static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
          static_cast<uint8_t>(server_number), static_cast<uint8_t>(server_number >> 8)};
}

std::vector<server_packet> device_simulator::session(uint16_t type, const bytes& data) {
  bytes payload = head(send_number++);
  payload.insert(payload.end(), data.begin(), data.end());
  return send(type, payload);
}

}  // namespace qardoa::devcore::netnode::test
