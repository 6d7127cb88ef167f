#include "devcore/netnode/tests/netnode_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devcore/netnode/netnode_lifecycle.h"
#include "devcore/netnode/random_bytes.h"

namespace qardoa::devcore::netnode::test {

netnode_test::netnode_test(std::size_t pool) {
  devcore::test::reset_runtime();
  reset_netnode_state();
  state().table = std::make_unique<device_table>(pool);
  seed_random_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9});
}

netnode_test::~netnode_test() {
  reset_netnode_state();
  devcore::test::reset_runtime();
}

std::vector<std::string> netnode_test::lines_with(const std::string& part) const {
  std::vector<std::string> out;
  for (const std::string& line : log_.lines())
    if (line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

void write_key_file(const std::string& folder, const std::string& text, unsigned mode) {
  const std::string path = folder + "/netnode.keys";
  devcore::test::write_file(path, text);
  ::chmod(path.c_str(), mode);
}

key16 key_of(uint8_t first) {
  key16 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(first + i);
  return k;
}

}  // namespace qardoa::devcore::netnode::test

#include <cstdlib>

#include "devcore/core/host_messages.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/netnode/netnode_lifecycle.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"

namespace qardoa::devcore::netnode::test {

netnode_host_test::netnode_host_test() {
  hmsg_use_manual_ticks(true);
  EXPECT_EQ(net_init(), 0);
  EXPECT_EQ(init_hmsg(), 0);
  port_ = net_.connect();
  net_.receive(port_, packet_type_dioc, {8, 0, 5, 0, port_option_hmsg_window, 0, 64, 0});
  host_link(true);
  EXPECT_EQ(init_buffers(0, 0), 0);
}

netnode_host_test::~netnode_host_test() {
  reset_netnode_state();
  destroy_buffers();
  net_exit();
  hmsg_use_manual_ticks(false);
}

void netnode_host_test::host_link(bool up) {
  net_.receive(port_, packet_type_dioc,
               {8, 0, 5, 0, port_option_hmsg_capable, 0, static_cast<uint8_t>(up ? 1 : 0), 0});
}

netnode_device& netnode_host_test::session_device(uint32_t id) {
  EXPECT_EQ(table().add_or_update(id, key_of(static_cast<uint8_t>(id)), 0, nullptr), device_added);
  netnode_device& d = *table().find(id);
  d.session_key = key_of(static_cast<uint8_t>(0x80 + id));
  derive_key_block(d.session_key, d.session_key_block);
  d.registered = 1;
  d.in_session = 1;
  d.session_id = 0x11223344u + id;
  d.tx_number = 0x0100;
  d.rx_number = 0x0200;
  d.peer_address = 0x0100007F;
  d.peer_port = static_cast<uint16_t>(40000 + id);
  d.session_since = now_ms();
  return d;
}

std::vector<bytes> netnode_host_test::take_datagrams() {
  std::vector<bytes> out;
  while (pkt_buf* buf = buffers()->take_full()) {
    out.emplace_back(buf->data, buf->data + buf->length);
    buffers()->give_back(buf);
  }
  return out;
}

::rcb* netnode_host_test::make_rcb(uint16_t req_id) {
  auto* r = static_cast<::rcb*>(std::calloc(1, sizeof(::rcb)));
  r->port = port_;
  r->req_id = req_id;
  return r;
}

netnode_host_test::host_traffic netnode_host_test::take_host() {
  host_traffic t;
  for (int round = 0; round < 64; ++round) {
    hmsg_tick();
    const auto sent = net_.take_sent();
    if (sent.empty()) break;
    for (const auto& p : sent) {
      const bytes& b = p.bytes;
      if (b.size() < 10) continue;
      const uint16_t sub = static_cast<uint16_t>(b[2] | b[3] << 8);
      if (sub == dioc_response) {
        t.answers.emplace_back(static_cast<uint16_t>(b[4] | b[5] << 8),
                               static_cast<uint16_t>(b[6] | b[7] << 8));
      } else if (sub == dioc_host_message) {
        const std::size_t d = static_cast<std::size_t>(b[6] | b[7] << 8);
        t.reports.emplace_back(b.begin() + 8, b.begin() + 8 + static_cast<long>(d));
        net_.receive(port_, packet_type_dioc, {8, 0, 4, 0, b[4], b[5], 0, 0});
      }
    }
  }
  return t;
}

uint16_t free_port(int type) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace qardoa::devcore::netnode::test
