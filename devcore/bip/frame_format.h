#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devcore/bip/cipher_method.h"

// The bip frame: an 8-byte header, the payload and random filler up to the
// cipher's alignment; the whole frame is enciphered as one unit.
//
//   offset size
//   0      2    packet type (0 = keep-alive)
//   2      2    frame number: frames sent before in this direction, mod 65536
//   4      2    sequence: payload bytes sent before in this direction, mod 65536
//   6      2    payload length L
//   8      L    payload
//   8+L    F    filler (F = 0 for the methods 0 and 4)
//
// Numbers are little-endian; both directions of a connection count from 0.
namespace qardoa::devcore::bip {

constexpr std::size_t frame_header_size = 8;
constexpr std::size_t max_payload = 65535;
// A receiver holds at most this much of a frame, so a longer payload can be
// sent but never received.
constexpr std::size_t receive_buffer_size = 2048;
constexpr std::size_t max_received_payload = receive_buffer_size - frame_header_size;
constexpr uint16_t packet_type_keepalive = 0;

struct frame_header {
  uint16_t type = 0;
  uint16_t number = 0;
  uint16_t sequence = 0;
  uint16_t length = 0;
};

void encode_frame_header(const frame_header& header, uint8_t out[frame_header_size]);
frame_header decode_frame_header(const uint8_t in[frame_header_size]);

// What the next frame in one direction carries.
struct frame_counters {
  uint16_t number = 0;
  uint16_t sequence = 0;

  // The header of the next frame; advances the counters past it.
  frame_header next(uint16_t type, uint16_t length);
};

// Builds the enciphered frame of one packet into out: header, payload, random
// filler. false (out untouched) when the payload is longer than 65,535 bytes.
bool build_frame(cipher_method& cipher, frame_counters& counters, uint16_t type,
                 const uint8_t* payload, std::size_t length, std::vector<uint8_t>& out);

// Bytes as two hexadecimal digits each, with "-" after the 8th (between the
// header and the payload of a frame).
std::string dump_bytes(const uint8_t* data, std::size_t length);

// Random filler bytes.
void fill_random(uint8_t* data, std::size_t length);

}  // namespace qardoa::devcore::bip
