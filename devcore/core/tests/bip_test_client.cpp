#include "devcore/core/tests/bip_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qardoa::devcore::test {

bip_test_client::bip_test_client(uint16_t port, bip::cipher_id method,
                                 const std::string& key_base64, int receive_buffer)
    : cipher_(bip::create_cipher(method, bip::decode_cipher_key(key_base64))),
      rx_(std::make_unique<bip::frame_receiver>(*cipher_)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  if (receive_buffer > 0)
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close();
}

bip_test_client::~bip_test_client() { close(); }

void bip_test_client::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

uint16_t bip_test_client::local_port() const {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

bool bip_test_client::send_raw(const std::vector<uint8_t>& bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool bip_test_client::send(uint16_t type, const std::vector<uint8_t>& payload) {
  return send_together({{type, payload}});
}

bool bip_test_client::send_together(
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& packets) {
  std::vector<uint8_t> all;
  for (const auto& [type, payload] : packets) {
    std::vector<uint8_t> frame;
    if (!bip::build_frame(*cipher_, send_, type, payload.data(), payload.size(), frame))
      return false;
    all.insert(all.end(), frame.begin(), frame.end());
  }
  return send_raw(all);
}

bool bip_test_client::read_some(std::chrono::steady_clock::time_point deadline) {
  if (fd_ < 0 || peer_closed_) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
  if (ready <= 0) return ready < 0 && errno == EINTR;
  const ssize_t n = ::recv(fd_, rx_->space(), rx_->room(), 0);
  if (n <= 0) {
    peer_closed_ = true;
    return false;
  }
  rx_->received(static_cast<std::size_t>(n));
  return true;
}

std::optional<bip_frame> bip_test_client::next(std::chrono::milliseconds limit, bool keepalives) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bip::frame_header h;
    const uint8_t* payload = nullptr;
    switch (rx_->peek(h, payload)) {
      case bip::frame_receiver::result::frame: {
        bip_frame f{h, std::vector<uint8_t>(payload, payload + h.length)};
        rx_->take();
        if (h.type == bip::packet_type_keepalive && !keepalives) continue;
        return f;
      }
      case bip::frame_receiver::result::incomplete:
        if (!read_some(deadline)) {
          if (std::chrono::steady_clock::now() >= deadline || peer_closed_ || fd_ < 0)
            return std::nullopt;
        }
        continue;
      default:
        out_of_order_ = true;
        return std::nullopt;
    }
  }
}

bool bip_test_client::wait_closed(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!peer_closed_ && std::chrono::steady_clock::now() < deadline) {
    if (rx_->room() == 0) rx_->clear();
    read_some(deadline);
    bip::frame_header h;
    const uint8_t* payload = nullptr;
    while (rx_->peek(h, payload) == bip::frame_receiver::result::frame) rx_->take();
  }
  return peer_closed_;
}

}  // namespace qardoa::devcore::test
