#include "platform/ravix/port_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "devcore/bip/le_bytes.h"
#include "platform/ravix/library_log.h"

namespace qardoa::ravix {

namespace bip = devcore::bip;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

constexpr uint16_t default_server_port = 20000;

int64_t now_ms() {
  return std::chrono::duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool same_message(const host_message& a, const host_message& b) {
  return a.data == b.data && a.address_count == b.address_count &&
         std::memcmp(a.address, b.address, sizeof a.address) == 0 &&
         std::memcmp(a.tag, b.tag, sizeof a.tag) == 0;
}

std::string text_of(const char* p) { return p ? std::string(p) : std::string(); }

}  // namespace

std::optional<port_target> parse_target(const char* address, const char* method,
                                        const char* key) {
  if (!address) return std::nullopt;
  const std::string text = address;
  std::string host = text;
  long port = default_server_port;
  if (const auto colon = text.find(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    char* end = nullptr;
    port = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || port < 1 || port > 65535) return std::nullopt;
  }
  port_target t;
  t.address.sin_family = AF_INET;
  t.address.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &t.address.sin_addr) != 1) return std::nullopt;
  t.text = host + ":" + std::to_string(port);
  const std::string m = text_of(method);
  if (!m.empty()) {
    char* end = nullptr;
    const long id = std::strtol(m.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    t.method = bip::cipher_from_id(static_cast<int32_t>(id));
    if (t.method != id) return std::nullopt;
  }
  t.key = bip::decode_cipher_key(text_of(key).substr(0, bip::cipher_key_text_max));
  return t;
}

port_link::port_link(uint64_t handle, port_target target, const settings& config,
                     port_events& events)
    : handle_(handle), target_(std::move(target)), config_(config), events_(events) {
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

port_link::~port_link() {
  thread_.request_stop();
  {
    std::lock_guard lock(send_lock_);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }
  wake_.notify_all();
  thread_.join();
}

void port_link::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    int error = 0;
    const int fd = connect_once(stop, error);
    if (fd >= 0) serve(fd, stop);
    std::unique_lock lock(wake_lock_);
    wake_.wait_for(lock, stop, config_.reconnect_pause, [] { return false; });
  }
}

int port_link::connect_once(std::stop_token& stop, int& error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target_.address), sizeof target_.address) != 0 &&
      errno != EINPROGRESS) {
    error = errno;
    ::close(fd);
    return -1;
  }
  const auto deadline = steady_clock::now() + config_.connect_timeout;
  while (!stop.stop_requested() && steady_clock::now() < deadline) {
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, 100);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    int status = 0;
    socklen_t size = sizeof status;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size);
    if (status != 0) {
      error = status;
      break;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
  }
  ::close(fd);
  return -1;
}

void port_link::serve(int fd, std::stop_token& stop) {
  {
    std::lock_guard lock(send_lock_);
    fd_ = fd;
    cipher_ = bip::create_cipher(target_.method, target_.key);
    send_counters_ = {};
    last_send_ms_ = 0;
  }
  bip::frame_receiver receiver(*cipher_);
  bool on = false, own = false;
  uint16_t id = 0;
  {
    std::lock_guard lock(state_lock_);
    connected_ = true;
    on = messages_on_;
    own = own_;
    id = id_;
  }
  expected_number_ = 0;
  first_of_link_ = true;
  int32_t reason = 0, code = 0;
  if (stop.stop_requested() ||
      (on && !send_packet(packet_dioc, encode_option(option_messages, 1))) ||
      (on && own && !send_packet(packet_dioc, encode_option(option_own, 1))) ||
      (id && !send_packet(packet_dioc, encode_option(option_port_id, id)))) {
    reason = 1;
  } else {
    up_ = true;
    log_line("port " + std::to_string(handle_) + " connected to " + target_.text);
    events_.link_changed(handle_, true, target_.text, 0, 0);
  }
  int64_t last_receive = now_ms();
  const int64_t silence = config_.silence.count(), keepalive = config_.keepalive.count();
  while (reason == 0 && !stop.stop_requested()) {
    const int64_t now = now_ms();
    if (now - last_receive >= silence) {
      reason = 2;
      break;
    }
    if (now - last_send_ms_ >= keepalive && !send_packet(bip::packet_type_keepalive, nullptr, 0)) {
      reason = 1;
      break;
    }
    const int64_t wait = std::max<int64_t>(
        1, std::min(silence - (now - last_receive), keepalive - (now_ms() - last_send_ms_)));
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(wait, 60'000)));
    if (r < 0 && errno != EINTR) {
      reason = 3;
      code = errno;
    }
    if (r <= 0) continue;
    const ssize_t n = ::recv(fd, receiver.space(), receiver.room(), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      reason = 3;
      code = errno;
      break;
    }
    if (n == 0) {
      reason = 4;
      break;
    }
    receiver.received(static_cast<std::size_t>(n));
    for (;;) {
      bip::frame_header header;
      const uint8_t* payload = nullptr;
      const auto result = receiver.peek(header, payload);
      if (result == bip::frame_receiver::result::incomplete) break;
      if (result != bip::frame_receiver::result::frame) {
        log_line("port " + std::to_string(handle_) + ": frame " + std::to_string(header.number) +
                 "/" + std::to_string(header.sequence) + " where " +
                 std::to_string(receiver.expected_number()) + "/" +
                 std::to_string(receiver.expected_sequence()) + " was due, link closed");
        reason = -1;
        break;
      }
      last_receive = now_ms();
      on_packet(header.type, payload, header.length);
      receiver.take();
    }
    if (reason == 0 && receiver.room() == 0) reason = -1;
  }
  {
    std::lock_guard lock(send_lock_);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    fd_ = -1;
  }
  const bool was_up = up_.exchange(false);
  {
    std::lock_guard lock(state_lock_);
    connected_ = false;
  }
  fail_waiters();
  if (was_up && !stop.stop_requested()) {
    log_line("port " + std::to_string(handle_) + " lost " + target_.text + " (" +
             std::to_string(reason) + ")");
    events_.link_changed(handle_, false, target_.text, reason, code);
  }
  std::lock_guard lock(send_lock_);
  cipher_.reset();
}

bool port_link::send_packet(uint16_t type, const uint8_t* data, std::size_t length) {
  std::lock_guard lock(send_lock_);
  if (fd_ < 0 || !cipher_) return false;
  if (!bip::build_frame(*cipher_, send_counters_, type, data, length, frame_)) return false;
  std::size_t sent = 0;
  while (sent < frame_.size()) {
    const ssize_t n = ::send(fd_, frame_.data() + sent, frame_.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::shutdown(fd_, SHUT_RDWR);
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  last_send_ms_ = now_ms();
  return true;
}

void port_link::fail_waiters() {
  std::lock_guard lock(state_lock_);
  for (auto& [id, request] : requests_) {
    request->status = -7;
    request->done = true;
  }
  requests_.clear();
  for (pending_exchange* e : exchanges_) {
    e->status = -7;
    e->done = true;
  }
  exchanges_.clear();
  answered_.notify_all();
}

int32_t port_link::wait_answer(std::unique_lock<std::mutex>& lock, const bool& done) {
  if (!answered_.wait_for(lock, config_.answer_timeout, [&] { return done; })) return -4;
  return 0;
}

void port_link::on_packet(uint16_t type, const uint8_t* payload, std::size_t length) {
  if (type == bip::packet_type_keepalive) return;
  if (type == packet_dioc) {
    const auto subcode = dioc_subcode(payload, length);
    if (!subcode) {
      log_line("port " + std::to_string(handle_) + ": DIOC packet of " + std::to_string(length) +
               " bytes dropped: its length field disagrees");
      return;
    }
    if (*subcode == dioc_host_message) return on_host_message(payload, length);
    if (*subcode != dioc_response) return;
    auto response = decode_response(payload, length);
    if (!response) {
      log_line("port " + std::to_string(handle_) + ": response of " + std::to_string(length) +
               " bytes dropped: its lengths disagree");
      return;
    }
    std::lock_guard lock(state_lock_);
    const auto it = requests_.find(response->request_id);
    if (it == requests_.end()) {
      log_line("port " + std::to_string(handle_) + ": response to unknown request " +
               std::to_string(response->request_id) + " ignored");
      return;
    }
    it->second->status = response->status;
    it->second->data = std::move(response->data);
    it->second->done = true;
    requests_.erase(it);
    answered_.notify_all();
    return;
  }
  std::lock_guard lock(state_lock_);
  for (auto it = exchanges_.begin(); it != exchanges_.end(); ++it) {
    pending_exchange* e = *it;
    if (e->type != type || length < 2 || devcore::get_le16(payload) != e->tag) continue;
    e->data.assign(payload, payload + length);
    e->done = true;
    exchanges_.erase(it);
    answered_.notify_all();
    return;
  }
  log_line("port " + std::to_string(handle_) + ": unasked packet of type " + std::to_string(type) +
           " (" + std::to_string(length) + " bytes) ignored");
}

void port_link::on_host_message(const uint8_t* payload, std::size_t length) {
  auto message = decode_host_message(payload, length);
  if (!message) {
    log_line("port " + std::to_string(handle_) + ": device message of " + std::to_string(length) +
             " bytes dropped: its lengths disagree");
    return;
  }
  const uint16_t number = message->number;
  if (number != expected_number_ && number == 0) {
    // The runtime numbers again from 0 whenever it picks this port as its master.
    expected_number_ = 0;
    first_of_link_ = true;
  }
  if (number != expected_number_) {
    const auto behind = static_cast<uint16_t>(expected_number_ - number);
    if (behind < 0x8000) send_packet(packet_dioc, encode_confirm(number));
    return;
  }
  // What the runtime sends first after a new link or a new numbering may be the last
  // message the library took before, whose confirmation never arrived.
  const bool repeat = first_of_link_ && last_delivered_ && same_message(*last_delivered_, *message);
  first_of_link_ = false;
  if (!repeat) {
    if (!events_.deliver(handle_, *message, target_.address.sin_addr.s_addr)) {
      log_line("port " + std::to_string(handle_) + ": queue full, message " +
               std::to_string(number) + " left with the runtime");
      return;
    }
    last_delivered_ = std::move(message);
  }
  if (send_packet(packet_dioc, encode_confirm(number))) ++expected_number_;
}

int32_t port_link::set_option(uint16_t index, uint16_t value) {
  return send_packet(packet_dioc, encode_option(index, value)) ? 0 : -7;
}

int32_t port_link::enable_messages(bool own) {
  {
    std::lock_guard lock(state_lock_);
    messages_on_ = true;
    own_ = own;
  }
  if (!up()) return -7;
  if (set_option(option_messages, 1) != 0) return -7;
  return set_option(option_own, own ? 1 : 0);
}

int32_t port_link::disable_messages() {
  {
    std::lock_guard lock(state_lock_);
    messages_on_ = false;
  }
  if (!up()) return -7;
  return set_option(option_messages, 0);
}

bool port_link::messages_enabled(bool& own) const {
  std::lock_guard lock(state_lock_);
  own = own_;
  return messages_on_;
}

void port_link::set_id(uint16_t id) {
  {
    std::lock_guard lock(state_lock_);
    id_ = id;
  }
  if (up()) set_option(option_port_id, id);
}

int32_t port_link::device_request(uint16_t command, const uint16_t* words, std::size_t count,
                                  const uint8_t* data, std::size_t length, bytes* response) {
  if (length + 12 + 2 * count > bip::max_received_payload) return -5;
  pending_request pending;
  uint16_t id = 0;
  {
    std::lock_guard lock(state_lock_);
    if (!connected_) return -7;
    do {
      id = next_request_id_++;
    } while (requests_.count(id));
    requests_[id] = &pending;
  }
  log_line("port " + std::to_string(handle_) + ": request " + std::to_string(id) + " command " +
           std::to_string(command) + ", " + std::to_string(length) + " bytes");
  const bool sent = send_packet(packet_dioc, encode_device_request(id, command, data, length, words, count));
  std::unique_lock lock(state_lock_);
  if (!sent && !pending.done) pending = {true, -7, {}};
  if (wait_answer(lock, pending.done) != 0) {
    if (const auto it = requests_.find(id); it != requests_.end() && it->second == &pending)
      requests_.erase(it);
    log_line("port " + std::to_string(handle_) + ": request " + std::to_string(id) + " timed out");
    return -4;
  }
  if (const auto it = requests_.find(id); it != requests_.end() && it->second == &pending)
    requests_.erase(it);
  log_line("port " + std::to_string(handle_) + ": request " + std::to_string(id) + " status " +
           std::to_string(pending.status) + ", " + std::to_string(pending.data.size()) + " bytes");
  if (response) *response = std::move(pending.data);
  return pending.status;
}

int32_t port_link::exchange(uint16_t type, const uint8_t* data, std::size_t length, uint16_t tag,
                            bytes& answer) {
  if (length > bip::max_received_payload) return -5;
  std::lock_guard serial(exchange_lock_);
  pending_exchange pending;
  pending.type = type;
  pending.tag = tag;
  {
    std::lock_guard lock(state_lock_);
    if (!connected_) return -7;
    exchanges_.push_back(&pending);
  }
  const bool sent = send_packet(type, data, length);
  std::unique_lock lock(state_lock_);
  if (!sent && !pending.done) pending.done = true, pending.status = -7;
  const int32_t waited = wait_answer(lock, pending.done);
  exchanges_.remove(&pending);
  if (waited != 0) return waited;
  answer = std::move(pending.data);
  return pending.status;
}

}  // namespace qardoa::ravix
