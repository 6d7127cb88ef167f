#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "devcore/netnode/device_record.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/tests/netnode_test_support.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode {
namespace {

using namespace std::chrono_literals;

TEST(PacketBuffers, ABufferCannotBeReturnedTwice) {
  buffer_pool pool(2, 2048);
  pkt_buf* a = pool.take();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->state, buf_taken);
  EXPECT_EQ(pool.free_count(), 1u);
  EXPECT_EQ(pool.give_back(a), 0);
  EXPECT_EQ(a->state, buf_free);
  EXPECT_EQ(pool.free_count(), 2u);
  EXPECT_EQ(pool.give_back(a), -1);
  EXPECT_EQ(pool.free_count(), 2u);
  EXPECT_EQ(pool.give_back(nullptr), -1);
}

TEST(PacketBuffers, QueuedBuffersLeaveInOrder) {
  buffer_pool pool(3, 2048);
  pkt_buf* a = pool.take();
  pkt_buf* b = pool.take();
  EXPECT_EQ(pool.queue_for_sending(a), 0);
  EXPECT_EQ(pool.queue_for_sending(b), 0);
  EXPECT_EQ(a->state, buf_full);
  EXPECT_EQ(pool.give_back(a), -1) << "a queued buffer is not returned";
  EXPECT_EQ(pool.full_count(), 2u);
  EXPECT_EQ(pool.take_full(), a);
  EXPECT_EQ(pool.take_full(), b);
  EXPECT_EQ(pool.take_full(), nullptr);
  EXPECT_EQ(pool.full_count(), 0u);
  EXPECT_EQ(pool.greatest_full(), 2u);
  EXPECT_EQ(pool.free_count(), 1u);
}

class PoolLogged : public test::netnode_test {};

TEST_F(PoolLogged, ThePluginPoolHasItsLeastSize) {
  ASSERT_EQ(init_buffers(256, 100), 0);
  EXPECT_EQ(buffers()->count(), pkt_buf_min_count);
  EXPECT_EQ(buffers()->take()->capacity, pkt_buf_min_size);
  EXPECT_TRUE(log_.contains("init_buffers(16384,2048)\n"));
  buffers()->report();
  EXPECT_TRUE(log_.contains("free buffers: 16383\n"));
  EXPECT_TRUE(log_.contains("full buffers: 0\n"));
  destroy_buffers();
  EXPECT_TRUE(log_.contains("buffers: total 16384 max 0\n"));
  EXPECT_EQ(buffers(), nullptr);
}

// A server on a free port of 127.0.0.1 and a client socket that sends to it.
class UdpServers : public test::netnode_test {
 protected:
  UdpServers() : pool_(4, 2048) {
    server_ = std::make_unique<netnode_server>();
    server_->bind = inet_addr("127.0.0.1");
    server_->port = 0;
    client_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  }
  ~UdpServers() override {
    if (client_ >= 0) ::close(client_);
    servers_.clear();
  }

  // Opens the server on a port the system chose free a moment ago.
  void open_server() {
    for (int attempt = 0; attempt < 20; ++attempt) {
      server_->port = test::free_port(SOCK_DGRAM);
      if (open_server_socket(*server_, true) == 0) break;
    }
    ASSERT_GE(server_->socket, 0);
    server_->adapter = 0;
    adapters_.count = 1;
    adapters_.entries[0].address = inet_addr("127.0.0.1");
    adapters_.entries[0].up = 1;
    std::snprintf(adapters_.entries[0].name, sizeof adapters_.entries[0].name, "lo");
    servers_.slots[0] = std::move(server_);
    servers_.count = 1;
  }

  sockaddr_in server_address() const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    a.sin_port = htons(servers_.at(0)->port);
    return a;
  }

  void send_datagram(std::size_t size, uint8_t fill = 0x42) {
    const std::vector<uint8_t> data(size, fill);
    const sockaddr_in to = server_address();
    ASSERT_EQ(::sendto(client_, data.data(), data.size(), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(size));
  }

  receiver_context context() {
    receiver_context c;
    c.servers = &servers_;
    c.adapters = &adapters_;
    c.query_socket = &query_;
    c.pool = &pool_;
    c.rx_queue = &rx_;
    c.processor_wake = &wake_;
    c.trace_buffers = &trace_;
    return c;
  }

  buffer_pool pool_;
  std::unique_ptr<netnode_server> server_;
  server_list servers_;
  adapter_list adapters_;
  std::atomic<int> query_{-1};
  buffer_queue rx_;
  wake_signal wake_;
  std::atomic<bool> trace_{true};
  int client_ = -1;
};

TEST_F(UdpServers, AServerThatCannotBindIsClosedAndReported) {
  open_server();
  netnode_server twin;
  twin.bind = inet_addr("192.0.2.1");  // no interface of ours
  twin.port = servers_.at(0)->port;
  EXPECT_EQ(open_server_socket(twin, true), -1);
  EXPECT_EQ(twin.socket, -1);
  EXPECT_TRUE(log_.contains("bind(192.0.2.1): error "));
  EXPECT_TRUE(log_.contains("closing socket.\n"));
  netnode_server sized;
  sized.bind = inet_addr("127.0.0.1");
  sized.rcvbuf = 64;
  sized.sndbuf = 32;
  ASSERT_EQ(open_server_socket(sized, false), 0);
  EXPECT_TRUE(log_.contains("setsockopt(SO_RCVBUF, 65536): 0\n"));
  EXPECT_TRUE(log_.contains("setsockopt(SO_SNDBUF, 32768): 0\n"));
  EXPECT_TRUE(log_.contains("setsockopt(SO_REUSEADDR, 1): 0\n"));
  close_server_socket(sized);
  EXPECT_EQ(sized.socket, -1);
}

TEST_F(UdpServers, ALongDatagramIsCutToTheBufferSize) {
  open_server();
  query_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  send_datagram(3000);
  receiver r(context());
  ASSERT_TRUE(devcore::test::wait_until([&] {
    r.pass();
    return rx_.size() == 1;
  }));
  ::close(query_.exchange(-1));
  pkt_buf* buf = rx_.pop();
  EXPECT_EQ(buf->length, 2048u);
  EXPECT_EQ(buf->data[2047], 0x42);
  EXPECT_EQ(buf->server, servers_.at(0));
  EXPECT_EQ(buf->peer.sin_addr.s_addr, inet_addr("127.0.0.1"));
  EXPECT_NE(buf->received_at, 0u);
  EXPECT_EQ(counters().received.load() > 0, true);
  EXPECT_TRUE(log_.contains("recv buf "));
  EXPECT_TRUE(wake_.wait(0ms)) << "the processor was woken";
}

TEST_F(UdpServers, WithoutAFreeBufferTheDatagramWaitsInTheSocket) {
  open_server();
  query_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  std::vector<pkt_buf*> held;
  while (pkt_buf* b = pool_.take()) held.push_back(b);
  send_datagram(10, 1);
  send_datagram(10, 2);
  receiver r(context());
  ASSERT_TRUE(devcore::test::wait_until([&] {
    r.pass();
    return log_.contains("no free buffer available\n");
  }));
  EXPECT_EQ(rx_.size(), 0u);
  pool_.give_back(held.back());
  held.pop_back();
  pool_.give_back(held.back());
  held.pop_back();
  ASSERT_TRUE(devcore::test::wait_until([&] {
    r.pass();
    return rx_.size() == 2;
  }));
  EXPECT_EQ(rx_.pop()->data[0], 1);
  EXPECT_EQ(rx_.pop()->data[0], 2);
  ::close(query_.exchange(-1));
}

TEST_F(UdpServers, ABoundServerTakesPartOnlyWithItsAdapterUp) {
  open_server();
  send_datagram(5);
  receiver r(context());
  // No interface-query socket: the bound server is not polled.
  EXPECT_FALSE(r.pass());
  EXPECT_EQ(rx_.size(), 0u);
  query_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  adapters_.entries[0].up = 0;  // stored state differs from the interface's
  ASSERT_TRUE(devcore::test::wait_until([&] {
    r.pass();
    return rx_.size() == 1;
  }));
  EXPECT_TRUE(log_.contains("interface up: 127.0.0.1\n"));
  std::snprintf(adapters_.entries[0].name, sizeof adapters_.entries[0].name, "nosuchif0");
  EXPECT_FALSE(r.pass());
  EXPECT_TRUE(log_.contains("query_adapter() failed\n"));
  ::close(query_.exchange(-1));
}

TEST_F(UdpServers, TheTransmitterSendsQueuedBuffersAndReturnsThem) {
  open_server();
  netnode_device device;
  pkt_buf* buf = pool_.take();
  const std::string text = "to the device";
  std::memcpy(buf->data, text.data(), text.size());
  buf->length = static_cast<uint32_t>(text.size());
  buf->server = servers_.at(0);
  buf->device = &device;
  // The client receives what the server socket sends.
  sockaddr_in me{};
  me.sin_family = AF_INET;
  me.sin_addr.s_addr = inet_addr("127.0.0.1");
  ASSERT_EQ(::bind(client_, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
  socklen_t len = sizeof me;
  ::getsockname(client_, reinterpret_cast<sockaddr*>(&me), &len);
  buf->peer = me;
  pkt_buf* orphan = pool_.take();  // no server: dropped quietly
  const uint64_t sent_before = counters().sent;

  transmitter t(pool_);
  t.start();
  pool_.queue_for_sending(buf);
  pool_.queue_for_sending(orphan);
  t.wake();
  char got[64] = {};
  timeval limit{5, 0};
  ::setsockopt(client_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ASSERT_EQ(::recv(client_, got, sizeof got, 0), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(std::string(got), text);
  ASSERT_TRUE(devcore::test::wait_until([&] { return pool_.free_count() == 4; }));
  t.stop();
  EXPECT_EQ(counters().sent - sent_before, 1u);
  EXPECT_EQ(device.tx_bytes, text.size());
  EXPECT_TRUE(log_.contains("netnode: init_transmitter(): OS_CREATE_THREAD(): 0\n"));
  EXPECT_TRUE(log_.contains("OS_WAIT_THREAD(): 0\n"));
  t.stop();
  EXPECT_TRUE(log_.contains("netnode: stop_transmitter(): not running\n"));
}

}  // namespace
}  // namespace qardoa::devcore::netnode
