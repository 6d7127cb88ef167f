#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "devcore/netnode/device_record.h"
#include "devcore/netnode/tests/device_codec.h"

// A device as the server sees it over UDP: it builds its packets with the
// device codec, hands them to the packet processor as received datagrams and
// opens the answers with its own keys.
namespace qardoa::devcore::netnode {
struct netnode_server;
}

namespace qardoa::devcore::netnode::test {

class device_simulator {
 public:
  device_simulator(uint32_t id_field, const key16& key, netnode_server* server,
                   uint16_t port = 40001);

  // One datagram to the server; the answers it queued, opened.
  std::vector<server_packet> send(uint16_t type, const bytes& payload, uint64_t received_at = 0);
  std::vector<server_packet> send_raw(const bytes& datagram, uint64_t received_at = 0);

  // An update message (protocol 0x5501) with its CRC trailer, or a wrong
  // one; the update messages the server queued, trailers checked and cut.
  std::vector<bytes> update(const bytes& message, bool good_crc = true);
  // The update messages the server queued on its own.
  std::vector<bytes> take_updates();
  // The datagrams of the last update() or take_updates(), as sent.
  std::vector<bytes> update_datagrams;

  // The exchanges of the link layer; each returns the answers.
  std::vector<server_packet> register_with(const bytes& serial = {1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<server_packet> open_session(uint8_t flags = 0);
  // A session packet with the session head and the next send number.
  std::vector<server_packet> session(uint16_t type, const bytes& data);
  // The session head with the given send number.
  bytes head(uint16_t send_number) const;

  const key_block64& keys() const { return keys_; }
  const key_block64& session_keys() const { return session_keys_; }
  const key16& session_key() const { return session_key_; }
  bool registered = false;
  uint32_t session_id = 0;
  uint16_t send_number = 1;
  uint16_t server_number = 0;
  uint32_t id_field;
  std::array<uint8_t, 16> device_random{};

 private:
  std::optional<server_packet> open(const bytes& datagram) const;
  void hand_over(const bytes& datagram, uint64_t received_at);
  static std::vector<bytes> queued();

  key_block64 keys_{};
  key16 session_key_{};
  key_block64 session_keys_{};
  netnode_server* server_;
  uint16_t port_;
  uint8_t seed_ = 1;
};

}  // namespace qardoa::devcore::netnode::test
