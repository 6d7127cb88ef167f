// Frames per second through the bip transport on loopback, runtime to peer
// ("out") and peer to runtime ("in"), for each cipher and for 64-byte and
// 2 KiB frames; host messages per second confirmed by a peer with window 16
// and 1,024. BM_PlainTcp moves records of the same sizes over a bare TCP
// connection in the same run: the ratio of the two is the transport's cost.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"
#include "devcore/core/bip_server.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/dioc.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/tests/bip_test_client.h"

extern "C" {
char conf_path[260];
char run_path[260];
char data_path[260];
char log_path[260];
char ravix_version[32] = "3.11-bench";
int verbose = 0;
}

namespace {

using namespace std::chrono_literals;
using namespace qardoa::devcore;
using bytes = std::vector<uint8_t>;

constexpr const char* kKey = "YmVuY2gta2V5LTAxMjM0NQ==";
constexpr int32_t kBenchType = 9;
constexpr int kBatch = 2000;
constexpr bip::cipher_id kMethods[] = {bip::cipher_none, bip::cipher_block,
                                       bip::cipher_chained_block, bip::cipher_stream};

// Payload of a frame of the given total size (header included).
std::size_t payload_of(int64_t frame) { return static_cast<std::size_t>(frame) - 8; }

// The runtime's transport on a free port of 127.0.0.1 with one connected peer.
class transport {
 public:
  transport(int method, int window) {
    conf_install_text("[ravixtcp]\nbind 127.0.0.1\nmethod " + std::to_string(method) +
                      "\npwd " + kKey + "\nwindow " + std::to_string(window) + "\nrtimeout 60\n");
    set_bip_port(0);
    register_bip_driver();
    net_init();
    client_ = std::make_unique<test::bip_test_client>(bip_bound_port(), kMethods[method], kKey);
    client_->next(5s, true);  // the first keep-alive: the port exists
    enum_ports(
        [](int32_t p, void* context) {
          *static_cast<int32_t*>(context) = p;
          return 1;
        },
        &port_);
  }
  ~transport() {
    client_.reset();
    net_exit();
    unregister_bip_driver();
    reset_bip_state();
  }
  test::bip_test_client& client() { return *client_; }
  int32_t port() const { return port_; }

 private:
  std::unique_ptr<test::bip_test_client> client_;
  int32_t port_ = 0;
};

void BM_FramesOut(benchmark::State& state) {
  transport t(static_cast<int>(state.range(0)), 1);
  const bytes payload(payload_of(state.range(1)), 0x5A);
  std::atomic<int64_t> wanted{0};
  std::atomic<int64_t> received{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      if (received >= wanted) {
        std::this_thread::yield();
        continue;
      }
      if (t.client().next(200ms)) ++received;
    }
  });
  for (auto _ : state) {
    wanted += kBatch;
    for (int i = 0; i < kBatch; ++i)
      while (net_send(t.port(), kBenchType, payload.data(), static_cast<int32_t>(payload.size())))
        std::this_thread::yield();
    while (received < wanted) std::this_thread::yield();
  }
  stop = true;
  reader.join();
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * state.range(1));
}

std::atomic<int64_t> g_delivered{0};
int32_t count_delivered(int32_t, const void*, int32_t) {
  ++g_delivered;
  return 0;
}

void BM_FramesIn(benchmark::State& state) {
  transport t(static_cast<int>(state.range(0)), 1);
  register_handler(kBenchType, count_delivered);
  const bytes payload(payload_of(state.range(1)), 0xA5);
  g_delivered = 0;
  int64_t wanted = 0;
  for (auto _ : state) {
    wanted += kBatch;
    for (int i = 0; i < kBatch; ++i) t.client().send(kBenchType, payload);
    while (g_delivered < wanted) std::this_thread::yield();
  }
  unregister_handler(kBenchType, count_delivered);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * state.range(1));
}

// The baseline: records of the frame's size over a bare loopback connection.
void BM_PlainTcp(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const int writer = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(writer, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  const int reader = ::accept(listener, nullptr, nullptr);
  std::atomic<int64_t> wanted{0};
  std::atomic<int64_t> received{0};
  std::atomic<bool> stop{false};
  std::thread receiving([&] {
    bytes record(size);
    while (!stop) {
      if (received >= wanted) {
        std::this_thread::yield();
        continue;
      }
      std::size_t got = 0;
      while (got < size) {
        const ssize_t n = ::recv(reader, record.data() + got, size - got, 0);
        if (n <= 0) return;
        got += static_cast<std::size_t>(n);
      }
      ++received;
    }
  });
  const bytes record(size, 0x3C);
  for (auto _ : state) {
    wanted += kBatch;
    for (int i = 0; i < kBatch; ++i) ::send(writer, record.data(), size, MSG_NOSIGNAL);
    while (received < wanted) std::this_thread::yield();
  }
  stop = true;
  ::shutdown(writer, SHUT_RDWR);
  receiving.join();
  ::close(reader);
  ::close(writer);
  ::close(listener);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * state.range(0));
}

bytes dioc_packet(uint16_t code, uint16_t first, uint16_t second) {
  return {8, 0, static_cast<uint8_t>(code), 0, static_cast<uint8_t>(first),
          static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(second),
          static_cast<uint8_t>(second >> 8)};
}

// Host messages of 64 data bytes, each confirmed by the peer as it arrives.
void BM_HostMessages(benchmark::State& state) {
  const int window = static_cast<int>(state.range(0));
  transport t(0, window);
  init_hmsg();
  t.client().send(packet_type_dioc, dioc_packet(5, port_option_hmsg_capable, 1));
  const int16_t no_address[] = {0};
  const bytes data(64, 0x11);
  uint16_t expected = 0;
  for (auto _ : state) {
    int confirmed = 0;
    int queued = 0;
    while (confirmed < kBatch) {
      while (queued < kBatch && receive_hmsg(no_address, data.data(), 64) == 0) ++queued;
      const auto frame = t.client().next(10s);
      if (!frame) {
        state.SkipWithError("no host message");
        break;
      }
      const bytes& p = frame->payload;
      if (frame->header.type != packet_type_dioc || p.size() < 8 || p[2] != dioc_host_message)
        continue;
      const auto number = static_cast<uint16_t>(p[4] | (p[5] << 8));
      if (number != expected) continue;  // a repeat of the burst
      t.client().send(packet_type_dioc, dioc_packet(4, number, 0));
      ++expected;
      ++confirmed;
    }
  }
  exit_hmsg();
  reset_hmsg_state();
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void frame_args(benchmark::internal::Benchmark* b) {
  for (int method = 0; method < 4; ++method)
    for (const int size : {64, 2048}) b->Args({method, size});
  b->ArgNames({"method", "frame"});
}

BENCHMARK(BM_PlainTcp)->Arg(64)->Arg(2048)->ArgName("frame")->UseRealTime();
BENCHMARK(BM_FramesOut)->Apply(frame_args)->UseRealTime();
BENCHMARK(BM_FramesIn)->Apply(frame_args)->UseRealTime();
BENCHMARK(BM_HostMessages)->Arg(16)->Arg(1024)->ArgName("window")->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
