// One-way message throughput on 127.0.0.1: a corra.so client link sending to a
// corra.so server link through the C exports, against a plain blocking TCP loop
// that moves the same frames (u32 length, payload) in the same run. Prints the
// ratio of the two for each message size at the end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/corra/corra.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kBufferSize = 1u << 20;

// About 10 MiB per iteration, and never fewer than 1024 messages.
std::int64_t MessagesPerIteration(std::int64_t size) {
  return std::max<std::int64_t>(1024, (10 << 20) / size);
}

// What the receiving side has taken so far; the sender waits for its count.
class Counter {
 public:
  void Add(std::int64_t messages, std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    messages_ += messages;
    bytes_ += bytes;
    if (messages_ >= target_) done_.notify_all();
  }
  void Expect(std::int64_t more) {
    std::lock_guard lock(mutex_);
    target_ = messages_ + more;
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, 60s, [this] { return messages_ >= target_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::int64_t messages_ = 0;
  std::int64_t bytes_ = 0;
  std::int64_t target_ = 0;
};

// ---- corra.so ----------------------------------------------------------------

Counter g_corra_received;
std::atomic<CorraHandle> g_accepted{0};
std::atomic<CorraHandle> g_client_up{0};

std::int32_t OnNotice(std::int32_t event, CorraHandle handle) {
  if (event == CORRA_SERVER_EVENT_CONNECT) g_accepted = handle;
  if (event == CORRA_CLIENT_EVENT_CONNECT) g_client_up = handle;
  if (event != CORRA_SERVER_EVENT_RECEIVE) return 0;
  static std::vector<std::uint8_t> buffer(kBufferSize);
  std::int64_t messages = 0;
  std::int64_t bytes = 0;
  for (;;) {
    std::uint32_t length = kBufferSize;
    if (PickMsg(handle, buffer.data(), &length) != 1) break;
    ++messages;
    bytes += length;
  }
  if (messages != 0) g_corra_received.Add(messages, bytes);
  return 0;
}

CorraHandle CorraClient() {
  static const CorraHandle client = [] {
    SetNotificationFunction(&OnNotice);
    const CorraHandle server = StartServer(0, 64000);
    std::uint8_t record[CORRA_LINK_INFO_SIZE] = {CORRA_LINK_INFO_SIZE};
    if (server == 0 || GetLinkInfo(server, record) != 1) throw std::runtime_error("no corra server");
    const int port = (record[CORRA_LINK_INFO_PORT_OFFSET] << 8) | record[CORRA_LINK_INFO_PORT_OFFSET + 1];
    const CorraHandle link = StartClient("127.0.0.1", port, 64000);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while ((g_client_up != link || g_accepted == 0) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(1ms);
    if (g_client_up != link || g_accepted == 0) throw std::runtime_error("corra client did not connect");
    return link;
  }();
  return client;
}

void BM_Corra(benchmark::State& state) {
  const CorraHandle client = CorraClient();
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const std::int64_t count = MessagesPerIteration(size);
  const std::vector<std::uint8_t> message(size, 0x5A);
  for (auto _ : state) {
    g_corra_received.Expect(count);
    for (std::int64_t i = 0; i < count;) {
      const std::int32_t result = ClientSendMsg(client, message.data(), size);
      if (result == 1) {
        ++i;
      } else if (result == CORRA_E_QUEUE_FULL) {
        std::this_thread::yield();
      } else {
        state.SkipWithError("send failed");
        return;
      }
    }
    if (!g_corra_received.Wait()) {
      state.SkipWithError("messages did not arrive");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * count * size);
}

// ---- plain TCP -------------------------------------------------------------

bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = ::recv(fd, bytes, size, MSG_WAITALL);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t wrote = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// A connected pair of blocking sockets with a reader thread that takes frames
// one by one: the header, then the body into its buffer.
class PlainLink {
 public:
  PlainLink() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no plain listener");
    sender_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(sender_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("plain connect failed");
    receiver_ = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    const int on = 1;
    ::setsockopt(sender_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(receiver_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    reader_ = std::thread([this] { Read(); });
  }
  ~PlainLink() {
    ::shutdown(sender_, SHUT_WR);
    reader_.join();
    ::close(sender_);
    ::close(receiver_);
  }

  int sender() const { return sender_; }
  Counter& received() { return received_; }

 private:
  void Read() {
    std::vector<std::uint8_t> body(kBufferSize);
    for (;;) {
      std::uint8_t header[4];
      if (!ReadAll(receiver_, header, 4)) return;
      const std::uint32_t length = header[0] | (header[1] << 8) | (header[2] << 16) | (std::uint32_t{header[3]} << 24);
      if (length > body.size() || !ReadAll(receiver_, body.data(), length)) return;
      received_.Add(1, length);
    }
  }

  int sender_ = -1;
  int receiver_ = -1;
  Counter received_;
  std::thread reader_;
};

void BM_PlainTcp(benchmark::State& state) {
  static PlainLink link;
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const std::int64_t count = MessagesPerIteration(size);
  std::vector<std::uint8_t> frame(4 + size, 0x5A);
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(size >> (8 * i));
  for (auto _ : state) {
    link.received().Expect(count);
    for (std::int64_t i = 0; i < count; ++i) {
      if (!WriteAll(link.sender(), frame.data(), frame.size())) {
        state.SkipWithError("plain send failed");
        return;
      }
    }
    if (!link.received().Wait()) {
      state.SkipWithError("plain messages did not arrive");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * count * size);
}

BENCHMARK(BM_Corra)->Arg(100)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTcp)->Arg(100)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);

// The console table, then corra.so's throughput as a share of the plain loop's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      times_[run.run_name.args][run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [size, times] : times_) {
      const auto corra = times.find("BM_Corra");
      const auto plain = times.find("BM_PlainTcp");
      if (corra == times.end() || plain == times.end() || corra->second <= 0) continue;
      std::printf("corra.so / plain TCP, %s-byte messages: %.2fx\n", size.c_str(), plain->second / corra->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ExitDLL();
  return 0;
}
