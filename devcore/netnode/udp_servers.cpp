#include "devcore/netnode/udp_servers.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "devcore/core/rt_clock.h"
#include "devcore/netnode/device_record.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_buffers.h"

namespace qardoa::devcore::netnode {
namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 100;
constexpr uint64_t kFailurePauseMs = 1000;

void copy_interface_name(ifreq& ifr, const char* name) {
  std::memcpy(ifr.ifr_name, name, ::strnlen(name, IFNAMSIZ - 1));
}

bool read_interface(int query_socket, unsigned index, netnode_adapter& out) {
  char name[IF_NAMESIZE] = {};
  if (!::if_indextoname(index, name)) return false;
  ifreq ifr{};
  copy_interface_name(ifr, name);
  if (::ioctl(query_socket, SIOCGIFADDR, &ifr) != 0 || ifr.ifr_addr.sa_family != AF_INET)
    return false;
  sockaddr_in addr{};
  std::memcpy(&addr, &ifr.ifr_addr, sizeof addr);
  out.address = addr.sin_addr.s_addr;
  std::memcpy(out.name, name, sizeof out.name - 1);
  out.name[sizeof out.name - 1] = '\0';
  const int up = query_adapter_up(query_socket, out);
  out.up = up == 1 ? 1 : 0;
  return true;
}

void pause_for(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

}  // namespace

void server_list::clear() {
  for (auto& s : slots) s.reset();
  count = 0;
}

int32_t adapter_list::index_of(uint32_t address) const {
  if (address == 0) return -1;
  for (int i = 0; i < count; ++i)
    if (entries[static_cast<std::size_t>(i)].address == address) return i;
  return -1;
}

void enumerate_adapters(int query_socket, adapter_list& adapters) {
  adapters.count = 0;
  for (unsigned index = 0; index <= 255 && adapters.count < max_adapters; ++index) {
    netnode_adapter& a = adapters.entries[static_cast<std::size_t>(adapters.count)];
    if (read_interface(query_socket, index, a)) ++adapters.count;
  }
}

int query_adapter_up(int query_socket, const netnode_adapter& adapter) {
  ifreq ifr{};
  copy_interface_name(ifr, adapter.name);
  if (query_socket < 0 || ::ioctl(query_socket, SIOCGIFFLAGS, &ifr) != 0) return -1;
  return (ifr.ifr_flags & IFF_UP) ? 1 : 0;
}

int32_t open_server_socket(netnode_server& server, bool report_errors) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (report_errors) nn_log("socket(): error %d\n", errno);
    return -1;
  }
  int on = 1;
  const int nb = ::ioctl(fd, FIONBIO, &on);
  nn_log("ioctl(FIONBIO): %d\n", nb);
  if (nb != 0) {
    ::close(fd);
    return -1;
  }
  if (server.rcvbuf != 0) {
    const int size = static_cast<int>(server.rcvbuf * 1024);
    nn_log("setsockopt(SO_RCVBUF, %d): %d\n", size,
           ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size));
  }
  if (server.sndbuf != 0) {
    const int size = static_cast<int>(server.sndbuf * 1024);
    nn_log("setsockopt(SO_SNDBUF, %d): %d\n", size,
           ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size));
  }
  nn_log("setsockopt(SO_REUSEADDR, %d): %d\n", on,
         ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on));
  if (report_errors) nn_log("socket(): %d\n", fd);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = server.bind;
  addr.sin_port = htons(server.port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int error = errno;
    if (report_errors) {
      nn_log("bind(%s): error %d\n", dotted(server.bind).c_str(), error);
      nn_log("closing socket.\n");
    }
    ::close(fd);
    server.socket = -1;
    return -1;
  }
  server.socket = fd;
  return 0;
}

void close_server_socket(netnode_server& server) {
  const int fd = server.socket.exchange(-1);
  if (fd >= 0) ::close(fd);
}

udp_counters& counters() {
  static udp_counters c;
  return c;
}

void receiver::start() {
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] {
    run_logged("netnode receiver", [this] {
      while (!stop_) {
        if (pass()) continue;
        const uint64_t failed_at = OS_GetTickCount();
        while (!stop_ && OS_GetTickCount() - failed_at < kFailurePauseMs) pause_for(10ms);
      }
    });
  });
}

void receiver::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool receiver::takes_part(const netnode_server& server) {
  if (server.socket < 0) return false;
  if (server.bind == 0) return true;
  const int query = c_.query_socket ? c_.query_socket->load() : -1;
  if (query < 0 || server.adapter < 0 || server.adapter >= c_.adapters->count) return false;
  netnode_adapter& adapter = c_.adapters->entries[static_cast<std::size_t>(server.adapter)];
  const int up = query_adapter_up(query, adapter);
  if (up < 0) {
    nn_log("query_adapter() failed\n");
    return false;
  }
  if (static_cast<uint32_t>(up) != adapter.up) {
    adapter.up = static_cast<uint32_t>(up);
    nn_log("interface %s: %s\n", up ? "up" : "down", dotted(adapter.address).c_str());
  }
  return up == 1;
}

bool receiver::pass() {
  pollfd fds[max_servers];
  netnode_server* owners[max_servers];
  nfds_t n = 0;
  for (int i = 0; i < c_.servers->count; ++i) {
    netnode_server* s = c_.servers->at(i);
    if (!s || !takes_part(*s)) continue;
    fds[n] = {s->socket.load(), POLLIN | POLLPRI, 0};
    owners[n++] = s;
  }
  if (n == 0) {
    pause_for(10ms);
    return false;
  }
  const int ready = ::poll(fds, n, kWaitMs);
  if (ready < 0) {
    if (errno == EINTR) return true;
    nn_log("select(): error %d\n", errno);
    pause_for(10ms);
    return false;
  }
  for (nfds_t i = 0; i < n; ++i) {
    if (fds[i].revents & POLLPRI) nn_log("server #%d exception error!\n", owners[i]->number);
  }
  for (nfds_t i = 0; i < n; ++i) {
    if (fds[i].revents & (POLLIN | POLLERR)) drain(*owners[i]);
  }
  return true;
}

void receiver::drain(netnode_server& server) {
  for (;;) {
    const int fd = server.socket;
    int waiting = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0) {
      nn_log("OS_IOCTLSOCKET() error\n");
      return;
    }
    pkt_buf* buf = c_.pool->take();
    if (!buf) {
      nn_log("no free buffer available\n");
      return;
    }
    socklen_t peer_len = sizeof buf->peer;
    const ssize_t got = ::recvfrom(fd, buf->data, buf->capacity, 0,
                                   reinterpret_cast<sockaddr*>(&buf->peer), &peer_len);
    if (got < 0) {
      const int error = errno;
      c_.pool->give_back(buf);
      if (error != EAGAIN && error != EWOULDBLOCK) nn_log("recvfrom() error %d\n", error);
      return;
    }
    counters().received.fetch_add(1);
    buf->length = static_cast<uint32_t>(got);
    buf->server = &server;
    if (c_.trace_buffers && c_.trace_buffers->load()) nn_log("recv buf %p\n", static_cast<void*>(buf));
    buf->received_at = OS_GetTickCount();
    c_.rx_queue->push(buf);
    c_.processor_wake->post();
  }
}

void transmitter::start() {
  running_ = true;
  nn_log("netnode: init_transmitter(): OS_CREATE_SEMAPHORE(): %d\n", 0);
  thread_ = std::thread([this] {
    run_logged("netnode transmitter", [this] {
      for (;;) {
        wake_.wait(500ms);
        if (!running_) return;
        send_queued();
      }
    });
  });
  nn_log("netnode: init_transmitter(): OS_CREATE_THREAD(): %d\n", 0);
}

void transmitter::stop() {
  if (!thread_.joinable()) {
    nn_log("netnode: stop_transmitter(): not running\n");
    return;
  }
  running_ = false;
  wake_.post();
  thread_.join();
  nn_log("OS_WAIT_THREAD(): %d\n", 0);
}

void transmitter::send_queued() {
  while (pkt_buf* buf = pool_.take_full()) {
    const int fd = buf->server ? buf->server->socket.load() : -1;
    if (fd >= 0) {
      const ssize_t r = ::sendto(fd, buf->data, buf->length, 0,
                                 reinterpret_cast<const sockaddr*>(&buf->peer), sizeof buf->peer);
      uint64_t sent = 0;
      if (r < 0) {
        nn_log("transmit(): error %d\n", errno);
        counters().send_errors.fetch_add(1);
      } else {
        sent = static_cast<uint64_t>(r);
        if (sent < buf->length) {
          nn_log("transmit(): sent partially %d/%d\n", static_cast<int>(r),
                 static_cast<int>(buf->length));
          counters().partial.fetch_add(1);
        }
      }
      if (buf->device) buf->device->tx_bytes.fetch_add(sent);
      counters().sent.fetch_add(1);
    }
    pool_.give_back(buf);
  }
}

}  // namespace qardoa::devcore::netnode
