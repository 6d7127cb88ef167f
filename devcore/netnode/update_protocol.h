#pragma once

#include <cstddef>
#include <cstdint>

// The update and file-transfer protocol with devices: messages in packets
// with protocol word 0x5501, each with a CRC-32 trailer, and the periodic
// step that drives retries and time-outs.
//
// Message, little-endian:
//    0  2  message type
//    2  2  status or parameter (signed)
//    4  4  file id
//    8  4  offset, or size
//   12  4  count, or size
//   16  4  CRC value (names of the server's messages start here)
//   20     data
namespace qardoa::devcore::netnode {

struct pkt_buf;
struct ucb;
struct file_record;

namespace um {
constexpr std::size_t type = 0, status = 2, file_id = 4, offset = 8, count = 12, crc = 16,
                      data = 20, name = 16;
}

enum update_message : uint16_t {
  um_echo = 0,
  um_echo_reply = 1,
  um_file_query = 2,
  um_file_reply = 3,
  um_fragment_crc = 4,
  um_fragment_reply = 5,
  um_read = 6,
  um_read_reply = 7,
  um_start = 8,
  um_start_reply = 9,
  um_completed = 10,
  um_completed_reply = 11,
  um_get_version = 12,
  um_version_reply = 13,
  um_get_file = 14,
  um_get_file_reply = 15,
  um_write = 16,
  um_write_reply = 17,
  um_write_complete = 18,
  um_write_complete_reply = 19,
};

constexpr uint32_t update_retry_limit = 119;
constexpr uint64_t update_retry_step_ms = 5000;
constexpr uint64_t update_wait_ms = 600000;
constexpr uint64_t get_file_wait_ms = 10000;
constexpr uint64_t download_wait_ms = 1200000;
constexpr uint32_t download_retry_limit = 2;

// The driver's poll: retries and time-outs of transfers, file time-outs.
void netnode_poll();
// A received update message: 0 when the buffer was answered or released
// here, -1 when the packet processor is to release it.
int32_t update_handler(pkt_buf* buf);

// The messages the server starts; 0, or -1 when no buffer was free (the
// timer step sends again). The caller holds the store's lock.
int32_t up_start(uint64_t device_id, const ucb& block);
int32_t up_get_version(uint64_t device_id, uint16_t parameter);
// Starts a download of the named file: the status, with the new record in
// *made when one was created. A held file gets no host notices 8 and 9.
int32_t up_get_file(uint64_t device_id, uint32_t offset, uint32_t count, const char* name,
                    file_record** made, bool held = false);

// Ends an update with notice 6, or gives a download up with notice 10.
void end_update(ucb* block, int16_t status);
void terminate_download(ucb* block);

}  // namespace qardoa::devcore::netnode
