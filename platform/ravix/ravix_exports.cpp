// The C exports of ravix.so. Each one catches everything: no exception leaves the library.
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "devcore/bip/frame_format.h"
#include "devcore/bip/le_bytes.h"
#include "platform/ravix/library.h"
#include "platform/ravix/library_log.h"
#include "platform/ravix/ravix.h"

#define RAVIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace qardoa::ravix {
namespace {

using devcore::get_le16;
using devcore::get_le32;
using devcore::put_le16;
using devcore::put_le32;

static_assert(sizeof(ravix_addr_t) == 46);
static_assert(sizeof(ravix_stamp_t) == 8);
static_assert(sizeof(ravix_port_params_t) == 48);
static_assert(sizeof(ravix_port_version_t) == 16);

// 5.21: major in the high byte.
constexpr int32_t library_version = 5 * 256 + 21;

// Device request codes, as the network-device plug-in reads them; device drivers of
// other kinds answer the same codes.
constexpr uint16_t request_start = 2;
constexpr uint16_t request_reset = 5;
constexpr uint16_t request_read_table = 6;
constexpr uint16_t request_write_table = 7;
constexpr uint16_t request_state = 8;
constexpr uint16_t request_command = 9;
constexpr uint16_t request_counted_command = 10;
constexpr uint8_t server_command_xcmd = 22;

constexpr std::size_t main_command_size = 6;
constexpr int32_t max_counted_command = 255;
constexpr int32_t max_long_command = 2048;

// Runtime information requests (packet type 1) and their answer codes.
constexpr uint16_t info_version = 1;
constexpr uint16_t info_clock = 3;
constexpr uint16_t info_identity = 7;

// File requests (packet type 129) and their answers.
constexpr uint16_t xfile_create = 2;
constexpr uint16_t xfile_read = 4;
constexpr uint16_t xfile_write = 6;
constexpr uint16_t xfile_close = 10;
constexpr uint16_t xfile_start_update = 12;
constexpr uint16_t xfile_get_version = 14;
constexpr uint16_t xfile_get_device_file = 16;
constexpr std::size_t xfile_head = 16;
constexpr std::size_t xfile_chunk = devcore::bip::max_received_payload - xfile_head;
constexpr std::size_t device_file_record = 92;
constexpr std::size_t device_file_name = 80;
constexpr std::size_t max_file_name = 259;

template <class Fn>
int32_t guarded(const char* name, Fn&& fn) {
  try {
    return fn();
  } catch (const std::exception& e) {
    log_line(std::string(name) + ": " + e.what());
  } catch (...) {
    log_line(std::string(name) + ": failed");
  }
  return RAVIX_E_ARGUMENT;
}

bool usable(const ravix_addr_t* address) { return address != nullptr; }

std::size_t word_count(const ravix_addr_t& address) {
  return std::min<std::size_t>(address.count, max_address_words);
}

int32_t request(uint64_t port, const ravix_addr_t* address, uint16_t command, const uint8_t* data,
                std::size_t length, bytes* response = nullptr) {
  const auto link = library::instance().find(port);
  if (!link || !usable(address)) return RAVIX_E_ARGUMENT;
  return link->device_request(command, address->node, word_count(*address), data, length, response);
}

// One exchange of a packet type, the answer's leading word being tag.
int32_t exchange(uint64_t port, uint16_t type, const bytes& data, uint16_t tag, bytes& answer) {
  const auto link = library::instance().find(port);
  if (!link) return RAVIX_E_ARGUMENT;
  return link->exchange(type, data.data(), data.size(), tag, answer);
}

int32_t runtime_info(uint64_t port, uint16_t code, std::size_t minimum, bytes& answer) {
  bytes ask(2);
  put_le16(ask.data(), code);
  const int32_t r = exchange(port, packet_runtime_info, ask, static_cast<uint16_t>(code + 1), answer);
  if (r != 0) return r;
  return answer.size() < minimum ? RAVIX_E_ANSWER : 0;
}

bytes xfile_request(uint16_t type, uint32_t id, uint32_t field8, uint32_t field12,
                    std::size_t size = xfile_head) {
  bytes r(std::max(size, xfile_head));
  put_le16(r.data(), type);
  put_le32(r.data() + 4, id);
  put_le32(r.data() + 8, field8);
  put_le32(r.data() + 12, field12);
  return r;
}

// The status of an xfile answer; answer keeps its bytes.
int32_t xfile(uint64_t port, const bytes& ask, bytes& answer, uint16_t answer_type) {
  const int32_t r = exchange(port, packet_xfile, ask, answer_type, answer);
  if (r != 0) return r;
  if (answer.size() < 4) return RAVIX_E_ANSWER;
  return static_cast<int16_t>(get_le16(answer.data() + 2));
}

// A call that reaches the table through the page option: the high half of the address
// goes to option 5, the low half into the request.
int32_t paged(uint64_t port, const ravix_addr_t* address, uint32_t at, uint16_t command,
              const bytes& data, bytes* response) {
  const auto link = library::instance().find(port);
  if (!link || !usable(address)) return RAVIX_E_ARGUMENT;
  std::lock_guard lock(link->paged_calls());
  const int32_t r = link->set_option(option_table_page, static_cast<uint16_t>(at >> 16));
  if (r != 0) return r;
  return link->device_request(command, address->node, word_count(*address), data.data(),
                              data.size(), response);
}

bytes table_words(uint32_t at, uint16_t second) {
  bytes d(4);
  put_le16(d.data(), static_cast<uint16_t>(at & 0xFFFF));
  put_le16(d.data() + 2, second);
  return d;
}

bool read_whole_file(const char* path, bytes& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool md5_of(const bytes& content, uint8_t digest[16]) {
  unsigned int size = 0;
  return EVP_Digest(content.data(), content.size(), digest, &size, EVP_md5(), nullptr) == 1 &&
         size == 16;
}

}  // namespace
}  // namespace qardoa::ravix

using namespace qardoa::ravix;

RAVIX_EXPORT int32_t ravix_get_version(void) { return library_version; }

RAVIX_EXPORT int32_t ravix_log_enable(int32_t on) { return set_log_enabled(on != 0) ? 1 : 0; }

RAVIX_EXPORT void ravix_set_notification(ravix_notification_t callback) {
  guarded("ravix_set_notification", [&]() -> int32_t {
    library::instance().set_callback(callback);
    return 0;
  });
}

RAVIX_EXPORT uint64_t ravix_create_port(const ravix_port_params_t* params) {
  uint64_t handle = 0;
  guarded("ravix_create_port", [&]() -> int32_t {
    if (params) handle = library::instance().create_port(*params);
    return 0;
  });
  return handle;
}

RAVIX_EXPORT void ravix_delete_port(uint64_t port) {
  guarded("ravix_delete_port", [&]() -> int32_t {
    library::instance().delete_port(port);
    return 0;
  });
}

RAVIX_EXPORT void ravix_set_id(uint64_t port, int32_t id) {
  guarded("ravix_set_id", [&]() -> int32_t {
    const auto link = library::instance().find(port);
    if (link && id >= 1 && id <= 254) link->set_id(static_cast<uint16_t>(id));
    return 0;
  });
}

RAVIX_EXPORT int32_t ravix_get_port_status(uint64_t port) {
  return guarded("ravix_get_port_status", [&]() -> int32_t {
    const auto link = library::instance().find(port);
    return link && link->up() ? 1 : 0;
  });
}

RAVIX_EXPORT int32_t ravix_enable_messages(uint64_t port, int32_t own) {
  return guarded("ravix_enable_messages", [&]() -> int32_t {
    const auto link = library::instance().find(port);
    return link ? link->enable_messages(own != 0) : RAVIX_E_ARGUMENT;
  });
}

RAVIX_EXPORT int32_t ravix_disable_messages(uint64_t port) {
  return guarded("ravix_disable_messages", [&]() -> int32_t {
    const auto link = library::instance().find(port);
    return link ? link->disable_messages() : RAVIX_E_ARGUMENT;
  });
}

RAVIX_EXPORT int32_t ravix_messages_enabled(uint64_t port, int32_t* value) {
  return guarded("ravix_messages_enabled", [&]() -> int32_t {
    const auto link = library::instance().find(port);
    if (!link) return RAVIX_E_ARGUMENT;
    bool own = false;
    const bool on = link->messages_enabled(own);
    if (value) *value = own ? 1 : 0;
    return on ? 1 : 0;
  });
}

RAVIX_EXPORT int32_t ravix_get_message_count(void) {
  return guarded("ravix_get_message_count", []() -> int32_t { return library::instance().message_count(); });
}

RAVIX_EXPORT int32_t ravix_get_message_ex(uint64_t* port, ravix_addr_t* address, uint8_t* buffer,
                                          int32_t* length, ravix_stamp_t* stamp, uint32_t* ipv4) {
  return guarded("ravix_get_message_ex", [&]() -> int32_t {
    return library::instance().take_message(port, address, buffer, length, stamp, ipv4);
  });
}

RAVIX_EXPORT int32_t ravix_get_port_version(uint64_t port, ravix_port_version_t* version) {
  return guarded("ravix_get_port_version", [&]() -> int32_t {
    if (!version) return RAVIX_E_ARGUMENT;
    bytes answer;
    const int32_t r = runtime_info(port, info_version, 2 + sizeof *version, answer);
    if (r != 0) return r;
    // The answer after its code is the version record as it lies in memory.
    const uint8_t* p = answer.data() + 2;
    version->software_type = static_cast<int32_t>(get_le32(p));
    version->major = p[4];
    version->minor = p[5];
    version->revision = p[6];
    version->build = p[7];
    version->built = {get_le16(p + 8), p[10], p[11], p[12], p[13], p[14], p[15]};
    return 0;
  });
}

RAVIX_EXPORT int32_t ravix_query_device_id(uint64_t port, char* buffer, int32_t capacity) {
  return guarded("ravix_query_device_id", [&]() -> int32_t {
    if (!buffer || capacity < 1) return RAVIX_E_ARGUMENT;
    bytes answer;
    const int32_t r = runtime_info(port, info_identity, 2, answer);
    if (r != 0) return r;
    const auto text_end = std::find(answer.begin() + 2, answer.end(), 0);
    const std::size_t length = std::min<std::size_t>(
        static_cast<std::size_t>(text_end - answer.begin() - 2), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, answer.data() + 2, length);
    buffer[length] = '\0';
    return 0;
  });
}

RAVIX_EXPORT int32_t ravix_cmd(uint64_t port, const ravix_addr_t* address, const uint8_t* command) {
  return guarded("ravix_cmd", [&]() -> int32_t {
    if (!command) return RAVIX_E_ARGUMENT;
    return request(port, address, request_command, command, main_command_size);
  });
}

RAVIX_EXPORT int32_t ravix_xcmd(uint64_t port, const ravix_addr_t* address, int32_t length,
                                const uint8_t* command) {
  return guarded("ravix_xcmd", [&]() -> int32_t {
    if (length < 0 || (length > 0 && !command)) return RAVIX_E_ARGUMENT;
    if (length > max_counted_command) return RAVIX_E_TOO_LONG;
    bytes data(1 + static_cast<std::size_t>(length));
    data[0] = static_cast<uint8_t>(length);
    if (length) std::memcpy(data.data() + 1, command, static_cast<std::size_t>(length));
    return request(port, address, request_counted_command, data.data(), data.size());
  });
}

RAVIX_EXPORT int32_t ravix_cmdl(uint64_t port, const ravix_addr_t* address, const uint8_t* command,
                                int32_t length) {
  return guarded("ravix_cmdl", [&]() -> int32_t {
    if (length < 0 || (length > 0 && !command)) return RAVIX_E_ARGUMENT;
    if (length > max_long_command) return RAVIX_E_TOO_LONG;
    return request(port, address, request_command, command, static_cast<std::size_t>(length));
  });
}

RAVIX_EXPORT int32_t ravix_cmdlq(uint64_t port, const ravix_addr_t* address, const uint8_t* command,
                                 int32_t length, int32_t tries, int32_t interval_ms, int32_t luid,
                                 int32_t number) {
  return guarded("ravix_cmdlq", [&]() -> int32_t {
    if (length < 0 || (length > 0 && !command)) return RAVIX_E_ARGUMENT;
    if (length > max_long_command) return RAVIX_E_TOO_LONG;
    // Server command 22: the runtime keeps the device command and retries it itself.
    bytes data(24 + static_cast<std::size_t>(length));
    data[0] = server_command_xcmd;
    put_le32(data.data() + 4, static_cast<uint32_t>(luid));
    put_le32(data.data() + 8, static_cast<uint32_t>(number));
    put_le32(data.data() + 12, static_cast<uint32_t>(tries));
    put_le32(data.data() + 16, static_cast<uint32_t>(interval_ms));
    put_le32(data.data() + 20, static_cast<uint32_t>(length));
    if (length) std::memcpy(data.data() + 24, command, static_cast<std::size_t>(length));
    return request(port, address, request_command, data.data(), data.size());
  });
}

RAVIX_EXPORT int32_t ravix_flag(uint64_t port, const ravix_addr_t* address, uint8_t* flag) {
  return guarded("ravix_flag", [&]() -> int32_t {
    if (!flag) return RAVIX_E_ARGUMENT;
    bytes response;
    const int32_t r = request(port, address, request_state, nullptr, 0, &response);
    if (r == 0 && response.empty()) return RAVIX_E_ANSWER;
    if (r == 0) *flag = response[0];
    return r;
  });
}

RAVIX_EXPORT int32_t ravix_device_version(uint64_t port, int32_t luid) {
  return guarded("ravix_device_version", [&]() -> int32_t {
    bytes ask = xfile_request(xfile_get_version, static_cast<uint32_t>(luid), 0, 0, 8);
    ask.resize(8);
    bytes answer;
    return xfile(port, ask, answer, xfile_get_version + 1);
  });
}

RAVIX_EXPORT int32_t ravix_get_device_file(uint64_t port, int32_t id, const void* file_request) {
  return guarded("ravix_get_device_file", [&]() -> int32_t {
    if (!file_request) return RAVIX_E_ARGUMENT;
    const auto* record = static_cast<const uint8_t*>(file_request);
    const uint8_t* name = record + device_file_record - device_file_name;
    const std::size_t name_length = strnlen(reinterpret_cast<const char*>(name), device_file_name);
    bytes ask = xfile_request(xfile_get_device_file, static_cast<uint32_t>(id), 0, 0xFFFFFFFFu,
                              xfile_head + name_length);
    std::memcpy(ask.data() + xfile_head, name, name_length);
    bytes answer;
    return xfile(port, ask, answer, xfile_get_device_file + 1);
  });
}

RAVIX_EXPORT int32_t ravix_reset(uint64_t port, const ravix_addr_t* address) {
  return guarded("ravix_reset",
                 [&]() -> int32_t { return request(port, address, request_reset, nullptr, 0); });
}

RAVIX_EXPORT int32_t ravix_write(uint64_t port, const ravix_addr_t* address, uint32_t at,
                                 int32_t length, const uint8_t* data) {
  return guarded("ravix_write", [&]() -> int32_t {
    if (length < 0 || length > 0xFFFF || (length > 0 && !data)) return RAVIX_E_ARGUMENT;
    bytes ask = table_words(at, static_cast<uint16_t>(length));
    ask.insert(ask.end(), data, data + length);
    return paged(port, address, at, request_write_table, ask, nullptr);
  });
}

RAVIX_EXPORT int32_t ravix_read(uint64_t port, const ravix_addr_t* address, uint32_t at,
                                int32_t length, uint8_t* buffer) {
  return guarded("ravix_read", [&]() -> int32_t {
    if (length < 0 || length > 0xFFFF || (length > 0 && !buffer)) return RAVIX_E_ARGUMENT;
    bytes response;
    const int32_t r = paged(port, address, at, request_read_table,
                            table_words(at, static_cast<uint16_t>(length)), &response);
    if (r != 0) return r;
    if (response.size() < static_cast<std::size_t>(length)) return RAVIX_E_ANSWER;
    std::memcpy(buffer, response.data(), static_cast<std::size_t>(length));
    return 0;
  });
}

RAVIX_EXPORT int32_t ravix_jump(uint64_t port, const ravix_addr_t* address, uint32_t at) {
  return guarded("ravix_jump", [&]() -> int32_t {
    return paged(port, address, at, request_start, table_words(at, 0), nullptr);
  });
}

RAVIX_EXPORT int32_t ravix_set_port_time(uint64_t port) {
  return guarded("ravix_set_port_time", [&]() -> int32_t {
    // The runtime keeps the clock of the machine it runs on and takes none from hosts.
    const auto link = library::instance().find(port);
    if (!link) return RAVIX_E_ARGUMENT;
    return link->up() ? RAVIX_E_UNSUPPORTED : RAVIX_E_NO_LINK;
  });
}

RAVIX_EXPORT int32_t ravix_get_port_time(uint64_t port, ravix_stamp_t* clock) {
  return guarded("ravix_get_port_time", [&]() -> int32_t {
    if (!clock) return RAVIX_E_ARGUMENT;
    bytes answer;
    const int32_t r = runtime_info(port, info_clock, 10, answer);
    if (r != 0) return r;
    const uint8_t* p = answer.data() + 2;
    *clock = {get_le16(p), p[2], p[3], p[4], p[5], p[6], p[7]};
    return 0;
  });
}

RAVIX_EXPORT int32_t ravix_read_file(uint64_t port, int32_t file_id, uint8_t* buffer, int32_t size,
                                     int32_t* read) {
  return guarded("ravix_read_file", [&]() -> int32_t {
    if (size < 0 || (size > 0 && !buffer)) return RAVIX_E_ARGUMENT;
    if (read) *read = 0;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(size)) {
      const std::size_t count = std::min(xfile_chunk, static_cast<std::size_t>(size) - done);
      // The runtime answers in the request's own buffer, so the request is as long as
      // the answer it may carry.
      const bytes ask = xfile_request(xfile_read, static_cast<uint32_t>(file_id),
                                      static_cast<uint32_t>(done), static_cast<uint32_t>(count),
                                      xfile_head + count);
      bytes answer;
      const int32_t r = xfile(port, ask, answer, xfile_read + 1);
      if (r != 0) return r;
      if (answer.size() < xfile_head) return RAVIX_E_ANSWER;
      const std::size_t got = std::min(answer.size() - xfile_head, count);
      if (got == 0) break;
      std::memcpy(buffer + done, answer.data() + xfile_head, got);
      done += got;
      if (read) *read = static_cast<int32_t>(done);
    }
    return 0;
  });
}

RAVIX_EXPORT int32_t ravix_update_device(uint64_t port, const char* path, int32_t device,
                                         int32_t flags) {
  return guarded("ravix_update_device", [&]() -> int32_t {
    if (!path) return RAVIX_E_ARGUMENT;
    bytes content;
    uint8_t digest[16];
    if (!read_whole_file(path, content) || !md5_of(content, digest)) return RAVIX_E_FILE;
    const auto id = static_cast<uint32_t>(device);
    const std::size_t name_length = std::min(std::strlen(path), max_file_name);
    bytes ask = xfile_request(xfile_create, id, static_cast<uint32_t>(flags),
                              static_cast<uint32_t>(content.size()), 32 + name_length + 1);
    std::memcpy(ask.data() + 16, digest, sizeof digest);
    std::memcpy(ask.data() + 32, path, name_length);
    bytes answer;
    int32_t r = xfile(port, ask, answer, xfile_create + 1);
    if (r != 0) return r;
    // A file of the same size and digest that the runtime already holds is not sent again.
    const bool complete = answer.size() >= 12 && get_le32(answer.data() + 8) == 1;
    for (std::size_t at = 0; !complete && at < content.size(); at += xfile_chunk) {
      const std::size_t count = std::min(xfile_chunk, content.size() - at);
      bytes write = xfile_request(xfile_write, id, static_cast<uint32_t>(at),
                                  static_cast<uint32_t>(count), xfile_head + count);
      std::memcpy(write.data() + xfile_head, content.data() + at, count);
      if ((r = xfile(port, write, answer, xfile_write + 1)) != 0) return r;
    }
    if (!complete && (r = xfile(port, xfile_request(xfile_close, id, 0, 0), answer, xfile_close + 1)) != 0)
      return r;
    return xfile(port, xfile_request(xfile_start_update, id, 0, 0), answer, xfile_close + 1);
  });
}

RAVIX_EXPORT int32_t ravix_request(uint64_t port, uint16_t type, const uint8_t* data, int32_t length,
                                   uint16_t answer_tag, uint8_t* answer, int32_t capacity,
                                   int32_t* answer_length) {
  return guarded("ravix_request", [&]() -> int32_t {
    if (length < 0 || (length > 0 && !data) || capacity < 0 || (capacity > 0 && !answer) ||
        type == qardoa::devcore::bip::packet_type_keepalive || type == packet_dioc)
      return RAVIX_E_ARGUMENT;
    bytes got;
    const int32_t r = exchange(port, type, bytes(data, data + length), answer_tag, got);
    if (r != 0) return r;
    if (got.size() > static_cast<std::size_t>(capacity)) return RAVIX_E_CAPACITY;
    if (!got.empty()) std::memcpy(answer, got.data(), got.size());
    if (answer_length) *answer_length = static_cast<int32_t>(got.size());
    return 0;
  });
}
