#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devcore/core/dioc.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/netnode/device_record.h"
#include "devcore/netnode/host_reports.h"
#include "devcore/netnode/tests/netnode_test_support.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode {
namespace {

using bytes = std::vector<uint8_t>;

TEST(HostReports, ServerState) {
  EXPECT_EQ(server_state_report(3, 0x9C41, 1), (bytes{0x18, 1, 3, 0x41, 0x9C, 0xFF}));
  EXPECT_EQ(server_state_report(0, 20001, 0), (bytes{0x18, 0, 0, 0x21, 0x4E, 0xFF}));
}

TEST(HostReports, UdataCompletion) {
  EXPECT_EQ(udata_completion_report(0x01020304, 0x0506, 133),
            (bytes{0x14, 4, 3, 2, 1, 0xFF, 6, 5, 133, 0}));
}

TEST(HostReports, Candidate) {
  netnode_device d;
  d.id = 0x0A0B0C0D;
  d.hwaddr = {1, 2, 3, 4, 5, 6};
  std::memcpy(d.text4.data(), "GX-200 v1.4", 11);
  const bytes r = candidate_report(d);
  ASSERT_EQ(r.size(), 36u);
  EXPECT_EQ(bytes(r.begin(), r.begin() + 16),
            (bytes{0x39, 0, 0, 0, 0, 0xFF, 0x0D, 0x0C, 0x0B, 0x0A, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(std::string(r.begin() + 16, r.begin() + 27), "GX-200 v1.4");
  EXPECT_EQ(r[35], 0);
}

TEST(HostReports, DeviceReportForms) {
  EXPECT_EQ(command_state_report(7, 12, 0x55),
            (bytes{0x12, 7, 0, 0, 0, 0xFF, 1, 1, 12, 0, 0, 0, 0x55}));
  const uint8_t serial[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(device_event_report(7, event_serial_change, 1, serial, 8),
            (bytes{0x12, 7, 0, 0, 0, 0xFF, 1, 21, 1, 0, 0, 0, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(link_event_report(7, link_session_on, nullptr, 0),
            (bytes{0x12, 7, 0, 0, 0, 0xFF, 1, 0x11, 1, 0, 0, 0, 0xFF, 0xAA, 1}));
  const uint8_t body[] = {9, 8};
  EXPECT_EQ(notice_report(7, body, 2), (bytes{0x12, 7, 0, 0, 0, 0xFF, 0x00, 0x31, 9, 8}));
}

TEST(HostReports, AddressChangeCarriesAddressAndPortInNetworkOrder) {
  netnode_device d;
  d.id = 5;
  d.peer_address = inet_addr("192.0.2.7");
  d.peer_port = 40001;
  uint8_t data[6];
  const uint32_t a = d.peer_address;
  std::memcpy(data, &a, 4);
  data[4] = static_cast<uint8_t>(d.peer_port >> 8);
  data[5] = static_cast<uint8_t>(d.peer_port & 0xFF);
  EXPECT_EQ(bytes(data, data + 6), (bytes{0xC0, 0x00, 0x02, 0x07, 0x9C, 0x41}));
  const bytes r = link_event_report(5, link_address, data, 6);
  EXPECT_EQ(bytes(r.end() - 8, r.end()), (bytes{0xAA, 187, 0xC0, 0x00, 0x02, 0x07, 0x9C, 0x41}));
}

TEST(HostReports, XcmdFailureRewritesTheKeptRequest) {
  bytes request(40);
  for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<uint8_t>(i);
  request[0] = 22;
  const bytes r = xcmd_failure_report(request, 143);
  ASSERT_EQ(r.size(), 28u);
  EXPECT_EQ(bytes(r.begin(), r.begin() + 12),
            (bytes{0x17, 4, 5, 6, 7, 0xFF, 0x00, 8, 9, 10, 11, 143}));
  EXPECT_EQ(bytes(r.begin() + 12, r.end()), bytes(request.begin() + 24, request.end()));
  EXPECT_TRUE(xcmd_failure_report(bytes(23, 22), 143).empty());
  bytes not_xcmd = request;
  not_xcmd[0] = 18;
  EXPECT_TRUE(xcmd_failure_report(not_xcmd, 143).empty());
}

// Reports delivered to a host on a master port of an in-memory network driver.
class HostReportsSent : public test::netnode_test {
 protected:
  HostReportsSent() {
    hmsg_use_manual_ticks(true);
    EXPECT_EQ(net_init(), 0);
    EXPECT_EQ(init_hmsg(), 0);
    port_ = net_.connect();
    net_.receive(port_, packet_type_dioc, {8, 0, 5, 0, port_option_hmsg_window, 0, 16, 0});
    net_.receive(port_, packet_type_dioc, {8, 0, 5, 0, port_option_hmsg_capable, 0, 1, 0});
  }
  ~HostReportsSent() override {
    net_exit();
    hmsg_use_manual_ticks(false);
  }

  struct delivered {
    bytes data;
    bytes address;
  };

  // Sub-code 3 packets: length, 3, number, D, data, address words, tag.
  std::vector<delivered> deliver() {
    hmsg_tick();
    std::vector<delivered> out;
    for (const auto& p : net_.take_sent()) {
      const bytes& b = p.bytes;
      const std::size_t d = static_cast<std::size_t>(b[6] | b[7] << 8);
      out.push_back({bytes(b.begin() + 8, b.begin() + 8 + static_cast<long>(d)),
                     bytes(b.begin() + 8 + static_cast<long>(d), b.end() - 8)});
    }
    return out;
  }

  devcore::test::fake_net_driver net_;
  int32_t port_ = 0;
};

TEST_F(HostReportsSent, EveryReportCarriesTheTypeWordAsItsSource) {
  netnode_server server;
  server.number = 1;
  server.port = 40001;
  netnode_device device;
  device.id = 9;
  device.serial = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(send_server_state(server, 0), 0);
  ASSERT_EQ(send_serial_change(device), 0);
  set_report_type_word(33);
  ASSERT_EQ(send_udata_completion(9, 0x0102, 133), 0);
  const auto sent = deliver();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].data, (bytes{0x18, 0, 1, 0x41, 0x9C, 0xFF}));
  EXPECT_EQ(sent[0].address, (bytes{2, 0, 21, 0, 0, 0}));
  EXPECT_EQ(sent[1].data,
            (bytes{0x12, 9, 0, 0, 0, 0xFF, 1, 21, 1, 0, 0, 0, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(sent[1].address, (bytes{2, 0, 21, 0, 0, 0}));
  EXPECT_EQ(sent[2].data, (bytes{0x14, 9, 0, 0, 0, 0xFF, 2, 1, 133, 0}));
  EXPECT_EQ(sent[2].address, (bytes{2, 0, 33, 0, 0, 0}));
}

TEST_F(HostReportsSent, SessionReportsFollowOptionNs) {
  netnode_device device;
  device.id = 4;
  ASSERT_EQ(send_session_on(device), 0);
  ASSERT_EQ(send_session_off(device), 0);
  state().settings.no_session_reports = true;
  ASSERT_EQ(send_session_on(device), 0);
  const auto sent = deliver();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].data, (bytes{0x12, 4, 0, 0, 0, 0xFF, 1, 0x11, 1, 0, 0, 0, 0xFF, 0xAA, 1}));
  EXPECT_EQ(sent[1].data.back(), 0);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
