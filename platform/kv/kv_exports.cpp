// kv.so: one TCP connection per service handle, opened on first use and again after a
// loss; each call is one request frame answered by one answer frame within a bounded wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kv/kv.h"
#include "platform/kv/kv_frames.h"

namespace {

using TClock = std::chrono::steady_clock;

int EnvMs(const char* Name, int Default) {
  const char* text = std::getenv(Name);
  if (text == nullptr || *text == '\0') return Default;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value > 0 && value <= 600000) ? static_cast<int>(value) : Default;
}

std::string ServiceHost() {
  const char* host = std::getenv("KV_HOST");
  return (host != nullptr && *host != '\0') ? host : "127.0.0.1";
}

int RemainingMs(TClock::time_point Deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A socket in non-blocking mode connected to Host:Port within the connect time; -1 when not.
int OpenConnection(std::uint16_t Port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(Port);
  if (::inet_pton(AF_INET, ServiceHost().c_str(), &to.sin_addr) != 1) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return fd;
  if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&p, 1, EnvMs("KV_CONNECT_TIMEOUT_MS", 1000)) == 1 &&
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
      return fd;
  }
  ::close(fd);
  return -1;
}

// A connection that the peer closed, or that holds bytes nobody asked for (an answer
// that came after its wait), is of no further use.
bool ConnectionUsable(int Fd) {
  pollfd p{Fd, POLLIN, 0};
  if (::poll(&p, 1, 0) == 0) return true;
  return false;
}

bool SendAll(int Fd, const std::uint8_t* Data, std::size_t Size, TClock::time_point Deadline) {
  while (Size > 0) {
    const ssize_t sent = ::send(Fd, Data, Size, MSG_NOSIGNAL);
    if (sent > 0) {
      Data += sent;
      Size -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{Fd, POLLOUT, 0};
      if (::poll(&p, 1, RemainingMs(Deadline)) != 1) return false;
      continue;
    }
    return false;
  }
  return true;
}

// 1 read, 0 time-out, -1 the connection failed.
int ReceiveAll(int Fd, std::uint8_t* Data, std::size_t Size, TClock::time_point Deadline) {
  while (Size > 0) {
    pollfd p{Fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, RemainingMs(Deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return 0;
    if (ready < 0) return -1;
    const ssize_t got = ::recv(Fd, Data, Size, 0);
    if (got > 0) {
      Data += got;
      Size -= static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return -1;
  }
  return 1;
}

class TServiceLink {
 public:
  explicit TServiceLink(std::uint16_t Port) : fPort(Port) {}

  std::int32_t Exchange(const std::vector<std::uint8_t>& Frame, std::int32_t* Status) {
    std::lock_guard lock(fLock);
    if (fFd >= 0 && !ConnectionUsable(fFd)) Close();
    if (fFd < 0) fFd = OpenConnection(fPort);
    if (fFd < 0) return KV_E_NO_CONNECTION;
    const TClock::time_point deadline =
        TClock::now() + std::chrono::milliseconds(EnvMs("KV_ANSWER_TIMEOUT_MS", 3000));
    if (!SendAll(fFd, Frame.data(), Frame.size(), deadline)) {
      Close();
      return KV_E_SEND;
    }
    std::array<std::uint8_t, qardoa::kv::kAnswerSize> bytes{};
    const int got = ReceiveAll(fFd, bytes.data(), bytes.size(), deadline);
    if (got <= 0) {
      Close();
      return got == 0 ? KV_E_TIMEOUT : KV_E_SEND;
    }
    const std::optional<qardoa::kv::TKvAnswer> answer = qardoa::kv::DecodeKvAnswer(bytes);
    if (!answer) {
      Close();
      return KV_E_SEND;
    }
    if (Status != nullptr) *Status = answer->Status;
    return answer->Result;
  }

 private:
  void Close() {
    ::close(fFd);
    fFd = -1;
  }

  const std::uint16_t fPort;
  std::mutex fLock;
  int fFd = -1;
};

// Kept until the process ends: callers on other threads may still be inside a call.
struct TLinks {
  std::mutex Lock;
  std::map<std::uint32_t, std::shared_ptr<TServiceLink>> ByHandle;
};

TLinks& Links() {
  static TLinks* links = new TLinks;
  return *links;
}

std::shared_ptr<TServiceLink> LinkOf(std::uint32_t Handle) {
  TLinks& links = Links();
  std::lock_guard lock(links.Lock);
  std::shared_ptr<TServiceLink>& link = links.ByHandle[Handle];
  if (!link) link = std::make_shared<TServiceLink>(static_cast<std::uint16_t>(Handle));
  return link;
}

bool ValidHandle(std::uint32_t Handle) { return Handle >= 1 && Handle <= 65535; }

std::int32_t Call(std::uint32_t Handle, std::uint8_t Kind, std::uint8_t Channel,
                  std::span<const std::uint8_t> Data, std::int32_t* Status) {
  try {
    if (!ValidHandle(Handle)) return KV_E_NO_SERVICE;
    return LinkOf(Handle)->Exchange(qardoa::kv::EncodeKvRequest(Kind, Channel, Data), Status);
  } catch (...) {
    return KV_E_SEND;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t SendExKV(uint32_t Handle, uint8_t Channel,
                                                                   const void* Packet, int32_t Length,
                                                                   int32_t* Status) {
  if (Length < 0 || (Length > 0 && Packet == nullptr)) return KV_E_NO_SERVICE;
  if (static_cast<std::size_t>(Length) > qardoa::kv::kMaxCommand) return KV_E_TOO_LONG;
  const std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(Packet),
                                           static_cast<std::size_t>(Length));
  return Call(Handle, qardoa::kv::kKindCommand, Channel, data, Status);
}

extern "C" __attribute__((visibility("default"))) int32_t SetFlagKV(uint32_t Handle, const void*,
                                                                    int32_t Flag) {
  std::array<std::uint8_t, 4> data{};
  for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Flag) >> (8 * i));
  return Call(Handle, qardoa::kv::kKindFlag, 0, data, nullptr);
}
