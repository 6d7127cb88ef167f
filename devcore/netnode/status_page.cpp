#include "devcore/netnode/status_page.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/status_images.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr int kBacklog = 5;
constexpr int kRetryPauseMs = 100;
constexpr int kSendLimitSeconds = 5;
constexpr int kLingerMs = 200;
constexpr const char* kImageHead = "HTTP/1.0 200 OK\r\n\r\n";
constexpr const char* kPage =
    "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\n<html>\r\n<body>\r\n"
    "<img src=\"/qardo.jpg\">\r\n</body>\r\n</html>\r\n";

using page_clock = std::chrono::steady_clock;

// The listening socket, the accept thread, and an event that wakes the
// thread from any wait when the page stops.
struct page_server {
  std::mutex lock;  // start and stop
  int listener = -1;
  int stop_event = -1;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

page_server& page() {
  static page_server s;
  return s;
}

// Waits for fd to become readable: 1 readable, 0 time out, -1 stop or error.
int wait_readable(int fd, int limit_ms) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {page().stop_event, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, 2, limit_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[1].revents != 0 || page().stopping) return -1;
    return n == 0 ? 0 : 1;
  }
}

// The request's lines up to an empty one, the time limit or the peer's end;
// only the first line matters.
std::string read_first_line(int fd, page_clock::time_point accepted) {
  std::string first, line;
  bool first_done = false;
  const auto deadline = accepted + std::chrono::milliseconds(status_read_limit_ms);
  for (;;) {
    // The limit holds also for a client that keeps sending, so that neither
    // the next client nor a stop waits for it.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - page_clock::now());
    if (left.count() <= 0 || page().stopping) break;
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0) break;
    if (waiting == 0) {
      const int r = wait_readable(fd, static_cast<int>(left.count()) + 1);
      if (r < 0) break;
      if (r == 0) continue;
      ::ioctl(fd, FIONREAD, &waiting);
      if (waiting == 0) {
        char probe;
        if (::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) break;  // the peer ended
      }
    }
    char c = 0;
    if (::recv(fd, &c, 1, 0) != 1) break;
    if (c == '\r') continue;
    if (c != '\n') {
      if (line.size() < static_cast<std::size_t>(status_line_limit)) line.push_back(c);
      continue;
    }
    if (line.empty()) break;
    if (!first_done) {
      first = line;
      first_done = true;
    }
    line.clear();
  }
  return first_done ? first : line;
}

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void serve(int fd, const sockaddr_in& from, page_clock::time_point accepted) {
  char address[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
  nn_log("nhttp: connected %s:%d\n", address, ntohs(from.sin_port));
  // A client that does not read cannot hold the thread for long.
  timeval limit{kSendLimitSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const std::string answer = status_answer(request_path(read_first_line(fd, accepted)));
  if (!send_all(fd, answer.data(), answer.size())) return;
  // Bytes the client sent beyond the request would make the close reset the
  // connection and lose the answer on its way: they are read away first.
  ::shutdown(fd, SHUT_WR);
  const auto until = page_clock::now() + std::chrono::milliseconds(kLingerMs);
  char sink[512];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - page_clock::now());
    if (left.count() <= 0 || wait_readable(fd, static_cast<int>(left.count())) <= 0) break;
    if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
  }
}

void accept_loop() {
  page_server& s = page();
  for (;;) {
    const int r = wait_readable(s.listener, -1);
    if (r < 0) return;
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const int fd = ::accept4(s.listener, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors, say: retried, without spinning on it.
      if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED &&
          wait_readable(s.stop_event, kRetryPauseMs) != 0)
        return;
      continue;
    }
    const auto accepted = page_clock::now();
    run_logged("nhttp", [&] { serve(fd, from, accepted); });
    ::close(fd);
  }
}

}  // namespace

std::string request_path(const std::string& line) {
  std::size_t at = 4;
  if (line.size() <= at) return {};
  if (line[at] == '/') ++at;
  const std::size_t blank = line.find(' ', at);
  return line.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
}

std::string status_answer(const std::string& path) {
  if (path != "orvex.gif" && path != "qardo.jpg") return kPage;
  const std::span<const uint8_t> image = path == "orvex.gif" ? status_gif : status_jpeg;
  std::string answer(kImageHead);
  answer.append(reinterpret_cast<const char*>(image.data()), image.size());
  return answer;
}

int32_t start_status_page(int32_t port) {
  page_server& s = page();
  std::lock_guard guard(s.lock);
  if (s.thread.joinable()) return 0;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    nn_log("nhttp: socket() error\n");
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    nn_log("nhttp: bind() error\n");
    ::close(fd);
    return -1;
  }
  if (::listen(fd, kBacklog) != 0) {
    nn_log("nhttp: listen() error\n");
    ::close(fd);
    return -1;
  }
  const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (event < 0) {
    nn_log("nhttp: eventfd() error\n");
    ::close(fd);
    return -1;
  }
  s.listener = fd;
  s.stop_event = event;
  s.stopping = false;
  s.thread = std::thread([] { run_logged("nhttp", accept_loop); });
  nn_log("nhttp launched on port %d\n", static_cast<int>(port));
  return 0;
}

void stop_status_page() {
  page_server& s = page();
  std::lock_guard guard(s.lock);
  if (!s.thread.joinable()) return;
  s.stopping = true;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(s.stop_event, &one, sizeof one);
  s.thread.join();
  ::close(s.listener);
  ::close(s.stop_event);
  s.listener = -1;
  s.stop_event = -1;
}

bool status_page_running() {
  page_server& s = page();
  std::lock_guard guard(s.lock);
  return s.thread.joinable();
}

}  // namespace qardoa::devcore::netnode
