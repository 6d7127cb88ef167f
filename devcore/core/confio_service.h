#pragma once

#include <cstddef>
#include <cstdint>

// confio: the host reads, writes, replaces and deletes files in the runtime's
// folders over a port. Requests and replies are the payload of packet type
// 16358, little-endian:
//   0    4  request tag, returned unchanged
//   4    1  code: request 0x20 to 0x28, reply 0x40 to 0x47
//   5    1  reply: 0, or the restart result's low byte
//   6    2  reply: bytes of the fields (CRC not counted)
//   8    n  fields of the code
//   8+n  4  CRC-32/JAMCRC of the bytes before it
// Files are reached through handles: open a name in a folder kind, then work
// by number in pieces of at most 1,024 bytes. Handles unused for 300 s expire.
extern "C" {
// Seeds the handle numbers and registers the handler of packet type 16358; 0.
int32_t init_confio();
// Removes the registration and the handles; 0.
int32_t exit_confio();
// The packet intake's entry: -1 for a packet that is too small, fails the
// CRC, has an unknown code or lacks the fields of its code; 0 otherwise.
int32_t confio_receive(int32_t port, const void* data, int32_t length);
}

namespace qardoa::devcore {

constexpr int32_t packet_type_confio = 16358;
constexpr std::size_t confio_header_size = 8;
constexpr std::size_t confio_crc_size = 4;
constexpr std::size_t confio_max_piece = 1024;
// The longest file path (folder, "/", name) the service builds.
constexpr std::size_t confio_path_max = 311;
constexpr int64_t confio_handle_lifetime_s = 300;

enum confio_code : uint8_t {
  confio_open = 0x20,
  confio_new_temporary = 0x21,
  confio_information = 0x22,
  confio_digest = 0x23,
  confio_read = 0x24,
  confio_write = 0x25,
  confio_delete = 0x26,
  confio_rename = 0x27,
  confio_restart = 0x28,
};
// A reply's code is its request's code plus 0x20; delete and restart share 0x46.
constexpr uint8_t confio_reply_offset = 0x20;

// Results of the replies.
constexpr int32_t confio_refused = -1;  // no handle, the system refused, or a bad name or count
constexpr int32_t confio_unknown_handle = -2;
constexpr int32_t confio_missing_file = -3;
constexpr int32_t confio_cannot_open = -4;

// CRC-32/JAMCRC: reflected polynomial 0xEDB88320, start 0xFFFFFFFF, no final
// inversion. A packet is whole when the CRC over it, trailer included, is 0.
uint32_t confio_crc(const uint8_t* bytes, std::size_t count);

// Handles the service holds now.
std::size_t confio_handle_count();
// The last handle number issued (the seed right after init_confio).
uint32_t confio_last_handle();
// The seed of the handle numbers for a time in seconds.
uint32_t confio_seed(uint32_t seconds);

}  // namespace qardoa::devcore
