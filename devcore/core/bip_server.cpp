#include "devcore/core/bip_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "devcore/bip/cipher_key.h"
#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"
#include "devcore/bip/frame_receiver.h"
#include "devcore/core/conf_record.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

constexpr int kWaitMs = 1;
// Linux drops the SYN of a peer that finds the listen queue full, and the peer
// tries again only after 1 s, 3 s and more. A queue of 0 makes a second peer
// connecting at the same moment wait that long, and even 16 loses most of 300
// peers connecting at once; the system's maximum lets them all wait their turn.
constexpr int kListenBacklog = SOMAXCONN;
constexpr int64_t kMaxOptionSeconds = 65534;
constexpr std::size_t kPwdMax = bip::cipher_key_text_max;

// A frame waiting for the socket to take it; type and payload length name it
// in the log when the peer fails.
struct out_frame {
  std::vector<uint8_t> bytes;
  uint16_t type = 0;
  uint16_t length = 0;
};

// One accepted connection. The server thread and the sending threads share it
// through the slot table; it (and its socket) goes away when the last of them
// lets go, so a socket number is never reused while someone may still use it.
struct bip_conn {
  int slot = 0;
  uint64_t token = 0;  // the port's priv: stale tokens match no slot
  int fd = -1;
  sockaddr_in peer{};
  std::atomic<int32_t> port{0};
  std::atomic<uint64_t> last_receive{0};
  std::atomic<uint64_t> last_send{0};  // 0: nothing sent yet
  std::atomic<bool> closed{false};

  std::recursive_mutex lock;  // one frame at a time, numbers in order
  bip::frame_counters send;   // under lock

  // Frames the socket has not taken yet, under lock. Nobody waits for a peer:
  // what the socket does not take now is written when poll says it may be.
  std::deque<out_frame> output;
  std::size_t output_bytes = 0;  // not yet written, over all queued frames
  std::size_t written = 0;       // bytes of the front frame already written
  std::atomic<bool> output_pending{false};
  std::atomic<uint64_t> last_progress{0};  // output last moved, or began to wait

  std::unique_ptr<bip::cipher_method> cipher;  // send side under lock
  std::unique_ptr<bip::frame_receiver> rx;     // server thread only

  ~bip_conn() {
    if (fd >= 0) ::close(fd);
  }
};

using conn_ptr = std::shared_ptr<bip_conn>;
using conn_slots = std::array<conn_ptr, bip_connection_slots>;

struct bip_server {
  std::mutex settings_lock;
  bip_settings settings;
  std::atomic<int64_t> rtimeout_ms{22000};
  std::atomic<int64_t> stimeout_ms{7000};
  std::atomic<int> trace{0};
  std::atomic<bip_clock_fn> clock{nullptr};

  std::mutex table_lock;
  conn_slots slots;
  std::atomic<uint64_t> next_token{1};

  // Fixed while the server thread runs.
  int listen_fd = -1;
  std::atomic<uint16_t> bound_port{0};
  bip::cipher_id method = bip::cipher_none;
  bip::cipher_key key{};
  std::vector<in_addr_t> allowed;
  int32_t window = 1;
  bool nodelay = false;

  // Server thread only.
  int last_slot = bip_connection_slots - 1;
  bool out_of_slots = false;

  std::atomic<bool> stop{false};
  std::jthread thread;
};

bip_server& server() {
  static bip_server s;
  return s;
}

uint64_t steady_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint64_t now_ms() {
  const bip_clock_fn clock = server().clock.load();
  return clock ? clock() : steady_ms();
}

uint64_t elapsed(uint64_t now, uint64_t since) { return now > since ? now - since : 0; }

void* token_ptr(uint64_t token) { return reinterpret_cast<void*>(static_cast<uintptr_t>(token)); }
uint64_t token_of(void* priv) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(priv)); }

std::string address_text(const in_addr& a) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

conn_ptr find_conn(uint64_t token) {
  bip_server& s = server();
  std::lock_guard guard(s.table_lock);
  for (const conn_ptr& c : s.slots)
    if (c && c->token == token) return c;
  return nullptr;
}

conn_slots snapshot() {
  bip_server& s = server();
  std::lock_guard guard(s.table_lock);
  return s.slots;
}

// ---- settings ---------------------------------------------------------------

// A decimal number with leading blanks and an optional sign; none without digits.
std::optional<int64_t> parse_number(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*text))) return std::nullopt;
  int64_t v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    v = std::min<int64_t>(v * 10 + (*text - '0'), INT32_MAX);
  return negative ? -v : v;
}

enum class setting { port, rtimeout, stimeout, window, nodelay, method, pwd, bind, allow };

struct setting_name {
  const char* keyword;
  setting id;
};

constexpr setting_name kSettings[] = {
    {"port", setting::port},       {"rtimeout", setting::rtimeout}, {"stimeout", setting::stimeout},
    {"window", setting::window},   {"nodelay", setting::nodelay},   {"method", setting::method},
    {"pwd", setting::pwd},         {"bind", setting::bind},         {"allow", setting::allow},
};

bool apply_text(bip_settings& s, setting id, const std::string& value) {
  if (value.empty()) return false;
  switch (id) {
    case setting::pwd: s.pwd = value.substr(0, kPwdMax); return true;
    case setting::bind: s.bind = value; return true;
    case setting::allow: s.allow = value; return true;
    default: return false;
  }
}

bool apply_number(bip_settings& s, setting id, int64_t v) {
  switch (id) {
    case setting::port:
      if (v < 1 || v > 65535) return false;
      s.port = static_cast<int32_t>(v);
      return true;
    case setting::rtimeout: s.rtimeout_ms = std::max<int64_t>(v, 1) * 1000; return true;
    case setting::stimeout: s.stimeout_ms = std::max<int64_t>(v, 1) * 1000; return true;
    case setting::window:
      s.window = static_cast<int32_t>(v);
      log_printf(2, nullptr, "ravixtcp: window = %d\n", s.window);
      return true;
    case setting::nodelay:
      s.nodelay = v != 0 ? 1 : 0;
      log_printf(2, nullptr, "ravixtcp: nodelay = %d\n", s.nodelay);
      return true;
    case setting::method: s.method = static_cast<int32_t>(v); return true;
    default: return false;
  }
}

// One line of the section: keyword, one blank or tab, then the value up to the
// next tab. An unknown keyword ends the section.
int32_t read_setting(int32_t, const char* line, void* context) {
  auto& s = *static_cast<bip_settings*>(context);
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return 0;
  const char* end = p;
  while (*end && *end != ' ' && *end != '\t') ++end;
  const std::string keyword(p, end);
  const setting_name* found = nullptr;
  for (const setting_name& n : kSettings)
    if (strcasecmp(n.keyword, keyword.c_str()) == 0) found = &n;
  if (!found) return -1;

  const char* v = *end ? end + 1 : end;
  while (*v == '\t') ++v;
  const std::string value(v, v + std::strcspn(v, "\t"));
  const bool is_text =
      found->id == setting::pwd || found->id == setting::bind || found->id == setting::allow;
  if (is_text) {
    if (!apply_text(s, found->id, value)) return 0;
  } else {
    const std::optional<int64_t> number = parse_number(value.c_str());
    if (!number) return 0;
    // The number lines log before their own notes, as they are read.
    log_printf(2, nullptr, "ravixtcp: cfg %s %s\n", keyword.c_str(), value.c_str());
    apply_number(s, found->id, *number);
    return 0;
  }
  // The key stays out of the log.
  log_printf(2, nullptr, "ravixtcp: cfg %s %s\n", keyword.c_str(),
             found->id == setting::pwd ? "(hidden)" : value.c_str());
  return 0;
}

// Allowed peers from their list; false on a word that is no IPv4 address.
bool parse_allow_list(const std::string& text, std::vector<in_addr_t>& out) {
  out.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" ,", at);
    if (start == std::string::npos) break;
    const std::size_t stop = text.find_first_of(" ,", start);
    const std::string word = text.substr(start, stop == std::string::npos ? stop : stop - start);
    in_addr a{};
    if (::inet_pton(AF_INET, word.c_str(), &a) != 1) {
      log_printf(2, nullptr, "ravixtcp: allow: '%s' is no IPv4 address\n", word.c_str());
      return false;
    }
    out.push_back(a.s_addr);
    at = stop == std::string::npos ? text.size() : stop;
  }
  return true;
}

// ---- connections ------------------------------------------------------------

void dump(const char* label, const bip_conn& c, const uint8_t* data, std::size_t length) {
  log_printf(2, nullptr, "%s %-16s %s\n", label, address_text(c.peer.sin_addr).c_str(),
             bip::dump_bytes(data, length).c_str());
}

int32_t delete_connection(const conn_ptr& c, int reason) {
  bip_server& s = server();
  if (!c) {
    log_printf(2, nullptr, "DeleteConnection(0)\n");
    return -1;
  }
  if (c->slot < 0 || c->slot >= bip_connection_slots) {
    log_printf(2, nullptr, "DeleteConnection() index=%d\n", c->slot);
    return -1;
  }
  {
    std::lock_guard guard(s.table_lock);
    conn_ptr& slot = s.slots[static_cast<std::size_t>(c->slot)];
    if (slot != c) {
      log_printf(2, nullptr, "DeleteConnection(): i=%i p=%p connections[i]=%p\n", c->slot,
                 static_cast<void*>(c.get()), static_cast<void*>(slot.get()));
      return -1;
    }
    slot.reset();
  }
  log_printf(2, nullptr, "tcp connection #%i closed (%d)\n", c->slot, reason);
  // A sender blocked on the socket returns at once; the socket itself is closed
  // when the last user lets go of the record.
  c->closed = true;
  ::shutdown(c->fd, SHUT_RDWR);
  delete_port(c->port);
  return 0;
}

// Why a write to the peer failed: the frame it broke off in.
struct write_failure {
  int error = 0;
  uint16_t type = 0;
  uint16_t length = 0;
  std::size_t sent = 0;
};

// Writes what the socket takes without waiting, under the connection's lock;
// false when the peer is gone. A frame that went out whole counts as sent at
// the time of this call: a write that does not wait takes no time of its own.
bool flush_output(bip_conn& c, write_failure& failure) {
  const uint64_t now = std::max<uint64_t>(now_ms(), 1);
  while (!c.output.empty()) {
    out_frame& front = c.output.front();
    const ssize_t n = ::send(c.fd, front.bytes.data() + c.written, front.bytes.size() - c.written,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      failure = {n < 0 ? errno : 0, front.type, front.length, c.written};
      return false;
    }
    c.written += static_cast<std::size_t>(n);
    c.output_bytes -= static_cast<std::size_t>(n);
    c.last_progress = now;
    if (c.written < front.bytes.size()) continue;
    c.output.pop_front();
    c.written = 0;
    c.last_send = now;
  }
  c.output_pending = !c.output.empty();
  return true;
}

void report_write_failure(const conn_ptr& c, const write_failure& f) {
  log_printf(2, nullptr, "SendPacket(%i,%i,%i) error(%i) %i\n", c->slot, f.type, f.length,
             static_cast<int>(f.sent), f.error);
  delete_connection(c, bip_closed_send_failed);
}

// Queues the frame and writes what the socket takes now. A peer that does not
// read fills only its own queue; once the queue is full further packets are
// refused, and the timing pass closes the connection if it stays so.
int32_t send_packet(void* priv, int32_t type, const void* data, int32_t length) {
  const conn_ptr c = find_conn(token_of(priv));
  if (!c || c->closed) {
    log_printf(2, nullptr, "SendPacket(): bad connection %p\n", priv);
    return -1;
  }
  if (length < 0 || static_cast<std::size_t>(length) > bip::max_payload || (length > 0 && !data)) {
    log_printf(2, nullptr, "SendPacket(%i,%i,%i): payload cannot be framed\n", c->slot, type,
               length);
    return -1;
  }
  write_failure failure;
  bool written = true;
  {
    std::lock_guard guard(c->lock);
    const std::size_t size =
        c->cipher->pad(bip::frame_header_size + static_cast<std::size_t>(length));
    if (c->output_bytes + size > bip_output_limit) {
      log_printf(2, nullptr, "SendPacket(%i,%i,%i): output queue full\n", c->slot, type, length);
      return -1;
    }
    out_frame frame;
    frame.type = static_cast<uint16_t>(type);
    frame.length = static_cast<uint16_t>(length);
    try {
      frame.bytes.reserve(size);
      bip::build_frame(*c->cipher, c->send, frame.type, static_cast<const uint8_t*>(data),
                       static_cast<std::size_t>(length), frame.bytes);
      if (server().trace > 1) dump("bip tx", *c, frame.bytes.data(), bip::frame_header_size + length);
      if (c->output.empty()) c->last_progress = std::max<uint64_t>(now_ms(), 1);
      c->output.push_back(std::move(frame));
    } catch (const std::bad_alloc&) {
      log_printf(2, nullptr, "SendPacket(%i,%i,%i): OS_MALLOC() error.\n", c->slot, type, length);
      return -1;
    }
    c->output_bytes += size;
    written = flush_output(*c, failure);
  }
  if (!written) {
    report_write_failure(c, failure);
    return -1;
  }
  return 0;
}

int32_t port_name(void* priv, char* buf, int32_t size, int32_t mode) {
  const conn_ptr c = find_conn(token_of(priv));
  if (!c || !buf || size <= 0) return -1;
  if (mode == 0) {
    if (size < static_cast<int32_t>(sizeof c->peer)) return -1;
    std::memcpy(buf, &c->peer, sizeof c->peer);
    return static_cast<int32_t>(sizeof c->peer);
  }
  const int n = std::snprintf(buf, static_cast<std::size_t>(size), "%s:%u",
                              address_text(c->peer.sin_addr).c_str(),
                              static_cast<unsigned>(ntohs(c->peer.sin_port)));
  return std::min(n, size - 1) + 1;
}

// ---- the server thread ------------------------------------------------------

int free_slot(bip_server& s) {
  std::lock_guard guard(s.table_lock);
  for (int i = 1; i <= bip_connection_slots; ++i) {
    const int slot = (s.last_slot + i) % bip_connection_slots;
    if (!s.slots[static_cast<std::size_t>(slot)]) return slot;
  }
  return -1;
}

bool peer_allowed(const bip_server& s, const sockaddr_in& peer) {
  if (s.allowed.empty()) return true;
  return std::find(s.allowed.begin(), s.allowed.end(), peer.sin_addr.s_addr) != s.allowed.end();
}

bool switch_delay_off(int fd) {
  int on = 1;
  if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
    log_printf(2, nullptr, "setsockopt(TCP_NODELAY): error %d\n", errno);
    return false;
  }
  int value = 0;
  socklen_t len = sizeof value;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &len) != 0) {
    log_printf(2, nullptr, "getsockopt(TCP_NODELAY): error %d\n", errno);
    return false;
  }
  if (value != 1) log_printf(2, nullptr, "TCP_NODELAY: WARNING: getsockopt() != setsockopt().\n");
  log_printf(2, nullptr, "TCP_NODELAY: OK.\n");
  return true;
}

// Takes one peer from the listen queue; false when none was waiting or no
// slot is free.
bool accept_connection(bip_server& s) {
  const int slot = free_slot(s);
  if (slot < 0) {
    log_printf(2, nullptr, "out of slots\n");
    s.out_of_slots = true;
    return false;
  }
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  const int fd = ::accept4(s.listen_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      log_printf(2, nullptr, "accept(): error %d\n", errno);
    return false;
  }
  if (!peer_allowed(s, peer)) {
    log_printf(2, nullptr, "ravixtcp: connection from %s:%u refused\n",
               address_text(peer.sin_addr).c_str(), static_cast<unsigned>(ntohs(peer.sin_port)));
    ::close(fd);
    return true;
  }
  if (s.nodelay && !switch_delay_off(fd)) {
    ::close(fd);
    return true;
  }

  conn_ptr c;
  try {
    c = std::make_shared<bip_conn>();
    c->cipher = bip::create_cipher(s.method, s.key);
    c->rx = std::make_unique<bip::frame_receiver>(*c->cipher);
  } catch (const std::bad_alloc&) {
    log_printf(2, nullptr, "OS_MALLOC() returned null\n");
    ::close(fd);
    return true;
  }
  c->slot = slot;
  c->token = s.next_token++;
  c->fd = fd;
  c->peer = peer;
  c->last_receive = now_ms();
  {
    std::lock_guard guard(s.table_lock);
    s.slots[static_cast<std::size_t>(slot)] = c;
    s.last_slot = slot;
  }
  const int32_t port = create_port(&bip_net_driver(), token_ptr(c->token));
  if (port < 0) {
    log_printf(2, nullptr, "ravixtcp: create_port() failed\n");
    std::lock_guard guard(s.table_lock);
    s.slots[static_cast<std::size_t>(slot)].reset();
    return true;
  }
  c->port = port;
  set_port_option(port, port_option_hmsg_window, static_cast<uint32_t>(s.window));
  log_printf(2, nullptr, "tcp connection #%d (%p) %s:%d\n", slot, static_cast<void*>(c.get()),
             address_text(peer.sin_addr).c_str(), static_cast<int>(ntohs(peer.sin_port)));
  return true;
}

// Hands every whole frame at the front of the buffer to the packet intake, on
// this thread and without any lock of the transport held.
void deliver_frames(bip_server& s, const conn_ptr& c, uint64_t received_at) {
  bip::frame_receiver& rx = *c->rx;
  for (;;) {
    bip::frame_header h;
    const uint8_t* payload = nullptr;
    switch (rx.peek(h, payload)) {
      case bip::frame_receiver::result::incomplete:
        if (rx.room() == 0) {
          log_printf(2, nullptr, "detected remote disconnection\n");
          delete_connection(c, bip_closed_by_peer);
        }
        return;
      case bip::frame_receiver::result::oversized:
        log_printf(2, nullptr, "receive: frame of %u bytes cannot be received\n",
                   static_cast<unsigned>(h.length) + 8);
        log_printf(2, nullptr, "detected remote disconnection\n");
        delete_connection(c, bip_closed_by_peer);
        return;
      case bip::frame_receiver::result::bad_number:
        log_printf(2, nullptr, "receive: num %04x / %04x\n", h.number, rx.expected_number());
        delete_connection(c, bip_closed_out_of_order);
        return;
      case bip::frame_receiver::result::bad_sequence:
        log_printf(2, nullptr, "receive: seq %04x / %04x\n", h.sequence, rx.expected_sequence());
        delete_connection(c, bip_closed_out_of_order);
        return;
      case bip::frame_receiver::result::frame:
        break;
    }
    if (s.trace > 1) dump("bip rx", *c, payload - bip::frame_header_size, h.length + 8u);
    net_recv(c->port, h.type, payload, h.length);
    if (c->closed) return;
    c->last_receive = received_at;
    rx.take();
  }
}

void receive_on(bip_server& s, const conn_ptr& c) {
  bip::frame_receiver& rx = *c->rx;
  if (rx.room() == 0) {
    log_printf(2, nullptr, "detected remote disconnection\n");
    delete_connection(c, bip_closed_by_peer);
    return;
  }
  const ssize_t n = ::recv(c->fd, rx.space(), rx.room(), MSG_DONTWAIT);
  const uint64_t received_at = now_ms();
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    log_printf(2, nullptr, "recv() error %d\n", errno);
    delete_connection(c, bip_closed_receive_error);
    return;
  }
  if (n == 0) {
    log_printf(2, nullptr, "detected remote disconnection\n");
    delete_connection(c, bip_closed_by_peer);
    return;
  }
  rx.received(static_cast<std::size_t>(n));
  deliver_frames(s, c, received_at);
}

void write_on(const conn_ptr& c) {
  write_failure failure;
  bool written = true;
  {
    std::lock_guard guard(c->lock);
    written = flush_output(*c, failure);
  }
  if (!written) report_write_failure(c, failure);
}

// now was taken when this pass's poll returned, before its reads: what a peer
// had sent by then has been read, so only a peer silent for the whole receive
// timeout is judged silent.
void timing_pass(bip_server& s, uint64_t now) {
  const auto rtimeout = static_cast<uint64_t>(s.rtimeout_ms.load());
  for (const conn_ptr& c : snapshot()) {
    if (!c || c->closed) continue;
    if (elapsed(now, c->last_receive) >= rtimeout) {
      delete_connection(c, bip_closed_receive_timeout);
      continue;
    }
    if (c->output_pending) {
      if (elapsed(now, c->last_progress) >= rtimeout) {
        log_printf(2, nullptr, "tcp connection #%i: peer takes no data\n", c->slot);
        delete_connection(c, bip_closed_receive_timeout);
      }
      continue;  // a keep-alive would only wait behind what is queued
    }
    const uint64_t last_send = c->last_send;
    if (last_send == 0 || elapsed(now, last_send) >= static_cast<uint64_t>(s.stimeout_ms.load()))
      send_packet(token_ptr(c->token), bip::packet_type_keepalive, nullptr, 0);
  }
}

void server_thread(bip_server& s) {
  log_printf(2, nullptr, "ravixtcp: server started @%d\n", static_cast<int>(s.bound_port.load()));
  std::array<pollfd, bip_connection_slots + 1> fds{};
  std::array<conn_ptr, bip_connection_slots> polled;
  while (!s.stop) {
    std::size_t n = 0;
    // Once a peer found every slot taken, further peers wait in the listen
    // queue, unwatched, until a slot is free again.
    if (free_slot(s) >= 0) s.out_of_slots = false;
    const bool listening = !s.out_of_slots;
    if (listening) fds[n++] = {s.listen_fd, POLLIN, 0};
    std::size_t count = 0;
    for (const conn_ptr& c : snapshot()) {
      if (!c) continue;
      polled[count++] = c;
      const short events = c->output_pending ? POLLIN | POLLOUT : POLLIN;
      fds[n++] = {c->fd, events, 0};
    }
    const int ready = ::poll(fds.data(), n, kWaitMs);
    const uint64_t now = now_ms();
    if (ready < 0 && errno != EINTR) log_printf(2, nullptr, "ravixtcp: select() error %d.\n", errno);
    if (ready > 0) {
      const std::size_t first = listening ? 1 : 0;
      if (listening && (fds[0].revents & POLLIN)) {
        log_printf(2, nullptr, "ravixtcp: ssock ready.\n");
        // Peers that came together are taken together, up to a table's worth.
        for (int i = 0; i < bip_connection_slots && accept_connection(s) && free_slot(s) >= 0; ++i) {
        }
      }
      for (std::size_t i = 0; i < count; ++i) {
        const short revents = fds[first + i].revents;
        if ((revents & (POLLOUT | POLLERR)) && !polled[i]->closed) write_on(polled[i]);
        if ((revents & ~POLLOUT) && !polled[i]->closed) receive_on(s, polled[i]);
      }
    }
    for (std::size_t i = 0; i < count; ++i) polled[i].reset();
    timing_pass(s, now);
  }
  log_printf(2, nullptr, "ravixtcp: server terminated\n");
}

// ---- driver entries ---------------------------------------------------------

int open_listener(bip_server& s, const bip_settings& settings) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    log_printf(2, nullptr, "ravixtcp: socket(): error %i\n", errno);
    return -1;
  }
  int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    log_printf(2, nullptr, "ravixtcp: setsockopt() error\n");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(settings.port));
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!settings.bind.empty() && ::inet_pton(AF_INET, settings.bind.c_str(), &addr.sin_addr) != 1) {
    log_printf(2, nullptr, "ravixtcp: bind: '%s' is no IPv4 address\n", settings.bind.c_str());
    ::close(fd);
    return -1;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    log_printf(2, nullptr, "ravixtcp: bind(): error %i\n", errno);
    ::close(fd);
    return -1;
  }
  if (::listen(fd, kListenBacklog) != 0) {
    log_printf(2, nullptr, "ravixtcp: listen(): error %i\n", errno);
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    s.bound_port = ntohs(addr.sin_port);
  return fd;
}

int32_t start_server(bip_server& s) {
  if (s.thread.joinable()) return 0;
  bip_settings settings;
  {
    std::lock_guard guard(s.settings_lock);
    s.settings.rtimeout_ms = s.rtimeout_ms;
    s.settings.stimeout_ms = s.stimeout_ms;
    ravix_read_config("ravixtcp", read_setting, &s.settings, 0);
    s.rtimeout_ms = s.settings.rtimeout_ms;
    s.stimeout_ms = s.settings.stimeout_ms;
    settings = s.settings;
  }
  s.method = bip::cipher_from_position(settings.method);
  s.key = bip::decode_cipher_key(settings.pwd);
  s.window = settings.window;
  s.nodelay = settings.nodelay != 0;
  {
    std::lock_guard guard(s.table_lock);
    for (conn_ptr& c : s.slots) c.reset();
  }
  s.last_slot = bip_connection_slots - 1;
  s.out_of_slots = false;
  if (!parse_allow_list(settings.allow, s.allowed)) return -1;
  const bool any_address = settings.bind.empty() || settings.bind == kAnyAddress;
  if (s.method == bip::cipher_none && s.allowed.empty() && any_address)
    log_printf(2, nullptr,
               "ravixtcp: WARNING: frames are not enciphered and any peer may connect on every "
               "address; set \"bind\" or \"allow\"\n");

  s.listen_fd = open_listener(s, settings);
  if (s.listen_fd < 0) return -1;
  s.stop = false;
  try {
    s.thread = std::jthread([&s] { server_thread(s); });
  } catch (const std::system_error&) {
    log_printf(2, nullptr, "ravixtcp: OS_CREATE_THREAD(): error!\n");
    ::close(s.listen_fd);
    s.listen_fd = -1;
    return -1;
  }
  return 0;
}

int32_t init_server() {
  if (start_server(server()) == 0) return 0;
  log_printf(2, nullptr, "ravixtcp: init_server(): error!\n");
  return -1;
}

// The listening socket and the connections close with the server, so peers
// learn at once that it is gone and the port can be opened again.
void exit_server() {
  bip_server& s = server();
  s.stop = true;
  if (s.thread.joinable()) s.thread.join();
  for (const conn_ptr& c : snapshot())
    if (c) delete_connection(c, bip_closed_by_stop);
  if (s.listen_fd >= 0) ::close(s.listen_fd);
  s.listen_fd = -1;
  s.bound_port = 0;
}

// Option words: R<seconds> receive timeout, S<seconds> keep-alive interval,
// v (once per letter) trace level; a leading "-" or "/" is allowed.
void apply_option(bip_server& s, const char* word) {
  if (*word == '-' || *word == '/') ++word;
  const char letter = *word;
  if (letter == 'R' || letter == 'r' || letter == 'S' || letter == 's') {
    const char* p = word + 1;
    while (*p && (*p == ' ' || std::iscntrl(static_cast<unsigned char>(*p)) || *p == ':' ||
                  *p == '='))
      ++p;
    int64_t v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) && v <= kMaxOptionSeconds; ++p)
      v = v * 10 + (*p - '0');
    if (v < 1 || v > kMaxOptionSeconds) return;
    (letter == 'R' || letter == 'r' ? s.rtimeout_ms : s.stimeout_ms) = v * 1000;
    return;
  }
  if (letter == 'v') s.trace += static_cast<int>(std::count(word, word + std::strlen(word), 'v'));
}

int32_t conf_options(const char* const* words) {
  bip_server& s = server();
  for (; words && *words; ++words) apply_option(s, *words);
  return 0;
}

net_driver g_driver = {
    "bip", init_server, exit_server, nullptr, conf_options, send_packet, port_name, nullptr, 0,
};

}  // namespace

net_driver& bip_net_driver() { return g_driver; }

int32_t register_bip_driver() { return register_net(&g_driver) >= 0 ? 0 : -1; }

int32_t unregister_bip_driver() { return unregister_net(&g_driver); }

bip_settings bip_current_settings() {
  bip_server& s = server();
  std::lock_guard guard(s.settings_lock);
  bip_settings copy = s.settings;
  copy.rtimeout_ms = s.rtimeout_ms;
  copy.stimeout_ms = s.stimeout_ms;
  return copy;
}

int bip_trace_level() { return server().trace; }

void set_bip_clock(bip_clock_fn clock) { server().clock = clock; }

void set_bip_port(int32_t port) {
  bip_server& s = server();
  std::lock_guard guard(s.settings_lock);
  s.settings.port = port;
}

uint16_t bip_bound_port() { return server().bound_port; }

int bip_connection_count() {
  int n = 0;
  for (const conn_ptr& c : snapshot()) n += c ? 1 : 0;
  return n;
}

void reset_bip_state() {
  exit_server();
  bip_server& s = server();
  {
    std::lock_guard guard(s.settings_lock);
    s.settings = bip_settings{};
  }
  s.rtimeout_ms = s.settings.rtimeout_ms;
  s.stimeout_ms = s.settings.stimeout_ms;
  s.trace = 0;
  s.clock = nullptr;
  s.allowed.clear();
}

}  // namespace qardoa::devcore
