#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devcore/bip/frame_format.h"

// The plug-in's file store: files the host pushes to devices (updates) and
// files fetched from devices (downloads), the update control blocks that
// tie a device to a file, and the host's file requests (xfile) on packet
// type 129 and mx 97.
//
// xfile request and answer share one buffer, little-endian:
//    0  2  request type            | answer type
//    2  2  parameter (get_version) | status (signed)
//    4  4  device id or file id    | device id, file id or unchanged
//    8  4  flags or offset         | unchanged, or the file's state
//   12  4  size or count           | unchanged, or the size
//   16 16  MD5 digest or data      | data (read)
//   32     file name (create_file)
namespace qardoa::devcore::netnode {

constexpr std::size_t file_slot_count = 128;
constexpr std::size_t ucb_count = 1024;
constexpr std::size_t file_name_size = 260;
constexpr uint64_t default_file_timeout_ms = 3600000;
constexpr uint32_t default_max_transfer = 64u << 20;
constexpr int32_t packet_type_xfile = 129;
constexpr int32_t mx_xfile = 97;
// A request on packet type 129 is answered from a buffer that a frame of
// the host's transport can carry whole.
constexpr std::size_t xfile_packet_capacity = bip::max_received_payload;

namespace xf {
constexpr std::size_t type = 0, status = 2, id = 4, word8 = 8, word12 = 12, data = 16, name = 32;
}
static_assert(xf::data + 16 == xf::name);

enum xfile_request : uint16_t {
  xf_create_file = 2,
  xf_read = 4,
  xf_write_image = 6,
  xf_close = 10,
  xf_start_update = 12,
  xf_get_version = 14,
  xf_get_device_file = 16,
  xf_file_size = 18,
};

enum xfile_status : int16_t {
  xs_done = 0,
  xs_unknown = -1,
  xs_no_memory = -2,
  xs_no_slot = -3,
  xs_bad_range = -6,
  xs_short = -9,
  xs_not_open = -11,
  xs_not_found = -12,
  xs_complete = -13,
  xs_mismatch = -14,
  xs_in_progress = -15,
  xs_no_device = -16,
  xs_no_session = -17,
  xs_no_data = -100,
};

enum file_event : uint8_t {
  fe_created = 1,
  fe_closed = 2,
  fe_update_started = 5,
  fe_update_ended = 6,
  fe_version = 7,
  fe_download_ready = 8,
  fe_download_complete = 9,
  fe_download_given_up = 10,
  fe_video_stored = 11,
  fe_progress = 12,
};

constexpr uint32_t replace_update_flag = 1u << 29;
constexpr uint32_t progress_step = 10240;

enum file_state : uint8_t { file_writing = 0, file_complete = 1, file_receiving = 2 };

struct file_record {
  std::array<char, file_name_size> name{};
  uint32_t slot = 0;
  std::atomic<uint64_t> activity{0};  // millisecond clock; the video thread polls it
  uint8_t from_device = 0;
  std::atomic<uint8_t> state{file_writing};
  std::atomic<uint8_t> held{0};
  uint64_t users = 0;
  uint32_t file_id = 0;
  uint32_t written = 0;
  uint32_t size = 0;
  std::vector<uint8_t> data;
  uint32_t crc = 0;
  std::array<uint8_t, 16> digest{};

  // The part after the last '/' or '\\': the name the device sees.
  const char* base_name() const;
};

enum ucb_kind : uint8_t { ucb_update = 0, ucb_download = 1 };

struct ucb {
  uint8_t kind = ucb_update;
  uint8_t stage = 0;
  uint8_t retries = 0;
  uint32_t flags = 0;
  uint64_t device_id = 0;
  file_record* file = nullptr;
  uint32_t offset = 0, count = 0;
  uint32_t size_known = 0;
  uint32_t expected_size = 0, expected_crc = 0;
  uint64_t timer = 0;
  uint64_t timeout = 0;
  uint32_t progress_mark = 0;
};

// A host notice of the file store: report 18 in its notice form, body
// [file_event][status][extra]. Collected under the store's lock and sent
// once the outermost holder lets it go.
void queue_file_notice(uint64_t device_id, std::vector<uint8_t> body);
std::vector<uint8_t> file_notice_body(uint8_t event, int16_t status);
void append_le32(std::vector<uint8_t>& b, uint32_t v);

// The store: its slots, the control blocks and their lists, under one
// recursive lock.
class file_store {
 public:
  std::recursive_mutex& lock() { return lock_; }
  bool ready() const { return !blocks_.empty(); }

  // Allocates the blocks; false when memory is short.
  bool allocate();
  void clear();

  ucb* take_ucb();            // from the head of the free list, cleared; none when empty
  void give_back(ucb* block);  // to the tail

  std::vector<ucb*>& updates() { return updates_; }      // newest first
  std::vector<ucb*>& downloads() { return downloads_; }  // oldest first
  ucb* update_of(uint64_t device_id) const;
  ucb* download_of(uint64_t device_id, const file_record* file) const;
  // Takes the block off whichever list holds it.
  void unlink(ucb* block);

  file_record* slot(std::size_t i) const { return slots_[i].get(); }
  file_record* find_file(uint32_t file_id) const;
  file_record* find_same(uint32_t size, const std::array<uint8_t, 16>& digest) const;
  // A new record in the first empty slot; none when every slot is taken.
  file_record* new_file();
  void free_file(file_record* file);

  uint64_t file_timeout_ms = default_file_timeout_ms;
  uint32_t max_transfer = default_max_transfer;

 private:
  std::recursive_mutex lock_;
  std::array<std::unique_ptr<file_record>, file_slot_count> slots_;
  std::vector<ucb> blocks_;
  std::vector<ucb*> free_;
  std::size_t free_head_ = 0;
  std::vector<ucb*> updates_, downloads_;
};

file_store& files();

// Holds the store's lock; the outermost holder sends the queued notices
// after letting it go.
class store_lock {
 public:
  store_lock();
  ~store_lock();
  store_lock(const store_lock&) = delete;
  store_lock& operator=(const store_lock&) = delete;
};

// The next file id from the profile's counter, which survives restarts.
uint32_t next_file_id();

// "timeout" of section "files": a whole number with an optional unit s, m,
// h or d; anything else gives the default.
uint64_t parse_file_timeout(const char* text);

// "maxsize" of section "files": the most bytes a file of the store may
// hold when its size comes from outside; a whole number of bytes above 0,
// else the default of 64 MiB.
uint32_t parse_transfer_limit(const char* text);

// Runs one request in place: buffer holds length bytes of request and
// offers capacity bytes for the answer. The answer length, or -1 for no
// answer.
int32_t run_xfile(uint8_t* buffer, int32_t length, int32_t capacity);

void init_updates();
void end_file_store();

// "ucb list:" and "downloads:" logs.
void log_ucb_list();
void log_download_list();

}  // namespace qardoa::devcore::netnode
