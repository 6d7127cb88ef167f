// One-way message throughput on 127.0.0.1: a corra.so client link sending to a
// corra.so server link through the C exports, against a plain blocking TCP loop
// that moves the same frames (u32 length, payload) in the same run. Prints the
// ratio of the two for each message size at the end.
//
// The server is a child process with its own corra.so, as the system's programs
// are: it picks everything and answers the running count of messages it took.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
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
  void Add(std::int64_t messages) { SetTotal(Total() + messages); }
  void SetTotal(std::int64_t messages) {
    std::lock_guard lock(mutex_);
    messages_ = messages;
    if (messages_ >= target_) done_.notify_all();
  }
  std::int64_t Total() {
    std::lock_guard lock(mutex_);
    return messages_;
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
  std::int64_t target_ = 0;
};

// ---- corra.so ----------------------------------------------------------------

Counter g_corra_received;
std::atomic<CorraHandle> g_client_up{0};
int g_server_port = 0;

// Server process: takes every message and answers how many it has taken so far.
std::int32_t OnServerNotice(std::int32_t event, CorraHandle handle) {
  if (event != CORRA_SERVER_EVENT_RECEIVE) return 0;
  static std::vector<std::uint8_t> buffer(kBufferSize);
  static std::int64_t total = 0;
  const std::int64_t before = total;
  for (;;) {
    std::uint32_t length = kBufferSize;
    if (PickMsg(handle, buffer.data(), &length) != 1) break;
    ++total;
  }
  if (total != before) ServerSendMsg(handle, &total, sizeof total);
  return 0;
}

// Runs in the child: serves until the parent closes its end of the pipe.
[[noreturn]] void RunServer(int pipe_fd) {
  SetNotificationFunction(&OnServerNotice);
  const CorraHandle server = StartServer(0, 64000);
  std::uint8_t record[CORRA_LINK_INFO_SIZE] = {CORRA_LINK_INFO_SIZE};
  int port = 0;
  if (server != 0 && GetLinkInfo(server, record) == 1)
    port = (record[CORRA_LINK_INFO_PORT_OFFSET] << 8) | record[CORRA_LINK_INFO_PORT_OFFSET + 1];
  if (::write(pipe_fd, &port, sizeof port) != sizeof port) _exit(1);
  char byte = 0;
  while (::read(pipe_fd, &byte, 1) > 0) {
  }
  ExitDLL();
  _exit(0);
}

// Starts the server process before this one starts the library's threads.
pid_t StartServerProcess(int& pipe_fd) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("no socketpair");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(fds[0]);
    RunServer(fds[1]);
  }
  ::close(fds[1]);
  pipe_fd = fds[0];
  if (::read(pipe_fd, &g_server_port, sizeof g_server_port) != sizeof g_server_port || g_server_port == 0)
    throw std::runtime_error("the server process did not start");
  return child;
}

// Client side: the server's running counts.
std::int32_t OnClientNotice(std::int32_t event, CorraHandle handle) {
  if (event == CORRA_CLIENT_EVENT_CONNECT) g_client_up = handle;
  if (event != CORRA_CLIENT_EVENT_RECEIVE) return 0;
  std::int64_t total = -1;
  for (;;) {
    std::int64_t count = 0;
    std::uint32_t length = sizeof count;
    if (PickMsg(handle, &count, &length) != 1) break;
    total = count;
  }
  if (total >= 0) g_corra_received.SetTotal(total);
  return 0;
}

CorraHandle CorraClient() {
  static const CorraHandle client = [] {
    SetNotificationFunction(&OnClientNotice);
    const CorraHandle link = StartClient("127.0.0.1", g_server_port, 64000);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (g_client_up != link && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    if (g_client_up != link) throw std::runtime_error("corra client did not connect");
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
      received_.Add(1);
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

// Repeated and interleaved (see main), so that both sides see the same load of
// the machine; the ratio is taken from the medians.
BENCHMARK(BM_Corra)->Arg(100)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_PlainTcp)->Arg(100)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(7);

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The console table, then corra.so's throughput as a share of the plain loop's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      times_[run.run_name.args][run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [size, times] : times_) {
      const auto corra = times.find("BM_Corra");
      const auto plain = times.find("BM_PlainTcp");
      if (corra == times.end() || plain == times.end()) continue;
      const double corra_time = Median(corra->second);
      if (corra_time <= 0) continue;
      std::printf("corra.so / plain TCP, %s-byte messages: %.2fx (medians of %zu runs)\n", size.c_str(),
                  Median(plain->second) / corra_time, corra->second.size());
    }
  }

 private:
  std::map<std::string, std::map<std::string, std::vector<double>>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  int server_pipe = -1;
  const pid_t server = StartServerProcess(server_pipe);
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ExitDLL();
  ::close(server_pipe);
  ::waitpid(server, nullptr, 0);
  return 0;
}
