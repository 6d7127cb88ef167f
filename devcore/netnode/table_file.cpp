#include "devcore/netnode/table_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "devcore/core/runtime_folders.h"
#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/installation_keys.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr uint32_t kIdMask = 0xFFFFFF;
constexpr std::size_t kNotFoundLimit = 4120;

bool has_signature(const uint8_t* p) { return std::memcmp(p, table_signature, 3) == 0; }

// The base of the table, or none after logging why there is none.
std::optional<std::size_t> table_base(const uint8_t* bytes, std::size_t size) {
  if (size > table_header_size && has_signature(bytes)) return 0;
  if (size > table_preamble + table_header_size && has_signature(bytes + table_preamble))
    return table_preamble;
  nn_log(size > kNotFoundLimit ? "signature not found\n" : "netnode: invalid signature\n");
  return std::nullopt;
}

// The file mapped read-only for the life of the object.
class mapped_table {
 public:
  ~mapped_table() {
    if (bytes_) ::munmap(bytes_, size_);
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      nn_log("netnode: file '%s' couldn't be opened: error %d\n", path.c_str(), errno);
      return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      nn_log("netnode: could not get size of file file '%s': error %d\n", path.c_str(), errno);
      return false;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ == 0) return true;  // nothing to map; the signature check refuses it
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) {
      nn_log("netnode: mmap(): error %d\n", errno);
      return false;
    }
    bytes_ = static_cast<uint8_t*>(p);
    return true;
  }
  const uint8_t* bytes() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  int fd_ = -1;
  uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

bool all_zero(const uint8_t* p, std::size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// Devices whose id is not among the records' ids leave the table. The ids
// are compared as the add step makes them, from the low 24 bits.
int remove_unlisted(device_table& table, const table_records& r) {
  std::vector<uint64_t> listed;
  listed.reserve(r.count);
  for (uint32_t i = 0; i < r.count; ++i)
    listed.push_back(le32_at(r.first + std::size_t{i} * r.record_size) & kIdMask);
  std::sort(listed.begin(), listed.end());
  int removed = 0;
  std::lock_guard guard(table.lock());
  for (int64_t i = 0; netnode_device* d = table.at(i);) {
    if (std::binary_search(listed.begin(), listed.end(), d->id)) {
      ++i;
      continue;
    }
    table.remove_at(i);
    table.release(d);
    ++removed;
  }
  return removed;
}

}  // namespace

std::optional<table_records> check_table_bytes(const uint8_t* bytes, std::size_t size) {
  if (!bytes) size = 0;
  const std::optional<std::size_t> found = table_base(bytes, size);
  if (!found) return std::nullopt;
  const std::size_t base = *found;
  nn_log("signature found at 0x%08x\n", static_cast<unsigned>(base));
  const uint8_t* h = bytes + base;
  const uint32_t covered = le32_at(h + table_field::covered);
  const uint32_t count = le32_at(h + table_field::records);
  const uint32_t record_size = le32_at(h + table_field::record_size);
  nn_log("netnode tab: %c%c%c %02x %08x %08x %08x\n", h[0], h[1], h[2], h[table_field::version],
         covered, count, record_size);
  if (uint64_t{base} + covered > size) {
    nn_log("netnode: invalid size %x + %x = %x > %x\n", covered, static_cast<unsigned>(base),
           static_cast<unsigned>(base + covered), static_cast<unsigned>(size));
    return std::nullopt;
  }
  if (const uint32_t crc = crc_register(h, covered); crc != 0) {
    nn_log("netnode: invalid crc %08x\n", crc);
    return std::nullopt;
  }
  if (count < 1 || count > table_max_records) {
    nn_log("netnode tab: invalid num_rec (%d)\n", static_cast<int>(count));
    return std::nullopt;
  }
  if (record_size < table_min_record) {
    nn_log("netnode tab: invalid rec_num (%d)\n", static_cast<int>(record_size));
    return std::nullopt;
  }
  // Only checked bytes may describe devices.
  if (table_header_size + uint64_t{count} * record_size > covered) {
    nn_log("netnode tab: records beyond the covered length (%d x %d > %d)\n",
           static_cast<int>(count), static_cast<int>(record_size), static_cast<int>(covered));
    return std::nullopt;
  }
  return table_records{h + table_header_size, count, record_size};
}

table_totals update_device_table(device_table& table, const table_records& r,
                                 const std::optional<key16>& default_key) {
  table_totals t;
  plugin_state& s = state();
  table.busy().fetch_add(1);
  s.table_updating = true;
  nn_log("updating device table(%d):\n", table.count());
  nn_log("updating: removing unused devices:\n");
  t.removed = remove_unlisted(table, r);
  nn_log("updating: removed %d devices.\n", t.removed);

  nn_log("updating: adding new devices:\n");
  for (uint32_t i = 0; i < r.count; ++i) {
    const uint8_t* rec = r.first + std::size_t{i} * r.record_size;
    const uint64_t id = le32_at(rec + table_field::rec_id) & kIdMask;
    key16 key;
    std::memcpy(key.data(), rec + table_field::rec_key, key.size());
    if (all_zero(key.data(), key.size())) {
      if (!default_key) {
        nn_log("updating: device %d skipped: no '%s' for its empty key\n", static_cast<int>(id),
               device_key_name);
        continue;
      }
      key = *default_key;
    }
    const uint64_t period = le32_at(rec + table_field::rec_period);
    const uint8_t* hwaddr = r.record_size >= table_hwaddr_record ? rec + table_field::rec_hwaddr
                                                                  : nullptr;
    const int32_t change = table.add_or_update(id, key, period, hwaddr);
    if (change == device_added)
      ++t.added;
    else if (change == device_unchanged)
      ++t.kept;
    else if (change > 0)
      ++t.modified;
  }
  nn_log("updating: total %d added %d modified %d kept %d.\n", static_cast<int>(r.count), t.added,
         t.modified, t.kept);
  nn_log("updating complete.\n");
  s.table_updating = false;
  table.busy().fetch_sub(1);
  return t;
}

int load_table_file(const std::string& path) {
  device_table* table = state().table.get();
  if (!table) return -1;
  mapped_table file;
  if (!file.open(path)) return -1;
  const std::optional<table_records> records = check_table_bytes(file.bytes(), file.size());
  if (!records) return -1;
  const std::optional<key16> default_key = read_installation_key(get_conf_path(), device_key_name);
  update_device_table(*table, *records, default_key);
  return 0;
}

int32_t read_table_bytes(const std::string& path, uint64_t offset, uint32_t length, uint8_t* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    nn_log("could not open tab file '%s'\n", path.c_str());
    return -1;
  }
  if (length > 0) std::memset(out, 0, length);
  std::size_t done = 0;
  int32_t result = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      nn_log("could not read tab file '%s'\n", path.c_str());
      result = -1;
      break;
    }
    if (n == 0) break;  // past the end: zeros
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return result;
}

int32_t write_table_bytes(const std::string& path, uint64_t offset, uint32_t length,
                          const uint8_t* data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    nn_log("could not open tab file '%s'\n", path.c_str());
    return -1;
  }
  int32_t result = 0;
  if (length == 0) {
    if (::ftruncate(fd, static_cast<off_t>(offset)) != 0) result = -1;
  } else {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pwrite(fd, data + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        result = -1;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  if (result != 0) nn_log("could not write tab file '%s'\n", path.c_str());
  ::close(fd);
  return result;
}

}  // namespace qardoa::devcore::netnode
