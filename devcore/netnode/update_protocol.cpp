#include "devcore/netnode/update_protocol.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/netnode_config.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr std::size_t kUpTrailer = 4;
constexpr std::size_t kUpMinMessage = 8;  // with its trailer
constexpr uint16_t kUnknownStatus = 2;
constexpr uint8_t kVersionTextLimit = 255;

bool file_dumps() { return (state().settings.debug & debug_file_dumps) != 0; }

void up_trace(const char* line) {
  if (file_dumps()) nn_log("%s", line);
}

netnode_device* up_device(uint64_t id) {
  device_table* t = state().table.get();
  return t ? t->find(id) : nullptr;
}

// A received message: its bytes in the buffer and the fields it holds.
// Fields past its end read as 0.
struct message {
  uint8_t* bytes;
  std::size_t length;  // without the trailer
  uint16_t word16(std::size_t at) const { return at + 2 <= length ? le16_at(bytes + at) : 0; }
  uint32_t word32(std::size_t at) const { return at + 4 <= length ? le32_at(bytes + at) : 0; }
};

// Sends the answer built at the buffer's payload back with a new seed.
int32_t send_answer(pkt_buf& buf, std::size_t length) {
  uint8_t* m = buf.data + pkt_head_size;
  store_le32(m + length, crc_register(m, length));
  if (file_dumps()) log_hex_line("netnode: up tx", m, length + kUpTrailer);
  if (build_light_packet(&buf, static_cast<uint32_t>(length + kUpTrailer)) != 0) return -1;
  return 0;
}

int32_t up_release(pkt_buf& buf) {
  if (buffer_pool* pool = buffers()) pool->give_back(&buf);
  return 0;
}

// A message of the server in a fresh buffer: 0, -1 no buffer, -2 no device.
int32_t send_message(uint64_t device_id, const std::vector<uint8_t>& msg, const char* busy) {
  netnode_device* d = up_device(device_id);
  if (!d) return -2;
  buffer_pool* pool = buffers();
  pkt_buf* buf = pool ? pool->take() : nullptr;
  if (!buf || buf->capacity < pkt_head_size + msg.size() + kUpTrailer) {
    if (buf) pool->give_back(buf);
    nn_log("%s", busy);
    return -1;
  }
  buf->device = d;
  buf->server = d->last_server;
  buf->peer = d->peer();
  uint8_t* p = buf->data;
  std::memset(p, 0, pkt_head_size);
  store_le32(p + pkt_off_id, static_cast<uint32_t>(device_id));
  store_le16(p + pkt_off_protocol, proto_update);
  store_le16(p + pkt_off_type, 0);
  std::memcpy(p + pkt_head_size, msg.data(), msg.size());
  if (send_answer(*buf, msg.size()) != 0) {
    pool->give_back(buf);
    return -1;
  }
  return 0;
}

std::vector<uint8_t> message_head(uint16_t type, uint16_t status, uint32_t file_id, uint32_t w8,
                                  uint32_t w12) {
  std::vector<uint8_t> m(16);
  store_le16(&m[um::type], type);
  store_le16(&m[um::status], status);
  store_le32(&m[um::file_id], file_id);
  store_le32(&m[um::offset], w8);
  store_le32(&m[um::count], w12);
  return m;
}

std::vector<uint8_t> get_file_message(const ucb& u) {
  std::vector<uint8_t> m =
      message_head(um_get_file, u.retries, u.file ? u.file->file_id : 0, u.offset, u.count);
  const char* name = u.file ? u.file->base_name() : "";
  m.insert(m.end(), name, name + std::strlen(name) + 1);
  return m;
}

// Sends message 14 for the download; 0, -1 no buffer, -2 no device.
int32_t send_get_file(ucb& u) {
  const int32_t r = send_message(u.device_id, get_file_message(u), "up_get_file(): cannot get free buffer.\n");
  if (r == -2) nn_log("up_get_file(): device %d not found.\n", static_cast<int>(u.device_id));
  u.timer = now_ms();
  u.timeout = get_file_wait_ms;
  return r;
}

void progress(ucb& u, uint32_t offset, uint32_t size) {
  if (offset <= uint64_t{u.progress_mark} + progress_step - 1) return;
  std::vector<uint8_t> body = file_notice_body(fe_progress, 0);
  append_le32(body, offset);
  append_le32(body, size);
  queue_file_notice(u.device_id, std::move(body));
  u.progress_mark += progress_step;
}

void id_size_notice(uint8_t event, int16_t status, uint64_t device, const file_record& f) {
  std::vector<uint8_t> body = file_notice_body(event, status);
  append_le32(body, f.file_id);
  append_le32(body, f.size);
  queue_file_notice(device, std::move(body));
}

int32_t on_echo(pkt_buf& buf, message& m) {
  up_trace("netnode: up: echo\n");
  store_le16(m.bytes + um::type, um_echo_reply);
  store_le16(m.bytes + um::status, 0);
  return send_answer(buf, m.length);
}

void unknown_file_answer(uint8_t* a, uint16_t type) {
  store_le16(a + um::type, type);
  store_le16(a + um::status, kUnknownStatus);
  store_le32(a + um::file_id, 0xFFFFFFFFu);
  store_le32(a + um::count, 0);
  store_le32(a + um::crc, 0xFFFFFFFFu);
}

int32_t on_file_query(pkt_buf& buf, message& m) {
  up_trace("netnode: up: file\n");
  const file_record* f = files().find_file(m.word32(um::file_id));
  uint8_t* a = m.bytes;
  if (!f || f->state != file_complete) {
    unknown_file_answer(a, um_file_reply);
  } else {
    store_le16(a + um::type, um_file_reply);
    store_le16(a + um::status, 0);
    store_le32(a + um::offset, m.word32(um::offset));
    store_le32(a + um::count, f->size);
    store_le32(a + um::crc, f->crc);
  }
  return send_answer(buf, um::data);
}

// The bytes of the file from the offset, at most count: their length.
uint32_t span(const file_record& f, uint32_t offset, uint32_t count) {
  if (offset > f.size) return 0;
  return std::min(count, f.size - offset);
}

int32_t on_fragment_crc(pkt_buf& buf, message& m) {
  up_trace("netnode: up: file fragment\n");
  const file_record* f = files().find_file(m.word32(um::file_id));
  uint8_t* a = m.bytes;
  const uint32_t offset = m.word32(um::offset), count = m.word32(um::count);
  const uint32_t start = m.word32(um::crc);
  if (!f) {
    unknown_file_answer(a, um_fragment_reply);
    return send_answer(buf, um::data);
  }
  const uint32_t n = span(*f, offset, count);
  store_le16(a + um::type, um_fragment_reply);
  store_le16(a + um::status, 0);
  store_le32(a + um::file_id, f->file_id);
  store_le32(a + um::offset, offset);
  store_le32(a + um::count, n);
  store_le32(a + um::crc, crc_register(f->data.data() + (n ? offset : 0), n, start));
  return send_answer(buf, um::data);
}

int32_t on_read(pkt_buf& buf, message& m, uint64_t device) {
  const uint32_t id = m.word32(um::file_id);
  file_record* f = files().find_file(id);
  uint8_t* a = m.bytes;
  if (!f) {
    nn_log("up: file %d not found\n", static_cast<int>(id));
    store_le16(a + um::type, um_read_reply);
    store_le16(a + um::status, static_cast<uint16_t>(-1));
    return send_answer(buf, 4);
  }
  const uint64_t now = now_ms();
  const uint32_t offset = m.word32(um::offset), count = m.word32(um::count);
  if (ucb* u = files().update_of(device)) {
    u->timer = now;
    if (u->stage == 1) {
      u->stage = 0;
      nn_log("up: start confirmed\n");
    }
    progress(*u, offset, f->size);
  }
  f->activity = now;
  // One answer carries at most what one buffer holds.
  const std::size_t room = buf.capacity - pkt_head_size - um::data - kUpTrailer;
  const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(span(*f, offset, count), room));
  const uint32_t crc = crc_register(f->data.data() + (n ? offset : 0), n, m.word32(um::crc));
  store_le16(a + um::type, um_read_reply);
  store_le16(a + um::status, 0);
  store_le32(a + um::count, n);
  store_le32(a + um::crc, crc);
  if (n > 0) std::memcpy(a + um::data, f->data.data() + offset, n);
  return send_answer(buf, um::data + n);
}

int32_t on_start_reply(pkt_buf& buf, message& m) {
  up_trace("netnode: up: start reply\n");
  if (file_dumps()) log_hex_line("netnode: up tx", m.bytes, m.length + kUpTrailer);
  return build_light_packet(&buf, static_cast<uint32_t>(m.length + kUpTrailer)) == 0 ? 0 : -1;
}

int32_t on_completed(pkt_buf& buf, message& m, uint64_t device) {
  file_store& s = files();
  if (ucb* u = s.update_of(device)) {
    s.unlink(u);
    if (u->file && u->file->users > 0) --u->file->users;
    s.give_back(u);
    nn_log("update %d completed\n", static_cast<int>(device));
    queue_file_notice(device,
                      file_notice_body(fe_update_ended, static_cast<int16_t>(m.word16(um::status))));
  } else {
    nn_log("update %d completed while non-existing\n", static_cast<int>(device));
  }
  store_le16(m.bytes + um::type, um_completed_reply);
  store_le16(m.bytes + um::status, 0);
  return send_answer(buf, 4);
}

int32_t on_version_reply(pkt_buf& buf, message& m, uint64_t device) {
  const uint16_t status = m.word16(um::status);
  const uint8_t* text = m.bytes + 4;
  const std::size_t rest = m.length > 4 ? m.length - 4 : 0;
  const void* end = std::memchr(text, 0, rest);
  std::size_t n = end ? static_cast<std::size_t>(static_cast<const uint8_t*>(end) - text) + 1 : rest;
  n = std::min<std::size_t>(n, kVersionTextLimit);
  // [7][status][n][n text bytes][0], and one more 0 when n + 1 is odd.
  std::vector<uint8_t> body(4 + n + 1 + ((n + 1) % 2), 0);
  body[0] = fe_version;
  body[1] = static_cast<uint8_t>(status);
  body[2] = static_cast<uint8_t>(status >> 8);
  body[3] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(body.data() + 4, text, n);
  queue_file_notice(device, std::move(body));
  return up_release(buf);
}

int32_t on_get_file_reply(pkt_buf& buf, message& m, uint64_t device) {
  up_trace("netnode: up: get file reply\n");
  if (m.length < 16) {
    nn_log("up_get_file_reply: packet too small.\n");
    return up_release(buf);
  }
  const uint32_t id = m.word32(um::file_id);
  file_record* f = files().find_file(id);
  if (!f) {
    nn_log("up_get_file_reply: file #%d not found.\n", static_cast<int>(id));
    return up_release(buf);
  }
  ucb* u = files().download_of(device, f);
  if (!u) {
    nn_log("up_get_file_reply: device %d, file #%d -- cb not found.\n", static_cast<int>(device),
           static_cast<int>(id));
    return up_release(buf);
  }
  if (m.word16(um::status) == 0) {
    const bool known = m.length >= 24;
    u->size_known = known ? 1 : 0;
    u->expected_size = known ? m.word32(16) : 0;
    u->expected_crc = known ? m.word32(20) : 0;
    u->stage = 1;
    u->retries = 0;
    u->timer = now_ms();
    u->timeout = download_wait_ms;
    u->progress_mark = 0;
    nn_log("netnode: up: file(%d) prepared for writing\n", static_cast<int>(id));
    if (!f->held) id_size_notice(fe_download_ready, 0, device, *f);
  }
  return up_release(buf);
}

int32_t write_refused(pkt_buf& buf, message& m) {
  store_le16(m.bytes + um::type, um_write_reply);
  store_le16(m.bytes + um::status, static_cast<uint16_t>(-1));
  return send_answer(buf, 4);
}

// Grows the content to hold end bytes; false (logged) when memory is short.
bool grow(file_record& f, uint32_t end) {
  if (end <= f.size) return true;
  try {
    f.data.resize(end);
  } catch (const std::bad_alloc&) {
    if (f.data.empty())
      nn_log("mallocx(%p): error %d\n", static_cast<void*>(nullptr), ENOMEM);
    else
      nn_log("reallocx(%p,%p): error %d\n", static_cast<void*>(f.data.data()), static_cast<void*>(nullptr), ENOMEM);
    return false;
  }
  f.size = end;
  return true;
}

int32_t on_write(pkt_buf& buf, message& m, uint64_t device) {
  up_trace("netnode: up: file write\n");
  const uint32_t id = m.word32(um::file_id);
  const uint32_t offset = m.word32(um::offset), count = m.word32(um::count);
  if (uint64_t{count} + um::data > m.length) {
    nn_log("netnode: up: write_file(%d): nbytes %d exceeds packet size %d.\n", static_cast<int>(id),
           static_cast<int>(count), static_cast<int>(m.length));
    return write_refused(buf, m);
  }
  file_record* f = files().find_file(id);
  if (!f) {
    nn_log("netnode: up: write_file(%d): file not found.\n", static_cast<int>(id));
    return write_refused(buf, m);
  }
  ucb* u = files().download_of(device, f);
  if (!u) {
    nn_log("netnode: up: write_file(%d): ucb not found.\n", static_cast<int>(id));
    return write_refused(buf, m);
  }
  f->activity = now_ms();
  // A device may not make the server hold more than it announced, or than
  // the configured limit when it announced nothing.
  const uint64_t limit = u->size_known ? u->expected_size : files().max_transfer;
  const uint64_t end = uint64_t{offset} + count;
  if (end > limit) {
    nn_log("netnode: up: write_file(%d): %llu bytes beyond the limit %llu\n", static_cast<int>(id),
           static_cast<unsigned long long>(end), static_cast<unsigned long long>(limit));
    return write_refused(buf, m);
  }
  int16_t status = 0;
  uint32_t written = 0;
  if (grow(*f, static_cast<uint32_t>(end))) {
    if (count > 0) std::memcpy(f->data.data() + offset, m.bytes + um::data, count);
    written = count;
  }
  if (written < count) {
    nn_log("netnode: up: write_file(%d): write error: %d/%d\n", static_cast<int>(id),
           static_cast<int>(written), static_cast<int>(count));
    status = -1;
  }
  if (u->stage == 0) {
    nn_log("netnode: up: expected get_file_reply(), got write_file()\n");
    const std::vector<uint8_t> g = get_file_message(*u);
    std::memcpy(m.bytes, g.data(), g.size());
    u->timer = now_ms();
    u->timeout = get_file_wait_ms;
    return send_answer(buf, g.size());
  }
  u->retries = 0;
  u->timer = now_ms();
  u->timeout = download_wait_ms;
  progress(*u, offset, u->expected_size);
  store_le16(m.bytes + um::type, um_write_reply);
  store_le16(m.bytes + um::status, static_cast<uint16_t>(status));
  store_le32(m.bytes + um::count, written);
  return send_answer(buf, um::data);
}

int32_t on_write_complete(pkt_buf& buf, message& m, uint64_t device) {
  up_trace("netnode: up: file write complete\n");
  if (m.length < 8) {
    nn_log("netnode: up: write_file_complete(): msg too small.\n");
    return write_refused(buf, m);
  }
  const uint32_t id = m.word32(um::file_id);
  file_record* f = files().find_file(id);
  if (!f) {
    nn_log("netnode: up: write_file_complete(%d): file not found.\n", static_cast<int>(id));
    return write_refused(buf, m);
  }
  ucb* u = files().download_of(device, f);
  if (!u) {
    nn_log("netnode: up: write_file_complete(%d): invalid file.\n", static_cast<int>(id));
    return write_refused(buf, m);
  }
  f->activity = now_ms();
  nn_log("netnode: up: write_file_complete(%d): ok\n", static_cast<int>(id));
  const uint32_t c = crc_register(f->data.data(), f->size);
  int16_t status = 0;
  const bool in_message = m.length >= 16;
  if (in_message || u->size_known) {
    const uint32_t size = in_message ? m.word32(8) : u->expected_size;
    const uint32_t crc = in_message ? m.word32(12) : u->expected_crc;
    nn_log("file size: %d/%d\n", static_cast<int>(f->size), static_cast<int>(size));
    nn_log("file crc: %08x/%08x\n", c, crc);
    status = crc != c ? -14 : size != f->size ? -9 : 0;
  } else {
    nn_log("file crc unknown.\n");
  }
  f->crc = c;
  f->state = file_complete;
  if (!f->held) id_size_notice(fe_download_complete, status, device, *f);
  files().unlink(u);
  files().give_back(u);
  store_le16(m.bytes + um::type, um_write_complete_reply);
  store_le16(m.bytes + um::status, static_cast<uint16_t>(status));
  store_le32(m.bytes + um::file_id, id);
  return send_answer(buf, 8);
}

int32_t up_dispatch(pkt_buf& buf, message& m, uint64_t device) {
  switch (m.word16(um::type)) {
    case um_echo: return on_echo(buf, m);
    case um_file_query: return on_file_query(buf, m);
    case um_fragment_crc: return on_fragment_crc(buf, m);
    case um_read: return on_read(buf, m, device);
    case um_start_reply: return on_start_reply(buf, m);
    case um_completed: return on_completed(buf, m, device);
    case um_version_reply: return on_version_reply(buf, m, device);
    case um_get_file_reply: return on_get_file_reply(buf, m, device);
    case um_write: return on_write(buf, m, device);
    case um_write_complete: return on_write_complete(buf, m, device);
    default:
      nn_log("netnode: up: unknown msg type %04x; ignoring.\n", m.word16(um::type));
      return -1;
  }
}

void update_step(ucb* u, uint64_t now) {
  if (u->stage == 1) {
    if (now - u->timer < (uint64_t{u->retries} + 1) * update_retry_step_ms) return;
    ++u->retries;
    if (u->retries > update_retry_limit) {
      end_update(u, -1);
      return;
    }
    if (!up_device(u->device_id)) {
      nn_log("update %d: device off\n", static_cast<int>(u->device_id));
      end_update(u, -1);
      return;
    }
    nn_log("update %d start retry %d\n", static_cast<int>(u->device_id), u->retries);
    up_start(u->device_id, *u);
    return;
  }
  if (now - u->timer < u->timeout) return;
  nn_log("update %d time-out (%d/%d)\n", static_cast<int>(u->device_id),
         static_cast<int>(now - u->timer), static_cast<int>(u->timeout));
  end_update(u, -1);
}

void download_step(ucb* u, uint64_t now) {
  if (now - u->timer < u->timeout) return;
  if (u->stage == 1) {
    nn_log("timeout receiving data packets\n");
    terminate_download(u);
    return;
  }
  if (++u->retries > download_retry_limit) {
    nn_log("maximum number of retries\n");
    terminate_download(u);
    return;
  }
  if (send_get_file(*u) != 0) terminate_download(u);
}

void file_time_outs(uint64_t now) {
  file_store& s = files();
  for (std::size_t i = 0; i < file_slot_count; ++i) {
    file_record* f = s.slot(i);
    if (!f || f->users > 0 || f->held) continue;
    const uint64_t idle = now - f->activity;
    if (idle < s.file_timeout_ms) continue;
    nn_log("file %u time-out (%d/%d)\n", f->file_id, static_cast<int>(idle),
           static_cast<int>(s.file_timeout_ms));
    s.free_file(f);
  }
}

}  // namespace

int32_t up_start(uint64_t device_id, const ucb& block) {
  const file_record* f = block.file;
  if (!f) return -1;
  std::vector<uint8_t> m = message_head(um_start, 0, f->file_id, f->size, f->crc);
  const char* name = f->base_name();
  if (*name) m.insert(m.end(), name, name + std::strlen(name) + 1);
  return send_message(device_id, m, "up_start(): busy: cannot get free buffer\n") == 0 ? 0 : -1;
}

int32_t up_get_version(uint64_t device_id, uint16_t parameter) {
  std::vector<uint8_t> m(4);
  store_le16(&m[um::type], um_get_version);
  store_le16(&m[um::status], parameter);
  return send_message(device_id, m, "up_get_version(): busy: cannot get free buffer\n") == 0 ? 0 : -1;
}

int32_t up_get_file(uint64_t device_id, uint32_t offset, uint32_t count, const char* name,
                    file_record** made, bool held) {
  if (made) *made = nullptr;
  store_lock guard;
  netnode_device* d = up_device(device_id);
  if (!d || !d->in_session) {
    nn_log("xfile: get device file: device %u not in session\n", static_cast<unsigned>(device_id));
    return xs_no_session;
  }
  file_store& s = files();
  if (!s.ready()) return xs_no_slot;
  file_record* f = s.new_file();
  if (!f) return xs_no_slot;
  ucb* u = s.take_ucb();
  if (!u) {
    s.free_file(f);
    return xs_no_slot;
  }
  f->from_device = 1;
  f->held = held ? 1 : 0;
  f->state = file_receiving;
  f->file_id = next_file_id();
  f->activity = now_ms();
  std::snprintf(f->name.data(), f->name.size(), "%s", name ? name : "");
  u->kind = ucb_download;
  u->device_id = device_id;
  u->file = f;
  u->offset = offset;
  u->count = count;
  s.downloads().push_back(u);
  log_download_list();
  send_get_file(*u);
  if (made) *made = f;
  return xs_done;
}

void end_update(ucb* u, int16_t status) {
  file_store& s = files();
  s.unlink(u);
  queue_file_notice(u->device_id, file_notice_body(fe_update_ended, status));
  if (u->file && u->file->users > 0) --u->file->users;
  s.give_back(u);
}

void terminate_download(ucb* u) {
  nn_log("ucb terminated\n");
  file_store& s = files();
  s.unlink(u);
  if (u->file) id_size_notice(fe_download_given_up, 0, u->device_id, *u->file);
  s.give_back(u);
}

int32_t update_handler(pkt_buf* buf) {
  if (!buf || !buf->device) return -1;
  uint8_t* p = buf->data;
  const std::size_t total = std::min<std::size_t>(buf->length, buf->capacity);
  const std::size_t length = le16_at(p + pkt_off_length);
  if (length == 0 || pkt_head_size + length > total ||
      crc_register(p + pkt_head_size, length) != 0) {
    nn_log("netnode: up: crc error\n");
    return -1;
  }
  netnode_device& d = *buf->device;
  // Transfers follow the device's recorded address, not whoever names its id.
  if (buf->peer.sin_addr.s_addr != d.peer_address || ntohs(buf->peer.sin_port) != d.peer_port) {
    nn_log("netnode: up: device %d: message from %s:%u refused\n", static_cast<int>(d.id),
           dotted(buf->peer.sin_addr.s_addr).c_str(), static_cast<unsigned>(ntohs(buf->peer.sin_port)));
    return -1;
  }
  if (file_dumps()) log_hex_line("netnode: up rx", p + pkt_head_size, length);
  if (length < kUpMinMessage) return -1;
  // The record the processor found: a factory device keeps its high bit.
  const uint64_t device = d.id;
  message m{p + pkt_head_size, length - kUpTrailer};
  store_lock guard;
  return up_dispatch(*buf, m, device);
}

void netnode_poll() {
  store_lock guard;
  file_store& s = files();
  if (!s.ready()) return;
  const uint64_t now = now_ms();
  for (ucb* u : std::vector<ucb*>(s.updates())) update_step(u, now);
  file_time_outs(now);
  for (ucb* u : std::vector<ucb*>(s.downloads())) download_step(u, now);
}

}  // namespace qardoa::devcore::netnode
