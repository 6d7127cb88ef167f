// A communication-server service for the tests of kv.so and of its callers: listens on a
// free port of 127.0.0.1, notes every request it is sent, and answers each as the test
// said (a result and a status, or silence).
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kv/kv_frames.h"

namespace qardoa::kv::test {

struct TNotedRequest {
  std::uint8_t Kind = 0;
  std::uint8_t Channel = 0;
  std::vector<std::uint8_t> Data;
  std::int32_t Connection = 0;  // which accepted connection carried it, from 1
};

class TKvTestService {
 public:
  TKvTestService() = default;
  ~TKvTestService();
  TKvTestService(const TKvTestService&) = delete;
  TKvTestService& operator=(const TKvTestService&) = delete;

  // Listens on Port (0: a free one); false when it cannot.
  bool Start(std::uint16_t Port = 0);
  // Closes the listener and every connection.
  void Stop();
  std::uint16_t Port() const { return fPort; }

  // The answer to every following request; Silent leaves them unanswered.
  void Answer(std::int32_t Result, std::int32_t Status, bool Silent = false);
  std::vector<TNotedRequest> Requests() const;
  bool WaitForRequests(std::size_t Count, std::chrono::milliseconds Limit) const;
  std::int32_t Connections() const { return fConnections.load(); }

 private:
  void AcceptLoop();
  void Serve(int Fd, std::int32_t Connection);

  std::uint16_t fPort = 0;
  int fListener = -1;
  std::thread fAcceptor;
  mutable std::mutex fLock;
  mutable std::condition_variable fNoted;
  std::vector<int> fOpen;
  std::vector<std::thread> fServers;
  std::vector<TNotedRequest> fRequests;
  TKvAnswer fAnswer{};
  bool fSilent = false;
  std::atomic<std::int32_t> fConnections{0};
  std::atomic<bool> fStopping{false};
};

}  // namespace qardoa::kv::test
