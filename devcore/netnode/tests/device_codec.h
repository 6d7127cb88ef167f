#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "devcore/netnode/device_record.h"

// The device side of the packet protection, written from the packet layout:
// a device ciphers its payload with key-block bytes 0-15 and authenticates
// with bytes 32-47, and opens the server's packets with bytes 16-31 and
// 48-63. The device simulator grows from it.
namespace qardoa::devcore::netnode::test {

using bytes = std::vector<uint8_t>;

struct device_head {
  uint32_t id = 0;  // the whole identifier field
  uint16_t protocol = 0x0001;
  uint16_t type = 0;
  uint16_t random = 0;
  uint32_t counter = 0;
};

// A protected packet from a device, seeded with the seed.
bytes device_packet(const device_head& head, const bytes& payload, const key_block64& keys,
                    const std::array<uint8_t, 8>& seed = {1, 2, 3, 4, 5, 6, 7, 8});
// A packet whose payload goes in clear with no MAC (update and echo packets).
bytes device_clear_packet(const device_head& head, const bytes& payload,
                          const std::array<uint8_t, 8>& seed = {8, 7, 6, 5, 4, 3, 2, 1});

struct server_packet {
  device_head head;
  uint16_t length = 0;
  bytes payload;
};

// A packet of the server opened as a device opens it; none when the size or
// the MAC is wrong.
std::optional<server_packet> open_server_packet(bytes datagram, const key_block64& keys);
// Bytes 8 to the end unscrambled, nothing else.
bytes unscrambled(bytes datagram);

}  // namespace qardoa::devcore::netnode::test
