// Device messages per second from a real devhost through ravix.so on loopback: the
// simulator plug-in queues a batch of host messages (16 data bytes, a 2-word address),
// the runtime sends them in bursts of its window, ravix.so queues and confirms each, and
// the caller takes them with ravix_get_message_ex. BM_PlainTcpLoop moves records of the
// same size over a bare TCP connection with an 8-byte confirmation per record, in the
// same run: the ratio of the two is the cost of the runtime and the library.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ravix/ravix.h"
#include "platform/ravix/tests/devhost_fixture.h"
#include "platform/ravix/tests/simulator_protocol.h"

namespace {

using namespace std::chrono_literals;
using namespace qardoa::ravix::test;

constexpr int kBatch = 4000;
constexpr int kWindow = 1024;
constexpr std::size_t kData = 16;
// The packet of such a message: DIOC header 8, data, address 6, tag 8.
constexpr std::size_t kRecord = 8 + kData + 6 + 8;

void BM_RavixReceive(benchmark::State& state) {
  devhost_runtime runtime(kWindow);
  if (!runtime.start()) {
    state.SkipWithError("devhost did not start");
    return;
  }
  runtime_port port(runtime.address());
  if (!port.wait_up() || ravix_enable_messages(port.handle(), 1) != 0) {
    state.SkipWithError("no link");
    return;
  }
  simulator sim(port.handle());
  const bytes data(kData, 0x5A);
  uint8_t buffer[2048];
  for (auto _ : state) {
    if (sim.inject(kBatch, 0, {qardoa::ravix::sim::device_type, 0}, data) != kBatch) {
      state.SkipWithError("inject failed");
      return;
    }
    for (int taken = 0; taken < kBatch;) {
      int32_t length = sizeof buffer;
      if (ravix_get_message_ex(nullptr, nullptr, buffer, &length, nullptr, nullptr) == 0)
        ++taken;
      else
        std::this_thread::sleep_for(100us);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RavixReceive)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sender thread writes records, the reader confirms each with 8 bytes, the sender
// reads the confirmations back.
void BM_PlainTcpLoop(benchmark::State& state) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  ::listen(listener, 1);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int server = ::accept(listener, nullptr, nullptr);
  const int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto read_all = [](int fd, uint8_t* p, std::size_t n) {
    while (n > 0) {
      const ssize_t r = ::recv(fd, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  };
  for (auto _ : state) {
    std::thread sender([&] {
      uint8_t record[kRecord] = {};
      uint8_t confirm[8];
      for (int i = 0; i < kBatch; ++i) {
        std::memcpy(record, &i, sizeof i);
        ::send(server, record, sizeof record, MSG_NOSIGNAL);
      }
      for (int i = 0; i < kBatch; ++i) read_all(server, confirm, sizeof confirm);
    });
    uint8_t record[kRecord];
    const uint8_t confirm[8] = {8, 0, 4, 0};
    for (int i = 0; i < kBatch; ++i) {
      read_all(client, record, sizeof record);
      ::send(client, confirm, sizeof confirm, MSG_NOSIGNAL);
    }
    sender.join();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  ::close(client);
  ::close(server);
  ::close(listener);
}
BENCHMARK(BM_PlainTcpLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
