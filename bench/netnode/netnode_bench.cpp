// Receive path: datagrams drained by the plug-in's receiver into pooled
// buffers and the processor's queue, against a plain recvfrom loop into one
// buffer. Lookup: the device table's find against std::lower_bound over a
// plain sorted array of ids. Protection: a 100-byte payload built into a
// protected packet (MAC, cipher, scrambler) and opened again, against a plain
// copy of the same datagram.

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <vector>

#include "devcore/netnode/device_table.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/udp_servers.h"

// The data symbols a host exports to libcore.so.
extern "C" {
char conf_path[260] = "/tmp";
char run_path[260] = "/tmp";
char data_path[260] = "/tmp";
char log_path[260] = "/tmp";
char ravix_version[32] = "bench";
int verbose = 0;
}

namespace qardoa::devcore::netnode {
namespace {

constexpr int kBatch = 64;
constexpr std::size_t kDatagram = 200;

struct loopback_pair {
  int server = -1;
  int client = -1;
  sockaddr_in to{};

  loopback_pair() {
    server = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    client = ::socket(AF_INET, SOCK_DGRAM, 0);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    const int size = 4 << 20;
    ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::bind(server, reinterpret_cast<sockaddr*>(&to), sizeof to);
    socklen_t len = sizeof to;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&to), &len);
  }
  ~loopback_pair() {
    ::close(server);
    ::close(client);
  }
  void send_batch() const {
    static const std::vector<char> data(kDatagram, 'd');
    for (int i = 0; i < kBatch; ++i)
      ::sendto(client, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
  }
};

void BM_ReceivePlainLoop(benchmark::State& st) {
  loopback_pair pair;
  char buffer[2048];
  for (auto _ : st) {
    pair.send_batch();
    int got = 0;
    while (got < kBatch) {
      if (::recvfrom(pair.server, buffer, sizeof buffer, 0, nullptr, nullptr) > 0) ++got;
    }
    benchmark::DoNotOptimize(buffer);
  }
  st.SetItemsProcessed(st.iterations() * kBatch);
}
BENCHMARK(BM_ReceivePlainLoop);

void BM_ReceiveIntoPool(benchmark::State& st) {
  loopback_pair pair;
  buffer_pool pool(pkt_buf_min_count, pkt_buf_min_size);
  server_list servers;
  servers.slots[0] = std::make_unique<netnode_server>();
  servers.slots[0]->socket = pair.server;
  servers.count = 1;
  adapter_list adapters;
  std::atomic<int> query{-1};
  buffer_queue rx;
  wake_signal wake;
  std::atomic<bool> trace{false};
  receiver r({&servers, &adapters, &query, &pool, &rx, &wake, &trace});
  for (auto _ : st) {
    pair.send_batch();
    std::size_t got = 0;
    while (got < kBatch) {
      r.pass();
      while (pkt_buf* buf = rx.pop()) {
        ++got;
        pool.give_back(buf);
      }
    }
  }
  servers.slots[0]->socket = -1;
  st.SetItemsProcessed(st.iterations() * kBatch);
}
BENCHMARK(BM_ReceiveIntoPool);

std::vector<uint64_t> sample_ids() {
  std::vector<uint64_t> ids;
  for (uint64_t i = 0; i < 100000; ++i) ids.push_back(1000 + i * 7);
  return ids;
}

std::vector<uint64_t> probes(const std::vector<uint64_t>& ids) {
  std::mt19937_64 gen(42);
  std::vector<uint64_t> out;
  for (int i = 0; i < 4096; ++i) out.push_back(ids[gen() % ids.size()]);
  return out;
}

void BM_LookupPlainArray(benchmark::State& st) {
  const std::vector<uint64_t> ids = sample_ids();
  const std::vector<uint64_t> keys = probes(ids);
  std::size_t i = 0;
  for (auto _ : st) {
    const uint64_t key = keys[i++ & 4095];
    benchmark::DoNotOptimize(std::lower_bound(ids.begin(), ids.end(), key));
  }
}
BENCHMARK(BM_LookupPlainArray);

void BM_LookupDeviceTable(benchmark::State& st) {
  const std::vector<uint64_t> ids = sample_ids();
  const std::vector<uint64_t> keys = probes(ids);
  device_table table(device_pool_size);
  for (const uint64_t id : ids) table.add_or_update(id, key16{}, 60, nullptr);
  std::size_t i = 0;
  for (auto _ : st) {
    const uint64_t key = keys[i++ & 4095];
    benchmark::DoNotOptimize(table.find(key));
  }
}
BENCHMARK(BM_LookupDeviceTable);

constexpr uint32_t kPayload = 100;

void BM_DatagramPlainCopy(benchmark::State& st) {
  std::vector<uint8_t> source(kPayload + pkt_protected_extra, 0x5A);
  std::vector<uint8_t> buffer(2048);
  for (auto _ : st) {
    std::memcpy(buffer.data(), source.data(), source.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DatagramPlainCopy);

void BM_DatagramProtectAndOpen(benchmark::State& st) {
  init_buffers(0, 0);
  key_block64 keys{};
  derive_key_block(key16{1, 2, 3}, keys);
  key_block64 device_view = keys;  // the device's cipher and MAC keys are the server's here
  std::copy(keys.begin() + kb_server_cipher, keys.begin() + kb_server_cipher + 16,
            device_view.begin() + kb_device_cipher);
  std::copy(keys.begin() + kb_server_mac, keys.begin() + kb_server_mac + 16,
            device_view.begin() + kb_device_mac);
  for (auto _ : st) {
    pkt_buf* buf = buffers()->take();
    std::memset(buf->data + pkt_head_size, 0x5A, kPayload);
    build_packet(buf, 7, keys, 0x45, kPayload);
    buf = buffers()->take_full();
    if (open_packet_head(*buf) != open_step::go_on || !open_packet_body(*buf, device_view))
      st.SkipWithError("packet did not open");
    buffers()->give_back(buf);
  }
  destroy_buffers();
}
BENCHMARK(BM_DatagramProtectAndOpen);

}  // namespace
}  // namespace qardoa::devcore::netnode

BENCHMARK_MAIN();
