#include "devcore/core/dx_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "devcore/bip/cipher_key.h"
#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"
#include "devcore/bip/frame_receiver.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

constexpr int kDxWaitMs = 20;
// A send that the peer does not take within this long fails.
constexpr int kDxSendLimitSeconds = 5;

// One host: the client thread owns the socket's life and the receive side;
// senders share the send side under the lock.
struct dx_host {
  int32_t index = 0;
  sockaddr_in address{};
  int trace = 0;

  std::mutex lock;  // socket number, send counters, send cipher
  int fd = -1;
  bip::frame_counters send;
  std::unique_ptr<bip::cipher_method> cipher;

  std::unique_ptr<bip::frame_receiver> rx;  // client thread only
  std::atomic<int32_t> state{dx_closed};
  std::atomic<uint64_t> last_change{0};
  std::atomic<uint64_t> retry{dx_first_attempt_ms};
  std::atomic<uint64_t> last_send{0};
  std::atomic<bool> sent_since_connect{false};
};

using host_ptr = std::shared_ptr<dx_host>;

struct dx_handler_entry {
  dx_event_handler handler = nullptr;
};

struct dx_client {
  std::mutex table_lock;
  std::array<host_ptr, dx_host_slots> hosts;

  // Held while handlers run, so a removed handler is never called again;
  // recursive so that a handler may install or remove handlers.
  std::recursive_mutex handlers_lock;
  std::list<dx_handler_entry> handlers;  // the newest first
  int dispatching = 0;  // removed entries stay, emptied, until no call runs

  std::atomic<dx_clock_fn> clock{nullptr};
  std::mutex wake_lock;
  std::condition_variable wake;
  std::atomic<bool> stop{false};
  std::thread thread;
};

dx_client& dx_client_state() {
  static dx_client c;
  return c;
}

uint64_t dx_now() {
  if (const dx_clock_fn clock = dx_client_state().clock.load()) return clock();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint64_t dx_since(uint64_t now, uint64_t then) { return now > then ? now - then : 0; }

host_ptr host_at(int32_t index) {
  if (index < 0 || index >= dx_host_slots) return nullptr;
  dx_client& c = dx_client_state();
  std::lock_guard guard(c.table_lock);
  return c.hosts[static_cast<std::size_t>(index)];
}

void raise_event(int32_t event, int32_t index, void* argument) {
  dx_client& c = dx_client_state();
  std::lock_guard guard(c.handlers_lock);
  ++c.dispatching;
  for (const dx_handler_entry& e : c.handlers)
    if (e.handler) e.handler(event, index, argument);
  if (--c.dispatching == 0) c.handlers.remove_if([](const dx_handler_entry& e) { return !e.handler; });
}

// ---- creating a host ----------------------------------------------------------

// "host" or "host:port"; false when the text cannot name an IPv4 endpoint.
bool dx_resolve_address(const std::string& text, sockaddr_in& out) {
  const std::size_t colon = text.find(':');
  const std::string host = text.substr(0, colon);
  if (host.empty() || host.size() > dx_host_text_max) return false;
  long port = dx_default_port;
  if (colon != std::string::npos) {
    const char* digits = text.c_str() + colon + 1;
    char* end = nullptr;
    errno = 0;
    port = std::strtol(digits, &end, 10);
    if (end == digits || *end || errno || port < 1 || port > 65535) return false;
  }
  out = {};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(port));
  in_addr dotted{};
  if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1 && dotted.s_addr != htonl(INADDR_ANY) &&
      dotted.s_addr != htonl(INADDR_BROADCAST)) {
    out.sin_addr = dotted;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) found = nullptr;
  log_printf(2, nullptr, "hep = %p\n", static_cast<void*>(found));
  if (!found) return false;
  out.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

struct dx_options {
  int32_t method = 0;
  int trace = 0;
  std::string key;  // base64
};

const char* skip_separators(const char* p) {
  while (*p == ':' || *p == '=') ++p;
  return p;
}

void read_option(const char* word, dx_options& o) {
  if (*word == '-' || *word == '/') ++word;
  switch (*word) {
    case 'E':
    case 'e': {
      const char* p = skip_separators(word + 1);
      int32_t v = 0;
      for (; *p >= '0' && *p <= '9' && v < 1000; ++p) v = v * 10 + (*p - '0');
      o.method = v;
      break;
    }
    case 'K':
    case 'k':
      o.key = std::string(skip_separators(word + 1)).substr(0, bip::cipher_key_text_max);
      break;
    case 'V':
    case 'v': ++o.trace; break;
    default: break;
  }
}

bool dx_create_host(int32_t index, const std::string& address, const char* const* options) {
  dx_client& c = dx_client_state();
  if (host_at(index)) return false;
  host_ptr h;
  try {
    h = std::make_shared<dx_host>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!dx_resolve_address(address, h->address)) return false;
  dx_options o;
  for (; options && *options && **options; ++options) read_option(*options, o);
  try {
    h->cipher = bip::create_cipher(bip::cipher_from_id(o.method), bip::decode_cipher_key(o.key));
    h->rx = std::make_unique<bip::frame_receiver>(*h->cipher, dx_receive_buffer_size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  h->index = index;
  h->trace = o.trace;
  // The first attempt comes about 5 s after creation.
  h->state = dx_closed;
  h->last_change = dx_now();
  h->retry = dx_first_attempt_ms;
  {
    std::lock_guard guard(c.table_lock);
    host_ptr& slot = c.hosts[static_cast<std::size_t>(index)];
    if (slot) return false;
    slot = h;
  }
  raise_event(dx_event_created, index, nullptr);
  return true;
}

// ---- the connection ---------------------------------------------------------

void dx_close_socket(dx_host& h) {
  std::lock_guard guard(h.lock);
  if (h.fd >= 0) ::close(h.fd);
  h.fd = -1;
}

void dx_close_host(dx_host& h) {
  dx_close_socket(h);
  const int32_t before = h.state.exchange(dx_closed);
  h.last_change = dx_now();
  h.retry = dx_retry_ms;
  log_printf(2, nullptr, "bip[%i]: CLOSED.\n", h.index);
  if (before == dx_working) raise_event(dx_event_closed, h.index, nullptr);
}

int32_t dx_send_frame(dx_host& h, uint16_t type, const void* payload, std::size_t length) {
  std::vector<uint8_t> frame;
  std::lock_guard guard(h.lock);
  bip::frame_counters next = h.send;
  try {
    if (!bip::build_frame(*h.cipher, next, type, static_cast<const uint8_t*>(payload), length,
                          frame)) {
      log_printf(2, nullptr, "bip[%i]: SendPacket() error %d\n", h.index, EMSGSIZE);
      return -1;
    }
  } catch (const std::bad_alloc&) {
    log_printf(2, nullptr, "bip[%i]: SendPacket(): allocation error.\n", h.index);
    return -1;
  }
  ssize_t sent = -1;
  errno = ENOTCONN;
  if (h.fd >= 0) {
    do {
      sent = ::send(h.fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
  }
  if (sent != static_cast<ssize_t>(frame.size())) {
    log_printf(2, nullptr, "bip[%i]: SendPacket() error %d\n", h.index, sent < 0 ? errno : EPIPE);
    return -1;
  }
  h.send = next;
  h.last_send = dx_now();
  h.sent_since_connect = true;
  return 0;
}

// A connect that the stop of the client can break off; the socket's error.
int connect_socket(int fd, const sockaddr_in& address, const std::atomic<bool>& stop) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    ::fcntl(fd, F_SETFL, flags);
    return 0;
  }
  if (errno != EINPROGRESS) return errno;
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, kDxWaitMs);
    if (ready < 0 && errno != EINTR) return errno;
    if (ready > 0) break;
    if (stop) return ECANCELED;
  }
  int error = 0;
  socklen_t len = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  if (error == 0) ::fcntl(fd, F_SETFL, flags);
  return error;
}

void attempt_connection(dx_host& h, const std::atomic<bool>& stop) {
  h.state = dx_attempting;
  dx_close_socket(h);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    log_printf(2, nullptr, "socket(): error %d\n", errno);
    dx_close_host(h);
    return;
  }
  const int error = connect_socket(fd, h.address, stop);
  if (error == EAGAIN) {
    ::close(fd);
    h.state = dx_attempt_pending;
    h.last_change = dx_now();
    h.retry = dx_pending_retry_ms;
    return;
  }
  if (error != 0) {
    ::close(fd);
    log_printf(2, nullptr, "dx connect(): error %d\n", error);
    dx_close_host(h);
    return;
  }
  timeval limit{kDxSendLimitSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  {
    std::lock_guard guard(h.lock);
    h.fd = fd;
    h.send = {};
    h.cipher->reset();
    h.rx->clear();
    h.sent_since_connect = false;
    h.last_change = dx_now();
    h.state = dx_connected;
  }
  log_printf(2, nullptr, "bip[%i]: CONNECTED.\n", h.index);
}

// ---- receiving ----------------------------------------------------------------

void log_header(const dx_host& h, const uint8_t* b) {
  log_printf(2, nullptr, "bip[%d] rx hdr : %02x%02x%02x%02x%02x%02x%02x%02x\n", h.index, b[0],
             b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

// Takes every whole frame from the front of the buffer; false when the host
// was closed for a bad frame.
bool parse_frames(dx_host& h) {
  bip::frame_receiver& rx = *h.rx;
  log_printf(2, nullptr, "bip[%d]: parsing\n", h.index);
  while (rx.plaintext() >= bip::frame_header_size) {
    log_header(h, rx.front());
    bip::frame_header header = bip::decode_frame_header(rx.front());
    if (header.number != rx.expected_number()) {
      log_printf(2, nullptr, "bip[%i]: rx num : %d/%d\n", h.index, header.number,
                 rx.expected_number());
      dx_close_host(h);
      return false;
    }
    if (header.sequence != rx.expected_sequence()) {
      log_printf(2, nullptr, "bip[%i]: rx seq : %d/%d\n", h.index, header.sequence,
                 rx.expected_sequence());
      dx_close_host(h);
      return false;
    }
    const uint8_t* payload = nullptr;
    const bip::frame_receiver::result r = rx.peek(header, payload);
    if (r == bip::frame_receiver::result::oversized) {
      log_printf(2, nullptr, "bip[%i]: rx size\n", h.index);
      dx_close_host(h);
      return false;
    }
    if (r != bip::frame_receiver::result::frame) break;
    log_printf(2, nullptr, "bip[%d]: utilized %d bytes\n", h.index,
               static_cast<int>(h.cipher->pad(bip::frame_header_size + header.length)));
    int32_t expected = dx_connected;
    if (h.state.compare_exchange_strong(expected, dx_working)) {
      log_printf(2, nullptr, "bip[%i]: WORKING.\n", h.index);
      raise_event(dx_event_working, h.index, nullptr);
    }
    if (h.trace > 0) log_printf(2, nullptr, "dx(%d) rx %d %d\n", h.index, header.type, header.length);
    if (header.type != bip::packet_type_keepalive) {
      dx_event e{header.type, header.length, payload};
      raise_event(dx_event_packet, h.index, &e);
    }
    rx.take();
    h.last_change = dx_now();
    log_printf(2, nullptr, "bip[%d]: %d bytes left\n", h.index, static_cast<int>(rx.held()));
  }
  log_printf(2, nullptr, "bip[%d]: done parsing\n", h.index);
  return true;
}

// count bytes were written into the receive buffer's free space.
void dx_received(dx_host& h, std::size_t count) {
  bip::frame_receiver& rx = *h.rx;
  rx.received(count);
  log_printf(2, nullptr, "bip[%d]: rcv %d(%d) bytes\n", h.index, static_cast<int>(count),
             static_cast<int>(rx.plaintext()));
  parse_frames(h);
}

void dx_receive_on(dx_host& h) {
  bip::frame_receiver& rx = *h.rx;
  const ssize_t n = ::recv(h.fd, rx.space(), rx.room(), MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    log_printf(2, nullptr, "bip[%i]: recv error %d\n", h.index, errno);
    dx_close_host(h);
    return;
  }
  if (n == 0) {
    log_printf(2, nullptr, "bip[%i]: recv zero bytes.\n", h.index);
    dx_close_host(h);
    return;
  }
  dx_received(h, static_cast<std::size_t>(n));
}

// ---- the client thread --------------------------------------------------------

void dx_timing_pass(dx_host& h, uint64_t now, const std::atomic<bool>& stop) {
  switch (h.state.load()) {
    case dx_connected:
    case dx_working:
      if (dx_since(now, h.last_change) >= dx_receive_timeout_ms) {
        log_printf(2, nullptr, "bip[%i]: RECEIVE TIMEOUT.\n", h.index);
        dx_close_host(h);
      } else if (!h.sent_since_connect || dx_since(now, h.last_send) >= dx_keepalive_ms) {
        dx_send_frame(h, bip::packet_type_keepalive, nullptr, 0);
      }
      break;
    case dx_attempt_pending:
    case dx_closed:
      if (dx_since(now, h.last_change) >= h.retry) attempt_connection(h, stop);
      break;
    default: break;
  }
}

std::array<host_ptr, dx_host_slots> dx_snapshot() {
  dx_client& c = dx_client_state();
  std::lock_guard guard(c.table_lock);
  return c.hosts;
}

// One pass of the client thread: receive what came, then once a second the
// timeouts, keep-alives and connection attempts.
void dx_pass(dx_client& c, uint64_t& last_second, std::vector<pollfd>& fds,
             std::vector<host_ptr>& polled) {
  const auto hosts = dx_snapshot();
  fds.clear();
  polled.clear();
  for (const host_ptr& h : hosts) {
    if (!h || h->fd < 0) continue;
    fds.push_back({h->fd, POLLIN, 0});
    polled.push_back(h);
  }
  if (fds.empty()) {
    std::unique_lock guard(c.wake_lock);
    c.wake.wait_for(guard, std::chrono::milliseconds(kDxWaitMs), [&] { return c.stop.load(); });
  } else if (::poll(fds.data(), fds.size(), kDxWaitMs) > 0) {
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents && polled[i]->fd >= 0) dx_receive_on(*polled[i]);
  }
  const uint64_t now = dx_now();
  if (now / 1000 == last_second) return;
  last_second = now / 1000;
  // Hosts created while this pass waited are timed too.
  for (const host_ptr& h : dx_snapshot())
    if (h && !c.stop) dx_timing_pass(*h, now, c.stop);
}

void dx_thread(dx_client& c) {
  uint64_t last_second = UINT64_MAX;
  std::vector<pollfd> fds;
  std::vector<host_ptr> polled;
  while (!c.stop) {
    try {
      dx_pass(c, last_second, fds, polled);
    } catch (const std::exception& e) {
      log_printf(2, nullptr, "dx_thread(): %s\n", e.what());
    }
  }
}

void dx_delete_host(int32_t index) {
  dx_client& c = dx_client_state();
  host_ptr h;
  {
    std::lock_guard guard(c.table_lock);
    h = std::move(c.hosts[static_cast<std::size_t>(index)]);
  }
  if (!h) return;
  raise_event(dx_event_deleted, index, nullptr);
  dx_close_socket(*h);
}

}  // namespace

void set_dx_clock(dx_clock_fn clock) { dx_client_state().clock = clock; }

int32_t dx_receive_bytes(int32_t index, const uint8_t* data, std::size_t length, bool fresh) {
  const host_ptr h = host_at(index);
  if (!h) return -1;
  if (fresh) {
    std::lock_guard guard(h->lock);
    h->cipher->reset();
    h->rx->clear();
    h->state = dx_connected;
  }
  std::size_t taken = 0;
  while (taken < length && h->rx->room() > 0) {
    const int32_t state = h->state;
    if (state != dx_connected && state != dx_working) break;
    const std::size_t n = std::min(length - taken, h->rx->room());
    std::memcpy(h->rx->space(), data + taken, n);
    taken += n;
    dx_received(*h, n);
  }
  return static_cast<int32_t>(taken);
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t DXInitialize(void) {
  dx_client& c = dx_client_state();
  if (c.thread.joinable()) return 0;
  c.stop = false;
  try {
    c.thread = std::thread([&c] { dx_thread(c); });
  } catch (const std::system_error&) {
    return -1;
  }
  return 0;
}

extern "C" int32_t DXShutdown(void) {
  dx_client& c = dx_client_state();
  {
    std::lock_guard guard(c.wake_lock);
    c.stop = true;
  }
  c.wake.notify_all();
  if (c.thread.joinable()) c.thread.join();
  for (int32_t i = 0; i < dx_host_slots; ++i) dx_delete_host(i);
  return 0;
}

extern "C" int32_t create_host(const char* const* args) {
  if (!args || !args[0] || !*args[0]) {
    log_printf(2, nullptr, "create_host(): expecting host index.\n");
    return -1;
  }
  char* end = nullptr;
  errno = 0;
  const long index = std::strtol(args[0], &end, 10);
  if (end == args[0] || *end || errno || index < 0 || index >= dx_host_slots) {
    log_printf(2, nullptr, "create_host(): invalid index %d.\n",
               end == args[0] || errno ? -1 : static_cast<int>(index));
    return -2;
  }
  const int32_t i = static_cast<int32_t>(index);
  if (!args[1] || !*args[1]) {
    log_printf(2, nullptr, "create_host(%d): expecting host ip.\n", i);
    return -3;
  }
  if (!dx_create_host(i, args[1], args + 2)) {
    log_printf(2, nullptr, "create_host(%d, \"%s\"): failed.\n", i, args[1]);
    return -1;
  }
  log_printf(2, nullptr, "created host %d = \"%s\"\n", i, args[1]);
  return 0;
}

extern "C" int32_t DXSend(int32_t index, int32_t type, const void* data, int32_t length) {
  const host_ptr h = host_at(index);
  if (!h || length < 0 || (length > 0 && !data) || type < 0 || type > 0xFFFF) return -1;
  return dx_send_frame(*h, static_cast<uint16_t>(type), data, static_cast<std::size_t>(length));
}

extern "C" int32_t DXStatus(int32_t index) {
  const host_ptr h = host_at(index);
  if (!h) return -1;
  return h->state == dx_connected ? 1 : 0;
}

extern "C" int32_t DXInfo(int32_t index, dx_info* info) {
  const host_ptr h = host_at(index);
  if (!h || !info) return -1;
  if (info->size != sizeof(dx_info)) return -2;
  info->index = h->index;
  info->state = h->state;
  info->address = h->address.sin_addr.s_addr;
  info->port = ntohs(h->address.sin_port);
  return 0;
}

extern "C" void* DXInstallEventHandler(dx_event_handler handler) {
  if (!handler) return nullptr;
  dx_client& c = dx_client_state();
  std::lock_guard guard(c.handlers_lock);
  try {
    c.handlers.push_front({handler});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &c.handlers.front();
}

extern "C" int32_t DXRemoveEventHandler(void* handle) {
  dx_client& c = dx_client_state();
  std::lock_guard guard(c.handlers_lock);
  for (auto it = c.handlers.begin(); it != c.handlers.end(); ++it) {
    if (&*it != handle || !it->handler) continue;
    if (c.dispatching > 0) it->handler = nullptr;
    else c.handlers.erase(it);
    return 0;
  }
  return -1;
}
