// krn_link_peer: a workstation stand-in for the kernel's client links, run by tests and
// the load driver as a child process (a process has one corra.so notification function,
// so the kernel side stays in the caller's process).
//
// Commands, one per line on standard input:
//   open <port> <n>                 n client links to 127.0.0.1:<port>, numbered on from 0
//   send <i> <hex>                  the bytes as one message on link i
//   sendsize <i> <code> <bodylen>   [code][bodylen][bytes 0,1,2…] on link i
//   close <i>                       stops link i
//   listen                          a server of its own on a free port
//   ssend <hex>                     the bytes to the last link its server accepted
//   load <port> <n> <seconds> <code> <bodylen>
//                                   n links, each sending its next request as soon as the
//                                   previous one is answered, for that many seconds
//   tcpload <port> <n> <seconds> <code> <bodylen>
//                                   the same over plain TCP sockets (the baseline): the
//                                   request as it is, each answer 6 bytes
//   quit
// Reports, one per line on standard output:
//   up <i> | down <i> | sent <i> <result> | closed <i>
//   recv <i> <code> <length field> <size> <hex of the first 64 bytes> <CRC-32 of all bytes>
//   xml <i> <count> <hex>           a code-36 message inflated from its compressed block
//   xmlbad <i>                      a code-36 message whose block does not inflate
//   listen <port> | saccept | srecv <hex> | ssent <result>
//   load <answers> <seconds> <p50 us> <p99 us>
// A link that goes down is stopped, so it does not reconnect.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/corra/corra.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_out_lock;

void Report(const std::string& line) {
  std::lock_guard lock(g_out_lock);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Hex(const std::uint8_t* data, std::size_t size) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(digits[data[i] >> 4]);
    text.push_back(digits[data[i] & 15]);
  }
  return text;
}

std::vector<std::uint8_t> FromHex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::uint32_t ReadU32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Links by handle and by number.
struct TPeer {
  std::mutex lock;
  std::map<CorraHandle, int> index;
  std::vector<CorraHandle> links;
  CorraHandle server = 0;
  CorraHandle accepted = 0;
  // Load mode.
  std::atomic<bool> loading{false};
  std::atomic<bool> loadSending{false};
  std::vector<std::uint8_t> request;
  std::vector<Clock::time_point> sentAt;
  std::vector<bool> waiting;
  std::vector<std::int64_t> latencies;
  std::atomic<std::int64_t> answers{0};
};

TPeer g_peer;

int IndexOf(CorraHandle handle) {
  std::lock_guard lock(g_peer.lock);
  const auto found = g_peer.index.find(handle);
  return found == g_peer.index.end() ? -1 : found->second;
}

CorraHandle LinkOf(int i) {
  std::lock_guard lock(g_peer.lock);
  return i >= 0 && i < static_cast<int>(g_peer.links.size()) ? g_peer.links[i] : 0;
}

void LoadSend(int i, CorraHandle link) {
  if (!g_peer.loadSending.load()) return;
  {
    std::lock_guard lock(g_peer.lock);
    g_peer.sentAt[i] = Clock::now();
    g_peer.waiting[i] = true;
  }
  // Each request of a link differs from the one before, as a workstation's do, so the
  // kernel's repeat filter lets them all by.
  thread_local std::vector<std::uint8_t> request;
  request = g_peer.request;
  static std::atomic<std::uint32_t> sequence{0};
  const std::uint32_t n = sequence.fetch_add(1);
  if (request.size() >= 10) std::memcpy(request.data() + 6, &n, 4);
  ClientSendMsg(link, request.data(), static_cast<std::uint32_t>(request.size()));
}

void ReportReceived(int i, const std::uint8_t* data, std::uint32_t size) {
  if (size < 6) {
    Report("recv " + std::to_string(i) + " -1 -1 " + std::to_string(size) + " " + Hex(data, size));
    return;
  }
  const auto code = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  const auto lengthField = static_cast<std::int32_t>(ReadU32(data + 2));
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lX", crc32(0L, data, size));
  Report("recv " + std::to_string(i) + " " + std::to_string(code) + " " + std::to_string(lengthField) +
         " " + std::to_string(size) + " " + Hex(data, std::min<std::uint32_t>(size, 64)) + " " + crc);
  if (code != 36) return;
  if (size < 10) {
    Report("xmlbad " + std::to_string(i));
    return;
  }
  const std::uint32_t count = ReadU32(data + 6);
  if (count > (64u << 20)) {
    Report("xmlbad " + std::to_string(i));
    return;
  }
  std::vector<std::uint8_t> raw(count);
  uLongf rawSize = count;
  if (uncompress(raw.data(), &rawSize, data + 10, size - 10) != Z_OK || rawSize != count) {
    Report("xmlbad " + std::to_string(i));
    return;
  }
  Report("xml " + std::to_string(i) + " " + std::to_string(count) + " " + Hex(raw.data(), raw.size()));
}

void PickAll(CorraHandle link, bool server) {
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    const int32_t r = server ? ServerPickMsg(link, buffer.data(), &length)
                             : ClientPickMsg(link, buffer.data(), &length);
    if (r == 0 && length > buffer.size()) {
      buffer.resize(length);
      continue;
    }
    if (r <= 0) return;
    if (server) {
      Report("srecv " + Hex(buffer.data(), length));
      continue;
    }
    const int i = IndexOf(link);
    if (g_peer.loading.load()) {
      bool answered = false;
      {
        std::lock_guard lock(g_peer.lock);
        if (i >= 0 && g_peer.waiting[i]) {
          g_peer.waiting[i] = false;
          g_peer.latencies.push_back(
              std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - g_peer.sentAt[i]).count());
          answered = true;
        }
      }
      if (answered) {
        g_peer.answers.fetch_add(1);
        LoadSend(i, link);
      }
      continue;
    }
    ReportReceived(i, buffer.data(), length);
  }
}

int32_t Notify(int32_t event, CorraHandle handle) {
  switch (event) {
    case CORRA_CLIENT_EVENT_CONNECT: {
      const int i = IndexOf(handle);
      if (g_peer.loading.load()) {
        LoadSend(i, handle);
      } else {
        Report("up " + std::to_string(i));
      }
      break;
    }
    case CORRA_CLIENT_EVENT_DISCONNECT:
      StopClient(handle);
      Report("down " + std::to_string(IndexOf(handle)));
      break;
    case CORRA_CLIENT_EVENT_RECEIVE: PickAll(handle, false); break;
    case CORRA_SERVER_EVENT_CONNECT:
      g_peer.accepted = handle;
      Report("saccept");
      break;
    case CORRA_SERVER_EVENT_RECEIVE: PickAll(handle, true); break;
    default: break;
  }
  return 0;
}

void Open(int port, int n) {
  for (int k = 0; k < n; ++k) {
    std::lock_guard lock(g_peer.lock);
    // Numbered before the library can report it.
    const CorraHandle handle = StartClient("127.0.0.1", port, 64000);
    const int i = static_cast<int>(g_peer.links.size());
    g_peer.links.push_back(handle);
    g_peer.index[handle] = i;
  }
}

std::vector<std::uint8_t> Request(int code, int bodyLength) {
  std::vector<std::uint8_t> request(6 + static_cast<std::size_t>(bodyLength), 0);
  request[0] = static_cast<std::uint8_t>(code);
  request[1] = static_cast<std::uint8_t>(code >> 8);
  for (int b = 0; b < 4; ++b) request[2 + b] = static_cast<std::uint8_t>(bodyLength >> (8 * b));
  return request;
}

std::string LoadLine(std::int64_t answers, double elapsed, std::vector<std::int64_t>& latencies) {
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) -> std::int64_t {
    if (latencies.empty()) return 0;
    return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))];
  };
  char line[160];
  std::snprintf(line, sizeof line, "load %lld %.3f %lld %lld", static_cast<long long>(answers), elapsed,
                static_cast<long long>(at(0.5)), static_cast<long long>(at(0.99)));
  return line;
}

void Load(int port, int n, int seconds, int code, int bodyLength) {
  g_peer.request = Request(code, bodyLength);
  {
    std::lock_guard lock(g_peer.lock);
    const std::size_t total = g_peer.links.size() + static_cast<std::size_t>(n);
    g_peer.sentAt.resize(total);
    g_peer.waiting.resize(total, false);
    g_peer.latencies.clear();
  }
  g_peer.answers = 0;
  g_peer.loading = true;
  g_peer.loadSending = true;
  const std::size_t first = g_peer.links.size();
  const auto start = Clock::now();
  Open(port, n);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  g_peer.loadSending = false;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const std::int64_t answers = g_peer.answers.load();
  std::vector<std::int64_t> latencies;
  {
    std::lock_guard lock(g_peer.lock);
    latencies = g_peer.latencies;
  }
  const std::string line = LoadLine(answers, elapsed, latencies);
  g_peer.loading = false;
  for (std::size_t i = first; i < first + static_cast<std::size_t>(n); ++i) StopClient(LinkOf(static_cast<int>(i)));
  Report(line);
}

void TcpLoad(int port, int n, int seconds, int code, int bodyLength) {
  const std::vector<std::uint8_t> request = Request(code, bodyLength);
  std::vector<pollfd> fds(static_cast<std::size_t>(n));
  std::vector<Clock::time_point> sentAt(fds.size());
  std::vector<int> pending(fds.size(), 0);
  std::vector<std::int64_t> latencies;
  std::int64_t answers = 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto start = Clock::now();
  for (std::size_t i = 0; i < fds.size(); ++i) {
    fds[i].fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fds[i].fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fds[i].fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      Report("load 0 0 0 0");
      return;
    }
    fds[i].events = POLLIN;
    sentAt[i] = Clock::now();
    if (::write(fds[i].fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return;
  }
  const auto deadline = start + std::chrono::seconds(seconds);
  std::uint8_t answer[64];
  while (Clock::now() < deadline) {
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      const ssize_t got = ::read(fds[i].fd, answer, 6 - static_cast<std::size_t>(pending[i]));
      if (got <= 0) continue;
      pending[i] += static_cast<int>(got);
      if (pending[i] < 6) continue;
      pending[i] = 0;
      const auto now = Clock::now();
      latencies.push_back(std::chrono::duration_cast<std::chrono::microseconds>(now - sentAt[i]).count());
      ++answers;
      sentAt[i] = now;
      if (::write(fds[i].fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return;
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  for (const pollfd& fd : fds) ::close(fd.fd);
  Report(LoadLine(answers, elapsed, latencies));
}

}  // namespace

int main() {
  InitDLL();
  SetNotificationFunction(&Notify);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "open") {
      int port = 0, n = 0;
      in >> port >> n;
      Open(port, n);
    } else if (command == "send") {
      int i = 0;
      std::string hex;
      in >> i >> hex;
      const std::vector<std::uint8_t> bytes = FromHex(hex);
      Report("sent " + std::to_string(i) + " " +
             std::to_string(ClientSendMsg(LinkOf(i), bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
    } else if (command == "sendsize") {
      int i = 0, code = 0;
      std::uint32_t bodyLength = 0;
      in >> i >> code >> bodyLength;
      std::vector<std::uint8_t> bytes(6 + static_cast<std::size_t>(bodyLength));
      bytes[0] = static_cast<std::uint8_t>(code);
      bytes[1] = static_cast<std::uint8_t>(code >> 8);
      for (int b = 0; b < 4; ++b) bytes[2 + b] = static_cast<std::uint8_t>(bodyLength >> (8 * b));
      for (std::uint32_t k = 0; k < bodyLength; ++k) bytes[6 + k] = static_cast<std::uint8_t>(k);
      Report("sent " + std::to_string(i) + " " +
             std::to_string(ClientSendMsg(LinkOf(i), bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
    } else if (command == "close") {
      int i = 0;
      in >> i;
      StopClient(LinkOf(i));
      Report("closed " + std::to_string(i));
    } else if (command == "listen") {
      g_peer.server = StartServer(0, 64000);
      unsigned char info[CORRA_LINK_INFO_SIZE] = {CORRA_LINK_INFO_SIZE};
      GetLinkInfo(g_peer.server, info);
      Report("listen " + std::to_string((info[CORRA_LINK_INFO_PORT_OFFSET] << 8) |
                                        info[CORRA_LINK_INFO_PORT_OFFSET + 1]));
    } else if (command == "ssend") {
      std::string hex;
      in >> hex;
      const std::vector<std::uint8_t> bytes = FromHex(hex);
      Report("ssent " + std::to_string(ServerSendMsg(g_peer.accepted, bytes.data(),
                                                     static_cast<std::uint32_t>(bytes.size()))));
    } else if (command == "load") {
      int port = 0, n = 0, seconds = 0, code = 0, bodyLength = 0;
      in >> port >> n >> seconds >> code >> bodyLength;
      Load(port, n, seconds, code, bodyLength);
    } else if (command == "tcpload") {
      int port = 0, n = 0, seconds = 0, code = 0, bodyLength = 0;
      in >> port >> n >> seconds >> code >> bodyLength;
      TcpLoad(port, n, seconds, code, bodyLength);
    } else if (command == "quit") {
      break;
    }
  }
  SetNotificationFunction(nullptr);
  ExitDLL();
  return 0;
}
