#include "devcore/netnode/key_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "devcore/bip/tea.h"
#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/random_bytes.h"

namespace qardoa::devcore::netnode {
namespace {

uint32_t get_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bip::tea cipher(const key128& key) { return bip::tea(key, bip::tea_published_delta); }

uint32_t device_number(uint64_t device_id) { return static_cast<uint32_t>(device_id & key_slot_last); }

}  // namespace

uint32_t first_probe_slot(uint64_t device_id) { return (device_number(device_id) - 1) & 0xFFFF; }

key_record decode_key_slot(const key_slot_bytes& plain) {
  key_record r;
  r.number = get_le32(&plain[key_slot::number]);
  std::copy_n(&plain[key_slot::session_key], r.session_key.size(), r.session_key.begin());
  std::copy_n(&plain[key_slot::serial], r.serial.size(), r.serial.begin());
  std::memcpy(&r.address, &plain[key_slot::address], 4);
  r.port = static_cast<uint16_t>(plain[key_slot::port] | plain[key_slot::port + 1] << 8);
  return r;
}

key_slot_bytes encode_key_slot(uint32_t number, const key_record& record) {
  key_slot_bytes plain{};
  for (std::size_t i = 0; i < key_slot::number; ++i) plain[i] = random_byte();
  put_le32(&plain[key_slot::number], number);
  std::copy(record.session_key.begin(), record.session_key.end(), &plain[key_slot::session_key]);
  std::copy(record.serial.begin(), record.serial.end(), &plain[key_slot::serial]);
  std::memcpy(&plain[key_slot::address], &record.address, 4);
  plain[key_slot::port] = static_cast<uint8_t>(record.port & 0xFF);
  plain[key_slot::port + 1] = static_cast<uint8_t>(record.port >> 8);
  return plain;
}

key_store::~key_store() { close(); }

int key_store::open(const std::string& path, const key128& store_key) {
  std::lock_guard guard(lock_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return errno ? errno : EIO;
  key_ = store_key;
  return 0;
}

void key_store::close() {
  std::lock_guard guard(lock_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  key_.fill(0);
}

bool key_store::is_open() const {
  std::lock_guard guard(lock_);
  return fd_ >= 0;
}

int32_t key_store::read_slot(uint32_t slot, key_slot_bytes& plain) const {
  std::lock_guard guard(lock_);
  if (fd_ < 0 || slot > key_slot_last) return key_unavailable;
  const off_t at = static_cast<off_t>(slot) * static_cast<off_t>(key_slot_size);
  if (::pread(fd_, plain.data(), plain.size(), at) != static_cast<ssize_t>(plain.size()))
    return key_unavailable;
  if (std::all_of(plain.begin(), plain.end(), [](uint8_t b) { return b == 0; })) return key_empty;
  const bip::tea tea = cipher(key_);
  for (std::size_t i = 0; i < plain.size(); i += bip::tea_block_size) tea.decrypt_block(&plain[i]);
  return crc_register(plain.data(), plain.size()) == 0 ? key_ok : key_damaged;
}

int32_t key_store::write_slot(uint32_t slot, key_slot_bytes plain) {
  std::lock_guard guard(lock_);
  if (fd_ < 0 || slot > key_slot_last) return key_unavailable;
  put_le32(&plain[key_slot::check], crc_register(plain.data(), key_slot::check));
  const bip::tea tea = cipher(key_);
  for (std::size_t i = 0; i < plain.size(); i += bip::tea_block_size) tea.encrypt_block(&plain[i]);
  const off_t at = static_cast<off_t>(slot) * static_cast<off_t>(key_slot_size);
  if (::pwrite(fd_, plain.data(), plain.size(), at) != static_cast<ssize_t>(plain.size()))
    return key_unavailable;
  return 0;
}

std::optional<key_record> key_store::find_record(uint64_t device_id) const {
  const uint32_t number = device_number(device_id);
  for (uint32_t slot = first_probe_slot(device_id); slot <= key_slot_last; slot += probe_step) {
    key_slot_bytes plain{};
    if (read_slot(slot, plain) != key_ok) return std::nullopt;
    key_record r = decode_key_slot(plain);
    if (r.number == number) return r;
  }
  return std::nullopt;
}

int32_t key_store::save_record(uint64_t device_id, const key_record& record) {
  if (!is_open()) return key_unavailable;
  const uint32_t number = device_number(device_id);
  for (uint32_t slot = first_probe_slot(device_id); slot <= key_slot_last; slot += probe_step) {
    key_slot_bytes plain{};
    if (read_slot(slot, plain) == key_ok) {
      const uint32_t held = decode_key_slot(plain).number;
      if (held != 0 && held != number) continue;
    }
    return write_slot(slot, encode_key_slot(number, record));
  }
  return key_unavailable;
}

}  // namespace qardoa::devcore::netnode
