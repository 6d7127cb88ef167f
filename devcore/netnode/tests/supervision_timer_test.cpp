#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devcore/core/rt_clock.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/requests.h"
#include "devcore/netnode/supervision_timer.h"
#include "devcore/netnode/tests/device_codec.h"
#include "devcore/netnode/tests/netnode_test_support.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode {
namespace {

using test::bytes;

class Supervision : public test::netnode_host_test {
 protected:
  Supervision() { supervision_expiry(); }

  // Expiries every 500 ms for the time, or until the condition holds; the
  // milliseconds that passed.
  int64_t run_for(int64_t ms, const std::function<bool()>& until = nullptr) {
    for (int64_t t = 0; t < ms; t += 500) {
      advance_ms(500);
      supervision_expiry();
      if (until && until()) return t + 500;
    }
    return ms;
  }

  void udata(netnode_device& d, uint16_t type, const bytes& data) {
    req_ptr r = create_req(4 + data.size());
    r->mode = req_udata;
    r->device_id = static_cast<uint32_t>(d.id);
    store_le16(r->data.data(), type);
    store_le16(r->data.data() + 2, static_cast<uint16_t>(data.size()));
    if (!data.empty()) std::memcpy(r->data.data() + 4, data.data(), data.size());
    append_udata(d, std::move(r));
  }

  // The udata records of the datagrams, as the device reads them.
  std::vector<bytes> udata_records(const netnode_device& d) {
    std::vector<bytes> out;
    for (const bytes& p : take_datagrams()) {
      const auto opened = test::open_server_packet(p, d.session_key_block);
      EXPECT_TRUE(opened);
      if (!opened) continue;
      EXPECT_EQ(opened->head.type, 0x49);
      out.emplace_back(opened->payload.begin() + 8, opened->payload.end());
    }
    return out;
  }

  std::vector<bytes> reports_of(uint8_t head) {
    std::vector<bytes> out;
    for (const bytes& r : take_host().reports)
      if (!r.empty() && r[0] == head) out.push_back(r);
    return out;
  }

  netnode_server& add_server(uint32_t dead_time) {
    server_list& list = state().servers;
    list.slots[static_cast<std::size_t>(list.count)] = std::make_unique<netnode_server>();
    netnode_server& s = *list.at(list.count);
    s.number = static_cast<uint32_t>(list.count++);
    s.dead_time = dead_time;
    s.last_activity = wall_now().seconds;
    s.last_rx = now_ms();
    return s;
  }
};

TEST_F(Supervision, WithoutGraceTheUplinkDropsAtOnce) {
  EXPECT_TRUE(effective_uplink());
  EXPECT_EQ(lines_with("uplink up #1").size(), 1u);
  host_link(false);
  supervision_expiry();
  EXPECT_FALSE(effective_uplink());
  EXPECT_EQ(lines_with("uplink down").size(), 1u);
  EXPECT_TRUE(lines_with("linkoff start").empty());
}

TEST_F(Supervision, TheLinkoffGraceKeepsTheUplinkTwoMinutes) {
  state().settings.offtimeout = 120;
  host_link(false);
  supervision_expiry();
  EXPECT_TRUE(effective_uplink());
  EXPECT_TRUE(linkoff_active());
  EXPECT_EQ(lines_with("linkoff start 2").size(), 1u);
  EXPECT_EQ(run_for(130000, [] { return !effective_uplink(); }), 120000);
  EXPECT_FALSE(linkoff_active());
  EXPECT_EQ(lines_with("linkoff end").size(), 1u);

  host_link(true);
  supervision_expiry();
  host_link(false);
  supervision_expiry();
  run_for(60000);
  host_link(true);
  supervision_expiry();
  EXPECT_TRUE(effective_uplink());
  EXPECT_FALSE(linkoff_active());
  EXPECT_EQ(lines_with("linkoff break").size(), 1u);
  EXPECT_EQ(lines_with("uplink up #3").size(), 1u);
}

TEST_F(Supervision, SessionTimeWhileTheHostLinkIsDownDoesNotCount) {
  netnode_device& d = session_device(20);
  d.period = 100;
  run_for(30000);
  host_link(false);
  run_for(170000);
  EXPECT_EQ(d.in_session, 1u);
  host_link(true);
  EXPECT_EQ(run_for(200000, [&d] { return d.in_session == 0; }), 100500);
  EXPECT_EQ(lines_with("dev <20> session time out.").size(), 1u);
}

TEST_F(Supervision, ALostRegistrationEndsTheSessionAfterTenSeconds) {
  netnode_device& d = session_device(21);
  d.lost = 1;
  d.lost_at = now_ms();
  EXPECT_EQ(run_for(20000, [&d] { return d.in_session == 0; }), 10000);
  EXPECT_EQ(d.lost, 0);
}

TEST_F(Supervision, AServerReportsDownOnceAfterItsDeadTimeAndUpAfterTraffic) {
  state().adapters.count = 1;  // an adapter that is down keeps the server closed
  netnode_server& s = add_server(300);
  s.adapter = 0;
  take_host();
  run_for(299000);
  EXPECT_TRUE(reports_of(0x18).empty());
  run_for(1000);
  EXPECT_EQ(reports_of(0x18), (std::vector<bytes>{{0x18, 0, 0, 0, 0, 0xFF}}));
  run_for(60000);
  EXPECT_TRUE(reports_of(0x18).empty());
  s.report_pending = 1;
  s.last_activity = wall_now().seconds;
  run_for(500);
  EXPECT_EQ(reports_of(0x18), (std::vector<bytes>{{0x18, 1, 0, 0, 0, 0xFF}}));
  EXPECT_EQ(s.state, 1);
}

TEST_F(Supervision, AnIdleSocketClosesAndReopensWithin30Seconds) {
  netnode_server& s = add_server(0);
  ASSERT_EQ(open_server_socket(s, false), 0);
  EXPECT_EQ(run_for(130000, [&s] { return s.socket < 0; }), 120000);
  EXPECT_EQ(lines_with("server 0 closed socket").size(), 1u);
  EXPECT_LE(run_for(31000, [&s] { return s.socket >= 0; }), 30000);
  EXPECT_EQ(lines_with("trying to open server 0 (port 0)").size(), 1u);
  close_server_socket(s);
}

TEST_F(Supervision, TheAvailabilityTimerReportsDevicesOutOfSession) {
  session_device(22).period = 1000;
  netnode_device& quiet = session_device(23);
  quiet.in_session = 0;
  arm_availability_timer();
  take_host();
  run_for(299000);
  EXPECT_TRUE(lines_with("availability timer alarmed").empty());
  run_for(1500);
  const auto off = reports_of(0x12);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(le32_at(&off[0][1]), 23u);
  EXPECT_EQ(lines_with("netnode: devices reported as unavailable: 1.").size(), 1u);
}

TEST_F(Supervision, UdataWithoutAcknowledgementCompletesAfterItsOneTransmission) {
  netnode_device& d = session_device(24);
  d.udata_tx_number = 255;
  d.udata_rx_number = 0x33;
  udata(d, 0x0105, {7, 8, 9});
  take_host();
  run_for(500);
  const auto records = udata_records(d);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (bytes{3, 0, 2, 0x33, 0x05, 0x01, 3, 0, 7, 8, 9}));
  EXPECT_EQ(reports_of(0x14), (std::vector<bytes>{{0x14, 24, 0, 0, 0, 0xFF, 0x05, 0x01, 0, 0}}));
  run_for(30000);
  EXPECT_TRUE(take_datagrams().empty());
  EXPECT_EQ(udata_queue_size(d), 0u);
}

TEST_F(Supervision, UnacknowledgedUdataIsSentSixMoreTimesThenCompletes143) {
  netnode_device& d = session_device(25);
  udata(d, 0x0007, {1});
  take_host();
  std::vector<int64_t> sends;
  int64_t elapsed = 0;
  while (elapsed < 100000 && reports_of(0x14).empty()) {
    elapsed += run_for(500);
    for (std::size_t i = udata_records(d).size(); i > 0; --i) sends.push_back(elapsed);
  }
  EXPECT_EQ(sends, (std::vector<int64_t>{500, 10500, 20500, 30500, 40500, 50500, 60500}));
  EXPECT_EQ(elapsed, 70500);
  EXPECT_EQ(lines_with("udata no more retry").size(), 1u);
  EXPECT_EQ(d.udata_flags, 0);
}

TEST_F(Supervision, AnAcknowledgedUdataCompletesWithZero) {
  netnode_device& d = session_device(26);
  udata(d, 0x0007, {1});
  udata(d, 0x0008, {2});
  take_host();
  run_for(500);
  EXPECT_EQ(udata_records(d).size(), 1u);
  EXPECT_EQ(acknowledge_udata(d), 0);
  EXPECT_EQ(reports_of(0x14), (std::vector<bytes>{{0x14, 26, 0, 0, 0, 0xFF, 7, 0, 0, 0}}));
  run_for(500);
  const auto next = udata_records(d);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0][2], 2);  // the second number of the session
  EXPECT_EQ(acknowledge_udata(d), 0);
  EXPECT_EQ(acknowledge_udata(d), -1);
  EXPECT_EQ(lines_with("dev 26 udata ack no req").size(), 1u);
}

TEST_F(Supervision, ReleasingADeviceCompletesItsUdataWith133) {
  netnode_device& d = session_device(27);
  udata(d, 0x0011, {1});
  udata(d, 0x0012, {2});
  take_host();
  table().remove_at(table().find_index(27));
  table().release(&d);
  EXPECT_EQ(reports_of(0x14), (std::vector<bytes>{{0x14, 27, 0, 0, 0, 0xFF, 0x11, 0, 133, 0},
                                                  {0x14, 27, 0, 0, 0, 0xFF, 0x12, 0, 133, 0}}));
  EXPECT_EQ(req_count(), 0u);
}

TEST_F(Supervision, ABusyTableStopsTheExpiry) {
  table().busy().fetch_add(1);
  host_link(false);
  run_for(1000);
  EXPECT_TRUE(lines_with("uplink down").empty());
  table().busy().fetch_sub(1);
  run_for(500);
  EXPECT_EQ(lines_with("uplink down").size(), 1u);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
