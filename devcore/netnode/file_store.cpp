#include "devcore/netnode/file_store.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "devcore/core/mx_table.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/pconfig_store.h"
#include "devcore/core/runtime_folders.h"
#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/host_reports.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/random_bytes.h"
#include "devcore/netnode/update_protocol.h"
#include "devcore/netnode/video_files.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr std::size_t kUcbLogLimit = 100;

struct pending_notice {
  uint64_t device_id;
  std::vector<uint8_t> body;
};

std::mutex& notice_lock() {
  static std::mutex m;
  return m;
}
std::vector<pending_notice>& notices() {
  static std::vector<pending_notice> v;
  return v;
}
thread_local int t_store_depth = 0;

void send_queued_notices() {
  std::vector<pending_notice> out;
  {
    std::lock_guard guard(notice_lock());
    out.swap(notices());
  }
  for (const pending_notice& n : out)
    send_notice(static_cast<uint32_t>(n.device_id), n.body.data(), n.body.size());
}

std::string profile_file() {
  const std::string& p = state().settings_path;
  return p.empty() ? std::string(get_data_path()) + "/netnode.dat" : p;
}

int32_t random_positive() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | random_byte();
  v &= 0x7FFFFFFF;
  return v == 0 ? 1 : static_cast<int32_t>(v);
}

int32_t xf_answer(uint8_t* b, uint16_t type, int16_t status, int32_t length) {
  store_le16(b + xf::type, type);
  store_le16(b + xf::status, static_cast<uint16_t>(status));
  return length;
}

int32_t xf_too_short(uint8_t* b, uint16_t answer_type) { return xf_answer(b, answer_type, xs_short, 4); }

// Names from the host travel to devices; they may not look like paths out
// of a folder or carry control bytes.
bool acceptable_name(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return false;
  if (std::strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
  return true;
}

// The text from the offset, cut at its terminator or at the message end.
void copy_name(char (&out)[file_name_size], const uint8_t* b, int32_t length, std::size_t at) {
  std::size_t n = 0;
  for (std::size_t i = at; i < static_cast<std::size_t>(length) && b[i] && n + 1 < file_name_size; ++i)
    out[n++] = static_cast<char>(b[i]);
  out[n] = 0;
}

bool md5_matches(const file_record& f) {
  uint8_t md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(f.data.data(), f.size, md, &n, EVP_md5(), nullptr) != 1 || n != 16) return false;
  return std::memcmp(md, f.digest.data(), 16) == 0;
}

netnode_device* xf_device(uint64_t id) {
  device_table* t = state().table.get();
  return t ? t->find(id) : nullptr;
}

int32_t create_file(uint8_t* b, int32_t length) {
  file_store& s = files();
  const uint64_t device = le32_at(b + xf::id);
  const uint32_t flags = le32_at(b + xf::word8);
  const uint32_t size = le32_at(b + xf::word12);
  std::array<uint8_t, 16> digest;
  std::memcpy(digest.data(), b + xf::data, digest.size());
  char name[file_name_size];
  copy_name(name, b, length, xf::name);
  if (size > s.max_transfer) {
    nn_log("xfile: create_file(): size %u above the limit %u\n", size, s.max_transfer);
    return xf_answer(b, 3, xs_bad_range, 32);
  }
  if (!acceptable_name(name)) {
    nn_log("xfile: create_file(): name refused\n");
    return xf_answer(b, 3, xs_unknown, 32);
  }
  if (ucb* old = s.update_of(device)) {
    if (!(flags & replace_update_flag)) {
      nn_log("netnode: up: device %d: update in progress.\n", static_cast<int>(device));
      return xf_answer(b, 3, xs_in_progress, 32);
    }
    s.unlink(old);
    if (old->file) --old->file->users;
    s.give_back(old);
  }
  ucb* u = s.take_ucb();
  if (!u) {
    nn_log("netnode: up: create_update(%d): get_ucb() returned NULL.\n", static_cast<int>(device));
    return xf_answer(b, 3, xs_no_slot, 32);
  }
  file_record* f = s.find_same(size, digest);
  if (!f) {
    f = s.new_file();
    if (!f) {
      s.give_back(u);
      return xf_answer(b, 3, xs_no_slot, 32);
    }
    try {
      f->data.resize(size);
    } catch (const std::bad_alloc&) {
      nn_log("netnode: up: no memory for file->data (%d bytes)\n", static_cast<int>(size));
      s.free_file(f);
      s.give_back(u);
      return xf_answer(b, 3, xs_no_memory, 32);
    }
    f->size = size;
    f->file_id = next_file_id();
    f->activity = now_ms();
    f->digest = digest;
    std::memcpy(f->name.data(), name, sizeof name);
    nn_log("xfile: file %d created, name '%s', size %d.\n", static_cast<int>(f->file_id), name,
           static_cast<int>(size));
  }
  ++f->users;
  u->kind = ucb_update;
  u->flags = flags;
  u->device_id = device;
  u->file = f;
  u->timer = now_ms();
  u->timeout = update_wait_ms;
  s.updates().insert(s.updates().begin(), u);
  log_ucb_list();
  store_le32(b + xf::word8, f->state);
  queue_file_notice(device, file_notice_body(fe_created, xs_done));
  return xf_answer(b, 3, xs_done, 32);
}

int32_t read_file(uint8_t* b, int32_t capacity) {
  file_record* f = files().find_file(le32_at(b + xf::id));
  if (!f) return xf_answer(b, 5, xs_not_found, 16);
  const uint32_t offset = le32_at(b + xf::word8);
  uint32_t count = le32_at(b + xf::word12);
  if (offset > f->size) return xf_answer(b, 5, xs_done, 16);
  // The answer stays inside the buffer that carried the request.
  count = std::min<uint64_t>({count, f->size - offset, static_cast<uint64_t>(capacity) - xf::data});
  if (count > 0) std::memcpy(b + xf::data, f->data.data() + offset, count);
  f->activity = now_ms();
  return xf_answer(b, 5, xs_done, static_cast<int32_t>(xf::data + count));
}

int32_t write_image(uint8_t* b, int32_t length) {
  file_store& s = files();
  ucb* u = s.update_of(le32_at(b + xf::id));
  if (!u) return xf_answer(b, 7, xs_not_found, 16);
  file_record* f = u->file;
  if (!f || f->state != file_writing) return xf_answer(b, 7, xs_not_open, 16);
  const uint32_t offset = le32_at(b + xf::word8);
  const uint32_t count = le32_at(b + xf::word12);
  // The count may not exceed the data the request carries.
  if (offset != f->written || uint64_t{offset} + count > f->size ||
      uint64_t{count} + xf::data > static_cast<uint64_t>(length))
    return xf_answer(b, 7, xs_bad_range, 16);
  if (f->data.empty() && count > 0) return xf_answer(b, 7, xs_no_data, 16);
  if (count > 0) std::memcpy(f->data.data() + offset, b + xf::data, count);
  f->written += count;
  u->timer = now_ms();
  f->activity = u->timer;
  return xf_answer(b, 7, xs_done, 16);
}

int32_t close_file(uint8_t* b) {
  const uint64_t device = le32_at(b + xf::id);
  ucb* u = files().update_of(device);
  int16_t status = xs_done;
  if (!u || !u->file) {
    status = xs_not_found;
  } else if (file_record* f = u->file; f->state != file_writing) {
    status = xs_complete;
  } else if (f->written != f->size) {
    nn_log("xfile: file %d incomplete (%d/%d).\n", static_cast<int>(f->file_id),
           static_cast<int>(f->written), static_cast<int>(f->size));
    status = xs_short;
  } else if (!md5_matches(*f)) {
    nn_log("xfile: file %d hash mismatch.\n", static_cast<int>(f->file_id));
    status = xs_mismatch;
  } else {
    nn_log("xfile: file %d complete.\n", static_cast<int>(f->file_id));
    f->crc = crc_register(f->data.data(), f->size);
    f->state = file_complete;
    u->timer = now_ms();
    f->activity = u->timer;
  }
  queue_file_notice(device, file_notice_body(fe_closed, status));
  return xf_answer(b, 11, status, 16);
}

int16_t start_update_status(uint64_t device) {
  ucb* u = files().update_of(device);
  if (!u) {
    nn_log("xfile: starting update %d: not found.\n", static_cast<int>(device));
    return xs_not_found;
  }
  netnode_device* d = xf_device(device);
  if (!d) {
    nn_log("xfile: starting update: device %d not found.\n", static_cast<int>(device));
    return xs_no_device;
  }
  if (!d->in_session) {
    nn_log("xfile: starting update: device %u not in session\n", static_cast<unsigned>(device));
    return xs_no_session;
  }
  u->stage = 1;
  u->retries = 0;
  u->progress_mark = 0;
  up_start(device, *u);
  u->timer = now_ms();
  if (u->file) u->file->activity = u->timer;
  return xs_done;
}

int32_t start_update(uint8_t* b) {
  const uint64_t device = le32_at(b + xf::id);
  const int16_t status = start_update_status(device);
  queue_file_notice(device, file_notice_body(fe_update_started, status));
  return xf_answer(b, 11, status, 16);
}

int32_t get_version(uint8_t* b) {
  const uint64_t device = le32_at(b + xf::id);
  netnode_device* d = xf_device(device);
  if (!d) {
    nn_log("xfile: starting update: device %d not found.\n", static_cast<int>(device));
    return xf_answer(b, 15, xs_no_device, 4);
  }
  if (!d->in_session) {
    nn_log("xfile: starting update: device %u not in session\n", static_cast<unsigned>(device));
    return xf_answer(b, 15, xs_no_session, 4);
  }
  up_get_version(device, le16_at(b + xf::status));
  return xf_answer(b, 15, xs_done, 4);
}

int32_t get_device_file(uint8_t* b, int32_t length) {
  const uint64_t device = le32_at(b + xf::id);
  const uint32_t offset = le32_at(b + xf::word8);
  const uint32_t count = le32_at(b + xf::word12);
  char name[file_name_size];
  copy_name(name, b, length, xf::data);
  store_le32(b + xf::id, 0xFFFFFFFFu);
  if (!xf_device(device)) {
    nn_log("xfile: get device file: device %d not found.\n", static_cast<int>(device));
    return xf_answer(b, 17, xs_no_device, 8);
  }
  if (!acceptable_name(name)) {
    nn_log("xfile: get_device_file(): name refused\n");
    return xf_answer(b, 17, xs_unknown, 8);
  }
  file_record* made = nullptr;
  const int32_t status = up_get_file(device, offset, count, name, &made);
  if (made) store_le32(b + xf::id, made->file_id);
  return xf_answer(b, 17, static_cast<int16_t>(status), 8);
}

int32_t file_size(uint8_t* b) {
  file_record* f = files().find_file(le32_at(b + xf::id));
  store_le32(b + xf::word12, f ? f->size : 0);
  return xf_answer(b, 19, f ? xs_done : xs_not_found, 16);
}

int32_t xf_dispatch(uint8_t* b, int32_t length, int32_t capacity) {
  const uint16_t type = le16_at(b + xf::type);
  switch (type) {
    case xf_create_file:
      if (length < 32) return xf_too_short(b, 3);
      return create_file(b, length);
    case xf_read:
      if (length < 16) {
        nn_log("xfile: file_info(): msg size expected %d received %d\n", 8, length);
        return xf_too_short(b, 5);
      }
      return read_file(b, capacity);
    case xf_write_image:
      if (length < 16) {
        nn_log("xfile: write_image(): msg size expected %d received %d\n", 16, length);
        return xf_too_short(b, 3);
      }
      return write_image(b, length);
    case xf_close: return close_file(b);
    case xf_start_update: return start_update(b);
    case xf_get_version:
      if (length < 8) {
        nn_log("xfile: get_version(): msg size expected %d received %d\n", 8, length);
        return xf_too_short(b, 3);
      }
      return get_version(b);
    case xf_get_device_file:
      if (length < 16) {
        nn_log("xfile: get_device_file(): msg size expected %d received %d\n", 16, length);
        return xf_too_short(b, 17);
      }
      return get_device_file(b, length);
    case xf_file_size:
      if (length < 16) {
        nn_log("xfile: file_info(): msg size expected %d received %d\n", 8, length);
        return xf_too_short(b, 19);
      }
      return file_size(b);
    default:
      nn_log("xfile: unknown request type %d\n", type);
      return xf_answer(b, static_cast<uint16_t>(type + 1), xs_unknown, 4);
  }
}

int32_t xfile_packet(int32_t port, const void* data, int32_t length) {
  try {
    if (length < 0 || !data) return -1;
    // The frame is answered from a working buffer of the runtime's receive size.
    std::vector<uint8_t> b(std::max<std::size_t>(static_cast<std::size_t>(length), xfile_packet_capacity));
    std::memcpy(b.data(), data, static_cast<std::size_t>(length));
    const int32_t n = run_xfile(b.data(), length, static_cast<int32_t>(b.size()));
    if (n >= 0) net_send(port, packet_type_xfile, b.data(), n);
    return 0;
  } catch (const std::exception& e) {
    nn_log("xfile_packet(): %s\n", e.what());
    return -1;
  }
}

int32_t xfile_mx(void* data, int32_t length) {
  try {
    if (length < 0 || !data) return -1;
    return run_xfile(static_cast<uint8_t*>(data), length, length);
  } catch (const std::exception& e) {
    nn_log("xfile_mx(): %s\n", e.what());
    return -1;
  }
}

}  // namespace

const char* file_record::base_name() const {
  const char* base = name.data();
  for (const char* p = name.data(); *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

void append_le32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> file_notice_body(uint8_t event, int16_t status) {
  return {event, static_cast<uint8_t>(status)};
}

void queue_file_notice(uint64_t device_id, std::vector<uint8_t> body) {
  {
    std::lock_guard guard(notice_lock());
    notices().push_back({device_id, std::move(body)});
  }
  if (t_store_depth == 0) send_queued_notices();
}

store_lock::store_lock() {
  files().lock().lock();
  ++t_store_depth;
}

store_lock::~store_lock() {
  --t_store_depth;
  files().lock().unlock();
  if (t_store_depth == 0) send_queued_notices();
}

file_store& files() {
  static file_store s;
  return s;
}

bool file_store::allocate() {
  try {
    blocks_.assign(ucb_count, ucb{});
    free_.clear();
    free_.reserve(ucb_count * 2);
    for (ucb& u : blocks_) free_.push_back(&u);
    free_head_ = 0;
    return true;
  } catch (const std::bad_alloc&) {
    blocks_.clear();
    free_.clear();
    return false;
  }
}

void file_store::clear() {
  for (auto& f : slots_) f.reset();
  updates_.clear();
  downloads_.clear();
  free_.clear();
  free_head_ = 0;
  blocks_.clear();
  file_timeout_ms = default_file_timeout_ms;
  max_transfer = default_max_transfer;
}

ucb* file_store::take_ucb() {
  if (free_head_ >= free_.size()) return nullptr;
  ucb* u = free_[free_head_++];
  *u = ucb{};
  return u;
}

void file_store::give_back(ucb* block) {
  if (!block) return;
  // The list is a queue: compact it once its taken front outgrows the rest.
  if (free_head_ > ucb_count) {
    free_.erase(free_.begin(), free_.begin() + static_cast<long>(free_head_));
    free_head_ = 0;
  }
  free_.push_back(block);
}

ucb* file_store::update_of(uint64_t device_id) const {
  for (ucb* u : updates_)
    if (u->device_id == device_id) return u;
  return nullptr;
}

ucb* file_store::download_of(uint64_t device_id, const file_record* file) const {
  for (ucb* u : downloads_)
    if (u->device_id == device_id && u->file == file) return u;
  return nullptr;
}

void file_store::unlink(ucb* block) {
  for (auto* list : {&updates_, &downloads_}) {
    const auto it = std::find(list->begin(), list->end(), block);
    if (it != list->end()) list->erase(it);
  }
}

file_record* file_store::find_file(uint32_t file_id) const {
  for (const auto& f : slots_)
    if (f && f->file_id == file_id) return f.get();
  return nullptr;
}

file_record* file_store::find_same(uint32_t size, const std::array<uint8_t, 16>& digest) const {
  for (const auto& f : slots_)
    if (f && !f->from_device && f->size == size && f->digest == digest) return f.get();
  return nullptr;
}

file_record* file_store::new_file() {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i]) continue;
    try {
      slots_[i] = std::make_unique<file_record>();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    slots_[i]->slot = static_cast<uint32_t>(i);
    return slots_[i].get();
  }
  return nullptr;
}

void file_store::free_file(file_record* file) {
  if (!file || file->slot >= slots_.size() || slots_[file->slot].get() != file) return;
  slots_[file->slot].reset();
}

uint32_t next_file_id() {
  const std::string path = profile_file();
  int32_t id = get_pconfig_int(path.c_str(), "files", "cookie", 0);
  if (id < 1) id = random_positive();
  int32_t next = id < INT32_MAX ? id + 1 : 0;
  if (next < 1) next = random_positive();
  set_pconfig_int(path.c_str(), "files", "cookie", next);
  return static_cast<uint32_t>(id);
}

uint64_t parse_file_timeout(const char* text) {
  if (!text) return default_file_timeout_ms;
  const char* p = text;
  uint64_t n = 0;
  bool digits = false;
  while (*p >= '0' && *p <= '9') {
    n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n > 0xFFFFFFFFull) return default_file_timeout_ms;
    digits = true;
    ++p;
  }
  if (!digits || n == 0) return default_file_timeout_ms;
  uint64_t unit = 0;
  switch (*p) {
    case 0:
    case 's':
    case 'S': unit = 1000; break;
    case 'm':
    case 'M': unit = 60000; break;
    case 'h':
    case 'H': unit = 3600000; break;
    case 'd':
    case 'D': unit = 86400000; break;
    default: return default_file_timeout_ms;
  }
  if (*p && p[1]) return default_file_timeout_ms;
  return n * unit;
}

uint32_t parse_transfer_limit(const char* text) {
  if (!text || !*text) return default_max_transfer;
  uint64_t n = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return default_max_transfer;
    n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n > 0xFFFFFFFFull) return default_max_transfer;
  }
  return n == 0 ? default_max_transfer : static_cast<uint32_t>(n);
}

int32_t run_xfile(uint8_t* buffer, int32_t length, int32_t capacity) {
  if (!buffer || length < 4) {
    nn_log("xfile: received msg too small\n");
    return -1;
  }
  capacity = std::max(capacity, length);
  store_lock guard;
  if (!files().ready()) return xf_answer(buffer, static_cast<uint16_t>(le16_at(buffer) + 1), xs_no_slot, 4);
  if (static_cast<std::size_t>(capacity) >= xf::name) return xf_dispatch(buffer, length, capacity);
  // A block shorter than the head of the longest answer: its fields past the
  // end read as 0, and the answer ends with the block.
  uint8_t small[xf::name] = {};
  std::memcpy(small, buffer, static_cast<std::size_t>(capacity));
  const int32_t n = std::min(xf_dispatch(small, length, capacity), capacity);
  if (n > 0) std::memcpy(buffer, small, static_cast<std::size_t>(n));
  return n;
}

void log_ucb_list() {
  nn_log("ucb list:\n");
  const auto& list = files().updates();
  if (list.empty()) nn_log("\tnone.\n");
  std::size_t shown = 0;
  for (const ucb* u : list) {
    if (shown++ == kUcbLogLimit) {
      nn_log("*** und so weiter ***\n");
      break;
    }
    nn_log("\t%08x (%d)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(u)),
           static_cast<int>(u->device_id));
  }
}

void log_download_list() {
  nn_log("downloads:\n");
  const auto& list = files().downloads();
  if (list.empty()) nn_log("empty.\n");
  const uint64_t now = now_ms();
  for (const ucb* u : list)
    nn_log("ucb %08x device %d file %d type %d stage %d retry %d timer %d\n",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(u)), static_cast<int>(u->device_id),
           u->file ? static_cast<int>(u->file->file_id) : -1, u->kind, u->stage, u->retries,
           static_cast<int>(now - u->timer));
}

void init_updates() {
  nn_log("netnode: register_handler(): %d\n", register_handler(packet_type_xfile, xfile_packet));
  create_mx(mx_xfile, nullptr, xfile_mx);
  store_lock guard;
  file_store& s = files();
  s.clear();
  const std::string path = profile_file();
  const char* text = get_pconfig_value(path.c_str(), "files", "timeout");
  nn_log("get_profile_string(%s,%s): %s\n", "files", "timeout", text ? text : "");
  s.file_timeout_ms = parse_file_timeout(text);
  const char* limit = get_pconfig_value(path.c_str(), "files", "maxsize");
  nn_log("get_profile_string(%s,%s): %s\n", "files", "maxsize", limit ? limit : "");
  s.max_transfer = parse_transfer_limit(limit);
  if (!s.allocate()) nn_log("init_updates(): no memory for ucbs\n");
}

void end_file_store() {
  stop_video_threads();
  delete_mx(mx_xfile, nullptr);
  nn_log("netnode: unregister_handler(): %d\n", unregister_handler(packet_type_xfile, xfile_packet));
  store_lock guard;
  files().clear();
}

}  // namespace qardoa::devcore::netnode
