#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "devcore/netnode/installation_keys.h"

// The key store "netnode.db": the session keys, serials and last addresses of
// registered devices, so that a restart does not make every device register
// again. A flat array of 64-byte slots indexed through the device number; each
// slot is enciphered whole (eight TEA blocks under the store key) and carries
// a check value.
//
// Plain slot:
//   0  26 filler from the random-byte generator
//  26   4 device number: the low 24 bits of the id, little-endian
//  30  16 session key
//  46   8 serial
//  54   4 IPv4 address of the peer, network byte order
//  58   2 port of the peer, little-endian
//  60   4 check: the CRC register after bytes 0 to 59, little-endian
namespace qardoa::devcore::netnode {

constexpr std::size_t key_slot_size = 64;
constexpr uint32_t key_slot_last = 0xFFFFFF;

namespace key_slot {
constexpr std::size_t filler = 0, number = 26, session_key = 30, serial = 46, address = 54,
                      port = 58, check = 60;
}
static_assert(key_slot::check + 4 == key_slot_size);

enum key_store_result : int32_t {
  key_ok = 0,
  key_unavailable = -1,  // store closed, slot beyond the last, read or write short
  key_empty = -3,
  key_damaged = -4,
};

struct key_record {
  uint32_t number = 0;
  std::array<uint8_t, 16> session_key{};
  std::array<uint8_t, 8> serial{};
  uint32_t address = 0;  // network byte order
  uint16_t port = 0;
};

using key_slot_bytes = std::array<uint8_t, key_slot_size>;

class key_store {
 public:
  ~key_store();

  // 0, or the system error number. The file is created with mode 0600.
  int open(const std::string& path, const key128& store_key);
  void close();
  bool is_open() const;

  // key_store_result; on key_ok the buffer holds the plain slot.
  int32_t read_slot(uint32_t slot, key_slot_bytes& plain) const;
  // Sets the check value, enciphers and writes; 0 or -1.
  int32_t write_slot(uint32_t slot, key_slot_bytes plain);

  std::optional<key_record> find_record(uint64_t device_id) const;
  // 0, or -1 (closed, no slot left on the device's probe sequence, short write).
  int32_t save_record(uint64_t device_id, const key_record& record);

 private:
  mutable std::mutex lock_;
  int fd_ = -1;
  key128 key_{};
};

// The first slot of a device's probe sequence; each further slot adds 0x10000.
uint32_t first_probe_slot(uint64_t device_id);
constexpr uint32_t probe_step = 0x10000;

// The plain slot's fields, and a plain slot from them (filler from the generator).
key_record decode_key_slot(const key_slot_bytes& plain);
key_slot_bytes encode_key_slot(uint32_t number, const key_record& record);

}  // namespace qardoa::devcore::netnode
