#include "platform/kv/tests/kv_test_service.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace qardoa::kv::test {

TKvTestService::~TKvTestService() { Stop(); }

bool TKvTestService::Start(std::uint16_t Port) {
  fStopping = false;
  fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fListener < 0) return false;
  const int one = 1;
  ::setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(Port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (::bind(fListener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fListener, 16) != 0 ||
      ::getsockname(fListener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    ::close(fListener);
    fListener = -1;
    return false;
  }
  fPort = ntohs(at.sin_port);
  fAcceptor = std::thread([this] { AcceptLoop(); });
  return true;
}

void TKvTestService::Stop() {
  fStopping = true;
  if (fListener >= 0) ::shutdown(fListener, SHUT_RDWR);
  if (fAcceptor.joinable()) fAcceptor.join();
  if (fListener >= 0) ::close(fListener);
  fListener = -1;
  std::vector<std::thread> servers;
  {
    std::lock_guard lock(fLock);
    for (const int fd : fOpen) ::shutdown(fd, SHUT_RDWR);
    servers.swap(fServers);
  }
  for (std::thread& t : servers) t.join();
  std::lock_guard lock(fLock);
  for (const int fd : fOpen) ::close(fd);
  fOpen.clear();
}

void TKvTestService::Answer(std::int32_t Result, std::int32_t Status, bool Silent) {
  std::lock_guard lock(fLock);
  fAnswer = {Result, Status};
  fSilent = Silent;
}

std::vector<TNotedRequest> TKvTestService::Requests() const {
  std::lock_guard lock(fLock);
  return fRequests;
}

bool TKvTestService::WaitForRequests(std::size_t Count, std::chrono::milliseconds Limit) const {
  std::unique_lock lock(fLock);
  return fNoted.wait_for(lock, Limit, [&] { return fRequests.size() >= Count; });
}

void TKvTestService::AcceptLoop() {
  while (!fStopping) {
    pollfd p{fListener, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const std::int32_t number = ++fConnections;
    std::lock_guard lock(fLock);
    fOpen.push_back(fd);
    fServers.emplace_back([this, fd, number] { Serve(fd, number); });
  }
}

void TKvTestService::Serve(int Fd, std::int32_t Connection) {
  std::vector<std::uint8_t> pending;
  std::uint8_t chunk[512];
  while (!fStopping) {
    const ssize_t got = ::recv(Fd, chunk, sizeof chunk, 0);
    if (got <= 0) return;
    pending.insert(pending.end(), chunk, chunk + got);
    for (;;) {
      const std::optional<std::size_t> size = KvRequestSize(pending);
      if (!size) break;
      if (*size == 0) return;
      const std::optional<TKvRequest> request =
          DecodeKvRequest(std::span<const std::uint8_t>(pending).first(*size));
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(*size));
      if (!request) return;
      TKvAnswer answer;
      bool silent = false;
      {
        std::lock_guard lock(fLock);
        fRequests.push_back({request->Kind, request->Channel, request->Data, Connection});
        answer = fAnswer;
        silent = fSilent;
      }
      fNoted.notify_all();
      if (silent) continue;
      const auto bytes = EncodeKvAnswer(answer);
      if (::send(Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) return;
    }
  }
}

}  // namespace qardoa::kv::test
