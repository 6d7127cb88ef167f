#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "devcore/netnode/device_record.h"

// Device packets, one per UDP datagram, little-endian:
//
//    0  8  scrambler seed (sent in clear)
//    8  4  device identifier: bits 0-23 the id, bit 31 a factory id
//   12  2  protocol word
//   14  2  type word: low byte the packet type, high byte its flags
//   16  2  payload length L
//   18  2  random bytes
//   20  4  packet counter (the server's mixed transmit counter)
//   24  L  payload
//
// A protected packet (protocol 0x0001 and every unlisted value) carries the
// payload enciphered and an 8-byte MAC behind it: L + 32 bytes. An update
// packet (0x5501) carries it in clear: L + 24 bytes. Bytes 8 to the end are
// scrambled.
namespace qardoa::devcore::netnode {

struct pkt_buf;

constexpr std::size_t pkt_off_id = 8;
constexpr std::size_t pkt_off_protocol = 12;
constexpr std::size_t pkt_off_type = 14;
constexpr std::size_t pkt_off_length = 16;
constexpr std::size_t pkt_off_random = 18;
constexpr std::size_t pkt_off_counter = 20;
constexpr std::size_t pkt_head_size = 24;
constexpr std::size_t pkt_protected_extra = 32;  // head and MAC

constexpr uint16_t proto_protected = 0x0001;
constexpr uint16_t proto_update = 0x5501;
constexpr uint16_t proto_reserved = 0xDD01;
constexpr uint16_t proto_echo = 0xC9EB;

constexpr uint16_t type_session_keyed = 0x40;  // type words keyed with the session keys

constexpr uint32_t factory_id_bit = 0x80000000u;
// The identifier a received packet is looked up by: bits 24-30 ignored.
constexpr uint32_t lookup_identifier(uint32_t field) { return field & 0x80FFFFFFu; }

uint16_t le16_at(const uint8_t* p);
uint32_t le32_at(const uint8_t* p);
void store_le16(uint8_t* p, uint16_t v);
void store_le32(uint8_t* p, uint32_t v);

// Builds, protects and queues a packet for the buffer's device; the payload
// stands at offset 24. The session key block serves type words with bit 6
// set once the device is registered, the device key block all others. The
// transmit queue's result, or -1 (the buffer then stays with the caller).
int32_t send_pkt(pkt_buf* buf, uint16_t type, uint32_t length);

// Fills the head, protects the payload with the key block and queues the
// buffer (also the provisioning reply, with a factory key block).
int32_t build_packet(pkt_buf* buf, uint32_t device_id, const key_block64& keys, uint16_t type,
                     uint32_t length);

// The update protocol's variant: the caller has set offsets 8 to 15 and the
// payload; no cipher, no MAC.
int32_t build_light_packet(pkt_buf* buf, uint32_t length);

// Opening a received datagram, steps 1 to 4: size, unscrambling, the echo
// probe, the length check.
enum class open_step { drop, echoed, go_on };
open_step open_packet_head(pkt_buf& buf);
// Steps 6 to 8 for the device's key block: size mismatch, payload cipher, MAC.
// False when the MAC is wrong.
bool open_packet_body(pkt_buf& buf, const key_block64& keys);

// The factory key and key block of a factory identifier, from the
// installation's master key; false (logged) when no master key is set.
bool factory_keys(uint32_t factory_id, key16& key, key_block64& block);

}  // namespace qardoa::devcore::netnode
