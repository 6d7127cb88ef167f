#include "devcore/core/confio_service.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "devcore/bip/le_bytes.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/rt_clock.h"
#include "devcore/core/runtime_folders.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/syslog_file.h"

namespace qardoa::devcore {
namespace {

constexpr const char* kConfioPrefix = "confio";
constexpr std::size_t kHexDumpMax = 2047;
constexpr std::size_t kDigestPiece = 256;

struct confio_handle {
  uint32_t number = 0;
  int64_t last_use = 0;
  uint8_t kind = 0;
  std::string name;
  std::string path;
};

struct confio_state {
  std::mutex lock;
  uint32_t last_number = 0;
  uint32_t temporary_count = 0;
  std::list<confio_handle> handles;  // the newest first
};

confio_state& service() {
  static confio_state s;
  return s;
}

int64_t now_seconds() { return wall_now().seconds; }

__attribute__((format(printf, 1, 2))) void note(const char* format, ...) {
  va_list args;
  va_start(args, format);
  log_vprintf(3, kConfioPrefix, format, args);
  va_end(args);
}

void hex_line(const char* label, const uint8_t* bytes, std::size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  count = std::min(count, kHexDumpMax);
  std::string text(count * 2, '0');
  for (std::size_t i = 0; i < count; ++i) {
    text[2 * i] = digits[bytes[i] >> 4];
    text[2 * i + 1] = digits[bytes[i] & 0x0F];
  }
  log_printf(2, nullptr, "%s: %s\n", label, text.c_str());
}

const char* folder_of(uint8_t kind) {
  switch (kind) {
    case 0:
    case 2: return get_conf_path();
    case 3: return get_log_path();
    case 4: return get_data_path();
    default: return get_run_path();
  }
}

// ---- names and paths -------------------------------------------------------

std::string resolved(const std::string& path) {
  char out[PATH_MAX];
  return ::realpath(path.c_str(), out) ? std::string(out) : std::string();
}

bool ends_with_so(std::string_view name) {
  return name.size() >= 3 && strncasecmp(name.data() + name.size() - 3, ".so", 3) == 0;
}

bool has_parent_step(std::string_view name) {
  std::size_t at = 0;
  while (at <= name.size()) {
    const std::size_t end = std::min(name.find('/', at), name.size());
    if (name.substr(at, end - at) == "..") return true;
    at = end + 1;
  }
  return false;
}

// The folder that path's parent resolves to, or empty when it does not resolve.
std::string resolved_parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return resolved(slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1));
}

// A path may be used while its parent resolves inside its folder, so a link
// in the folder cannot lead a file operation anywhere else.
bool stays_inside(uint8_t kind, const std::string& path) {
  const std::string folder = resolved(folder_of(kind));
  const std::string parent = resolved_parent(path);
  if (folder.empty() || parent.empty()) return false;
  return parent == folder || (parent.size() > folder.size() &&
                              parent.compare(0, folder.size(), folder) == 0 &&
                              parent[folder.size()] == '/');
}

// The file's path for a requested name; false (with the reason logged) for a
// name that could reach outside the folder or place a plug-in.
bool path_for(uint8_t kind, std::string_view name, std::string& path) {
  if (name.empty() || name.front() == '/' || has_parent_step(name)) {
    note("name '%.*s' refused\n", static_cast<int>(name.size()), name.data());
    return false;
  }
  path = std::string(folder_of(kind)) + "/" + std::string(name);
  if (path.size() > confio_path_max) {
    note("path of %u characters refused\n", static_cast<unsigned>(path.size()));
    return false;
  }
  const std::string parent = resolved_parent(path);
  if (!parent.empty() && !stays_inside(kind, path)) {
    note("name '%.*s' leaves its folder\n", static_cast<int>(name.size()), name.data());
    return false;
  }
  if (ends_with_so(name) && !parent.empty() && parent == resolved(get_run_path())) {
    note("name '%.*s' refused in the run folder\n", static_cast<int>(name.size()), name.data());
    return false;
  }
  return true;
}

// Opens a regular file inside its folder without following a link at its end;
// -1 when that cannot be done. A fifo or device never holds the port's thread.
int open_file(const confio_handle& h, int flags) {
  if (!stays_inside(h.kind, h.path)) {
    errno = EACCES;
    return -1;
  }
  const int fd = ::open(h.path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// ---- handles ---------------------------------------------------------------

void expire_handles(confio_state& s, int64_t now) {
  for (auto it = s.handles.begin(); it != s.handles.end();) {
    if (now - it->last_use >= confio_handle_lifetime_s) {
      note("handle %d deleted\n", static_cast<int>(it->number));
      it = s.handles.erase(it);
    } else {
      ++it;
    }
  }
}

confio_handle* find_handle(confio_state& s, uint32_t number) {
  for (confio_handle& h : s.handles) {
    if (h.number != number) continue;
    h.last_use = now_seconds();
    return &h;
  }
  return nullptr;
}

bool number_taken(const confio_state& s, uint32_t number) {
  return std::any_of(s.handles.begin(), s.handles.end(),
                     [&](const confio_handle& h) { return h.number == number; });
}

int32_t get_handle(confio_state& s, uint8_t kind, std::string_view name) {
  for (const confio_handle& h : s.handles) {
    note("get_handle(): %p %d/%d [%.*s/%s] %d\n", static_cast<const void*>(&h), kind, h.kind,
         static_cast<int>(name.size()), name.data(), h.name.c_str(), static_cast<int>(h.number));
    if (h.kind == kind && h.name == name) return static_cast<int32_t>(h.number);
  }
  std::string path;
  if (!path_for(kind, name, path)) return confio_refused;
  note("get_handle(): creating new\n");
  confio_handle h;
  try {
    h.kind = kind;
    h.name = std::string(name);
    h.path = path;
  } catch (const std::bad_alloc&) {
    return confio_refused;
  }
  uint32_t number = (s.last_number + 1) & 0x7FFFFFFFu;
  while (number_taken(s, number)) {
    note("next=%d\n", static_cast<int>(number));
    number = (number + 1) & 0x7FFFFFFFu;
  }
  s.last_number = number;
  h.number = number;
  h.last_use = now_seconds();
  s.handles.push_front(std::move(h));
  note("get_handle(): handle %d\n", static_cast<int>(number));
  return static_cast<int32_t>(number);
}

// ---- requests ---------------------------------------------------------------

// The fields of one request, bounds-checked.
struct confio_request {
  const uint8_t* fields = nullptr;
  std::size_t size = 0;

  bool has(std::size_t count) const { return size >= count; }
  uint32_t u32(std::size_t at) const { return get_le32(fields + at); }
  // The text ended by a zero byte from at; false when no zero byte follows
  // inside the fields.
  bool text(std::size_t at, std::string_view& out) const {
    if (at >= size) return false;
    const auto* start = reinterpret_cast<const char*>(fields + at);
    const void* zero = std::memchr(start, 0, size - at);
    if (!zero) return false;
    out = std::string_view(start, static_cast<std::size_t>(static_cast<const char*>(zero) - start));
    return true;
  }
};

// A reply under construction: header, fields, then the CRC when sent.
struct confio_reply {
  std::vector<uint8_t> bytes;

  confio_reply(const uint8_t* request, uint8_t code) : bytes(confio_header_size, 0) {
    std::memcpy(bytes.data(), request, 4);
    bytes[4] = code;
  }
  void add32(uint32_t v) {
    const std::size_t at = bytes.size();
    bytes.resize(at + 4);
    put_le32(bytes.data() + at, v);
  }
  void add(const uint8_t* data, std::size_t count) { bytes.insert(bytes.end(), data, data + count); }
};

void confio_send(int32_t port, confio_reply& r) {
  put_le16(r.bytes.data() + 6, static_cast<uint16_t>(r.bytes.size() - confio_header_size));
  const std::size_t at = r.bytes.size();
  r.bytes.resize(at + confio_crc_size);
  put_le32(r.bytes.data() + at, confio_crc(r.bytes.data(), at));
  hex_line("confio tx", r.bytes.data(), r.bytes.size());
  const int32_t sent =
      net_send(port, packet_type_confio, r.bytes.data(), static_cast<int32_t>(r.bytes.size()));
  note("net_send(): %d\n", sent);
}

void log_handle(int32_t number) { note("handle %d\n", number); }

void file_open(confio_state& s, const confio_request& q, confio_reply& r) {
  note("confio_file\n");
  std::string_view name;
  int32_t number = confio_refused;
  if (q.text(1, name)) number = get_handle(s, q.fields[0], name);
  else note("name without its end inside the packet\n");
  log_handle(number);
  r.add32(static_cast<uint32_t>(number));
}

void file_new(confio_state& s, const confio_request& q, confio_reply& r) {
  note("confio_file_new\n");
  const std::string name = std::to_string(++s.temporary_count) + ".tmp";
  const int32_t number = get_handle(s, q.fields[0], name);
  log_handle(number);
  r.add32(static_cast<uint32_t>(number));
}

void file_info(confio_state& s, const confio_request& q, confio_reply& r) {
  note("confio_file_info\n");
  const uint32_t number = q.u32(0);
  log_handle(static_cast<int32_t>(number));
  int32_t status = confio_unknown_handle;
  uint32_t size = 0;
  if (const confio_handle* h = find_handle(s, number)) {
    struct stat st{};
    if (!stays_inside(h->kind, h->path) || ::lstat(h->path.c_str(), &st) != 0) {
      status = confio_missing_file;
    } else {
      status = S_ISREG(st.st_mode) ? 1 : 0;
      size = static_cast<uint32_t>(st.st_size);
    }
  }
  r.add32(number);
  r.add32(static_cast<uint32_t>(status));
  r.add32(size);
}

// The MD5 digest of the file; false when it cannot be read.
bool digest_of(const confio_handle& h, uint8_t out[16]) {
  const int fd = open_file(h, O_RDONLY);
  if (fd < 0) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
  uint8_t piece[kDigestPiece];
  for (ssize_t n = 0; ok && (n = ::read(fd, piece, sizeof piece)) != 0;) {
    if (n < 0) ok = errno == EINTR;
    else ok = EVP_DigestUpdate(ctx.get(), piece, static_cast<std::size_t>(n)) == 1;
  }
  unsigned length = 0;
  ok = ok && EVP_DigestFinal_ex(ctx.get(), out, &length) == 1 && length == 16;
  ::close(fd);
  return ok;
}

void file_hash(confio_state& s, const confio_request& q, confio_reply& r) {
  note("confio_file_hash\n");
  const uint32_t number = q.u32(0);
  log_handle(static_cast<int32_t>(number));
  // An unknown handle or an unreadable file gets a digest of zeros.
  uint8_t digest[16] = {};
  if (const confio_handle* h = find_handle(s, number)) {
    if (!digest_of(*h, digest)) std::memset(digest, 0, sizeof digest);
  }
  hex_line("digest", digest, sizeof digest);
  r.add32(number);
  r.add(digest, sizeof digest);
}

void file_read(confio_state& s, const confio_request& q, confio_reply& r) {
  note("confio_file_read\n");
  const uint32_t number = q.u32(0);
  const uint32_t offset = q.u32(4);
  const std::size_t count = std::min<std::size_t>(q.u32(8), confio_max_piece);
  log_handle(static_cast<int32_t>(number));
  r.add32(number);
  r.add32(offset);
  const confio_handle* h = find_handle(s, number);
  if (!h) {
    note("file handle unknown\n");
    r.add32(static_cast<uint32_t>(confio_unknown_handle));
    return;
  }
  const int fd = open_file(*h, O_RDONLY);
  if (fd < 0) {
    r.add32(static_cast<uint32_t>(confio_cannot_open));
    return;
  }
  uint8_t data[confio_max_piece];
  ssize_t got = ::pread(fd, data, count, static_cast<off_t>(offset));
  ::close(fd);
  if (got < 0) got = 0;
  note("successfully read %d bytes\n", static_cast<int>(got));
  r.add32(static_cast<uint32_t>(got));
  r.add(data, static_cast<std::size_t>(got));
}

// A file grows piece by piece from its end; a write past the end would leave
// a hole of up to 4 GB that the next digest request reads on the port's thread.
void refuse_write_past_end(confio_reply& r, uint32_t offset, long long size) {
  note("write at %u past the end (%lld) refused\n", offset, size);
  r.add32(static_cast<uint32_t>(confio_refused));
}

void file_write(confio_state& s, const confio_request& q, confio_reply& r) {
  note("confio_file_write\n");
  const uint32_t number = q.u32(0);
  const uint32_t offset = q.u32(4);
  const std::size_t count = std::min<std::size_t>(q.u32(8), confio_max_piece);
  log_handle(static_cast<int32_t>(number));
  r.add32(number);
  r.add32(offset);
  const confio_handle* h = find_handle(s, number);
  if (!h) {
    r.add32(static_cast<uint32_t>(confio_unknown_handle));
    return;
  }
  if (count > q.size - 12) {
    note("write of %u bytes with %u bytes of data refused\n", static_cast<unsigned>(count),
         static_cast<unsigned>(q.size - 12));
    r.add32(static_cast<uint32_t>(confio_refused));
    return;
  }
  int fd = open_file(*h, O_RDWR);
  if (fd < 0 && errno == ENOENT) {
    if (offset != 0) {
      refuse_write_past_end(r, offset, 0);
      return;
    }
    fd = open_file(*h, O_RDWR | O_CREAT);
  }
  if (fd < 0) {
    note("fopen() error %d\n", errno);
    r.add32(static_cast<uint32_t>(confio_cannot_open));
    return;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || static_cast<off_t>(offset) > st.st_size) {
    ::close(fd);
    refuse_write_past_end(r, offset, static_cast<long long>(st.st_size));
    return;
  }
  std::size_t written = 0;
  while (written < count) {
    const ssize_t n = ::pwrite(fd, q.fields + 12 + written, count - written,
                               static_cast<off_t>(offset) + static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  r.add32(static_cast<uint32_t>(written));
}

void file_delete(confio_state& s, const confio_request& q, confio_reply& r) {
  note("confio_file_delete\n");
  const uint32_t number = q.u32(0);
  log_handle(static_cast<int32_t>(number));
  int32_t result = confio_unknown_handle;
  if (const confio_handle* h = find_handle(s, number)) {
    result = stays_inside(h->kind, h->path) ? std::remove(h->path.c_str()) : confio_refused;
    note("remove('%s'): %d\n", h->path.c_str(), result);
    if (result != 0) result = confio_refused;
  }
  r.add32(static_cast<uint32_t>(result));
}

void file_rename(confio_state& s, const confio_request& q, confio_reply& r) {
  note("confio_file_rename\n");
  const uint32_t number = q.u32(0);
  log_handle(static_cast<int32_t>(number));
  const confio_handle* h = find_handle(s, number);
  if (!h) {
    r.add32(static_cast<uint32_t>(confio_unknown_handle));
    return;
  }
  const uint8_t kind = q.fields[4];
  std::string_view name;
  std::string target;
  if (!q.text(5, name)) {
    note("name without its end inside the packet\n");
    r.add32(static_cast<uint32_t>(confio_refused));
    return;
  }
  if (!path_for(kind, name, target) || !stays_inside(h->kind, h->path)) {
    r.add32(static_cast<uint32_t>(confio_refused));
    return;
  }
  struct stat st{};
  if (::lstat(target.c_str(), &st) == 0)
    note("remove('%s'): %d\n", target.c_str(), std::remove(target.c_str()));
  int32_t result = std::rename(h->path.c_str(), target.c_str());
  note("rename('%s','%s'): %d\n", h->path.c_str(), target.c_str(), result);
  if (result != 0) {
    note("error %d\n", errno);
    result = confio_refused;
  }
  r.add32(static_cast<uint32_t>(result));
}

// The bytes of fields each code needs before it can be served.
std::size_t fields_needed(uint8_t code) {
  switch (code) {
    case confio_open:
    case confio_new_temporary: return 1;
    case confio_information:
    case confio_digest:
    case confio_delete: return 4;
    case confio_read:
    case confio_write: return 12;
    case confio_rename: return 5;
    default: return 0;
  }
}

void serve(confio_state& s, int32_t port, uint8_t code, const uint8_t* packet,
           const confio_request& q) {
  confio_reply r(packet, static_cast<uint8_t>(code + confio_reply_offset));
  switch (code) {
    case confio_open: file_open(s, q, r); break;
    case confio_new_temporary: file_new(s, q, r); break;
    case confio_information: file_info(s, q, r); break;
    case confio_digest: file_hash(s, q, r); break;
    case confio_read: file_read(s, q, r); break;
    case confio_write: file_write(s, q, r); break;
    case confio_delete: file_delete(s, q, r); break;
    case confio_rename: file_rename(s, q, r); break;
    case confio_restart: {
      note("confio_reboot\n");
      r.bytes[4] = confio_delete + confio_reply_offset;
      r.bytes[5] = static_cast<uint8_t>(restart() & 0xFF);
      break;
    }
    default: return;
  }
  confio_send(port, r);
}

}  // namespace

uint32_t confio_crc(const uint8_t* bytes, std::size_t count) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  while (count > 0) {
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(count, UINT_MAX));
    crc = ::crc32(crc, bytes, piece);
    bytes += piece;
    count -= piece;
  }
  return ~static_cast<uint32_t>(crc);
}

std::size_t confio_handle_count() {
  confio_state& s = service();
  std::lock_guard guard(s.lock);
  return s.handles.size();
}

uint32_t confio_last_handle() {
  confio_state& s = service();
  std::lock_guard guard(s.lock);
  return s.last_number;
}

uint32_t confio_seed(uint32_t t) {
  uint32_t a = t - (t << 15) - 1;
  a ^= a >> 10;
  a *= 9;
  a ^= a >> 6;
  a = a - (a << 11) - 1;
  a ^= a >> 16;
  return a & 0x7FFFFFFFu;
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t init_confio() {
  confio_state& s = service();
  {
    std::lock_guard guard(s.lock);
    s.last_number = confio_seed(static_cast<uint32_t>(now_seconds()));
    s.temporary_count = 0;
    s.handles.clear();
  }
  note("register_handler(): %d\n", register_handler(packet_type_confio, confio_receive));
  return 0;
}

extern "C" int32_t exit_confio() {
  note("unregister_handler(): %d\n", unregister_handler(packet_type_confio, confio_receive));
  confio_state& s = service();
  std::lock_guard guard(s.lock);
  s.handles.clear();
  return 0;
}

extern "C" int32_t confio_receive(int32_t port, const void* data, int32_t length) {
  confio_state& s = service();
  std::lock_guard guard(s.lock);
  expire_handles(s, now_seconds());
  const auto* packet = static_cast<const uint8_t*>(data);
  if (length < 0 || (length > 0 && !packet)) return -1;
  hex_line("confio rx", packet, static_cast<std::size_t>(length));
  if (length <= static_cast<int32_t>(confio_header_size + confio_crc_size - 1)) {
    note("packet too small (%d/%d)\n", length, static_cast<int>(confio_header_size));
    return -1;
  }
  if (confio_crc(packet, static_cast<std::size_t>(length)) != 0) {
    note("packet crc error\n");
    return -1;
  }
  const uint8_t code = packet[4];
  note("code 0x%x\n", code);
  if (code < confio_open || code > confio_restart) {
    note("code 0x%x not supported\n", code);
    return -1;
  }
  const confio_request q{packet + confio_header_size,
                       static_cast<std::size_t>(length) - confio_header_size - confio_crc_size};
  if (!q.has(fields_needed(code))) {
    note("code 0x%x: request too short\n", code);
    return -1;
  }
  try {
    serve(s, port, code, packet, q);
  } catch (const std::bad_alloc&) {
    note("mallocx() error in line %d\n", __LINE__);
  }
  return 0;
}
