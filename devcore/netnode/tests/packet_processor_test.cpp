#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devcore/core/rt_clock.h"
#include "devcore/netnode/application_data.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/requests.h"
#include "devcore/netnode/supervision_timer.h"
#include "devcore/netnode/tests/device_simulator.h"
#include "devcore/netnode/tests/netnode_test_support.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode {
namespace {

using test::bytes;
using test::device_simulator;
using test::server_packet;

class PacketProcessor : public test::netnode_host_test {
 protected:
  PacketProcessor() {
    server_list& list = state().servers;
    list.slots[0] = std::make_unique<netnode_server>();
    list.count = 1;
    server_ = list.at(0);
    for (std::size_t i = 0; i < state().server_id.size(); ++i)
      state().server_id[i] = static_cast<uint8_t>(0xE0 + i);
    supervision_expiry();  // the uplink as the host link shows it
  }

  device_simulator device(uint32_t id) {
    EXPECT_EQ(table().add_or_update(id, test::key_of(static_cast<uint8_t>(id)), 0, nullptr),
              device_added);
    return device_simulator(id, test::key_of(static_cast<uint8_t>(id)), server_);
  }

  // A device that registered and opened a session.
  device_simulator in_session(uint32_t id) {
    device_simulator d = device(id);
    EXPECT_EQ(d.register_with().size(), 1u);
    EXPECT_EQ(d.open_session().size(), 1u);
    take_host();
    return d;
  }

  static uint16_t type_of(const std::vector<server_packet>& answers) {
    return answers.size() == 1 ? answers[0].head.type : 0xFFFF;
  }

  std::vector<bytes> reports_of(uint8_t head) {
    std::vector<bytes> out;
    for (const bytes& r : take_host().reports)
      if (!r.empty() && r[0] == head) out.push_back(r);
    return out;
  }

  netnode_server* server_ = nullptr;
};

TEST_F(PacketProcessor, RegistrationAnswersTheServerRandomAndIdentity) {
  device_simulator sim = device(100);
  const auto answers = sim.register_with();
  ASSERT_EQ(type_of(answers), 0x33);
  EXPECT_EQ(bytes(answers[0].payload.begin() + 16, answers[0].payload.end()),
            bytes(state().server_id.begin(), state().server_id.end()));
  const netnode_device& d = *table().find(100);
  EXPECT_EQ(d.registered, 1u);
  EXPECT_EQ(d.session_key, sim.session_key());
  EXPECT_EQ(d.serial_len, 8u);

  // A second RREQ drops the registration first, then registers with fresh randoms.
  const key16 first = d.session_key;
  sim.device_random[0] ^= 0xFF;
  sim.registered = false;
  ASSERT_EQ(type_of(sim.register_with()), 0x33);
  EXPECT_EQ(lines_with("device 100 unexpectedly lost registration").size(), 1u);
  EXPECT_EQ(d.registered, 1u);
  EXPECT_NE(d.session_key, first);
  EXPECT_EQ(d.session_key, sim.session_key());
}

TEST_F(PacketProcessor, AShortRegistrationRequestIsRefused) {
  device_simulator sim = device(101);
  EXPECT_TRUE(sim.send(0x32, bytes(15, 1)).empty());
  EXPECT_EQ(lines_with("netnode: dev 101: rreq too short (15)").size(), 1u);
  EXPECT_EQ(table().find(101)->registered, 0u);
}

TEST_F(PacketProcessor, SessionRequestsFollowTheirFlags) {
  device_simulator sim = device(102);
  EXPECT_EQ(type_of(sim.open_session()), 0x31);  // not registered
  sim.register_with();
  netnode_device& d = *table().find(102);

  EXPECT_EQ(type_of(sim.open_session(0x03)), 0x44);  // continuation without a session
  auto sack = sim.open_session(0x11);
  ASSERT_EQ(type_of(sack), 0x1443);
  EXPECT_EQ(sack[0].payload.size(), 24u);
  EXPECT_EQ(bytes(sack[0].payload.begin() + 12, sack[0].payload.begin() + 16),
            (bytes{0xC1, 0xC2, 0xC3, 0xC4}));
  EXPECT_EQ(d.in_session, 0u);
  EXPECT_EQ(type_of(sim.session(0x45, {0})), 0x41);
  EXPECT_TRUE(sim.session(0x4B, {}).empty());
  EXPECT_EQ(d.in_session, 1u);

  EXPECT_EQ(type_of(sim.open_session(0x10)), 0x0043);
  EXPECT_EQ(d.in_session, 0u + 1u);  // a running session continues its place
  host_link(false);
  device_simulator other = device(103);
  other.register_with();
  EXPECT_EQ(type_of(other.open_session()), 0x44);
}

TEST_F(PacketProcessor, PingAnswersIdentityUplinkFlagsStatusAndChallenge) {
  device_simulator sim = device(104);
  bytes ping(20, 0);
  ping[4] = 0x00;
  ping[6] = 0x01;  // flags 0x10000
  for (int i = 8; i < 16; ++i) ping[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  host_link(false);
  supervision_expiry();
  auto answers = sim.send(0x20, ping);
  ASSERT_EQ(type_of(answers), 0x21);
  bytes p = answers[0].payload;
  ASSERT_EQ(p.size(), 36u);
  EXPECT_EQ(le32_at(&p[4]) & 0xFFFFFF00u, 0x30000u);
  EXPECT_EQ(p[4], 0);  // not registered
  EXPECT_EQ(bytes(p.begin() + 20, p.end()), bytes(state().server_id.begin(), state().server_id.end()));

  host_link(true);
  supervision_expiry();
  sim.register_with();
  p = sim.send(0x20, ping)[0].payload;
  EXPECT_EQ(p[4], 1);
  EXPECT_EQ(le32_at(&p[4]) & 0xFFFFFF00u, 0x10000u);
  bytes input(p.begin(), p.begin() + 8);
  input.insert(input.end(), sim.session_key().begin(), sim.session_key().end());
  input.insert(input.end(), ping.begin() + 8, ping.begin() + 16);
  uint8_t mac[8];
  const key16 k5 = derive_key(test::key_of(104), 5);
  packet_mac(input.data(), input.size(), mac, k5.data());
  EXPECT_EQ(bytes(p.begin() + 8, p.begin() + 16), bytes(mac, mac + 8));
  sim.open_session();
  EXPECT_EQ(sim.send(0x20, ping)[0].payload[4], 2);
}

TEST_F(PacketProcessor, ADeviceKeyedPacketInSessionMarksTheSessionLost) {
  device_simulator sim = in_session(105);
  netnode_device& d = *table().find(105);
  sim.send(0x30, {});
  EXPECT_EQ(d.registered, 0u);
  EXPECT_EQ(d.lost, 1);
  EXPECT_EQ(lines_with("device 105 also lost session").size(), 1u);
  for (int i = 0; i < 20 && d.in_session; ++i) {
    advance_ms(500);
    supervision_expiry();
  }
  EXPECT_EQ(d.in_session, 0u);
}

TEST_F(PacketProcessor, SendNumbersAndSessionIdsAreChecked) {
  device_simulator sim = in_session(106);
  const uint16_t n = sim.send_number;
  EXPECT_EQ(sim.send(0x45, sim.head(n)).size(), 0u);
  EXPECT_EQ(sim.send(0x45, sim.head(n)).size(), 0u);  // an equal number again
  EXPECT_TRUE(lines_with("PKT NUM EXPECTED").empty());
  sim.send(0x45, sim.head(static_cast<uint16_t>(n - 1)));
  char expected[80];
  std::snprintf(expected, sizeof expected, "netnode: PKT NUM EXPECTED %08x RECEIVED %08x", n, n - 1);
  EXPECT_EQ(lines_with(expected).size(), 1u);
  sim.session_id ^= 1;
  sim.session(0x45, {});
  EXPECT_EQ(lines_with("netnode: PKT SID EXPECTED").size(), 1u);
}

TEST_F(PacketProcessor, DelaysAreTracedAndStaleBuffersDropped) {
  device_simulator sim = device(107);
  state().settings.trace_buffers = true;
  state().settings.buffermaxdelay = 0;
  sim.send(0x20, bytes(20, 0), now_ms() - 39000);
  sim.send(0x20, bytes(20, 0), now_ms() - 40000);
  EXPECT_EQ(lines_with("DELAY " + std::string(39, '*')).size(), 1u);
  EXPECT_EQ(lines_with("DELAY " + std::string(38, '*') + ">").size(), 1u);
  state().settings.buffermaxdelay = 40000;
  EXPECT_TRUE(sim.send(0x20, bytes(20, 0), now_ms() - 40000).empty());
  EXPECT_EQ(lines_with(" timeout").size(), 1u);
}

bytes message(uint8_t num, uint8_t type, const bytes& data) {
  bytes t = {1, static_cast<uint8_t>(data.size() + 2), num, type};
  t.insert(t.end(), data.begin(), data.end());
  return t;
}

TEST_F(PacketProcessor, MessagesReachTheHostAndAreAcknowledged) {
  device_simulator sim = in_session(108);
  sim.server_number = 0;
  auto acks = sim.session(0x45, message(254, 0x10, {1}));
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(bytes(acks[0].payload.begin() + 8, acks[0].payload.end()), (bytes{2, 3, 254, 0, 1, 0}));
  bytes both = message(255, 0x10, {2});
  const bytes two = message(2, 0x10, {3});
  both.insert(both.end(), two.begin(), two.end());
  acks = sim.session(0x45, both);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(bytes(acks[0].payload.begin() + 8, acks[0].payload.end()), (bytes{2, 3, 255, 0, 2, 0}));
  const auto reports = reports_of(0x12);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[2], (bytes{0x12, 108, 0, 0, 0, 0xFF, 0x10, 3}));
  sim.session(0x45, message(3, 0xA1, {0xD0, 0x04, 0x21, 0x02, 0xAA}));
  EXPECT_EQ(reports_of(0x12), (std::vector<bytes>{{0x12, 108, 0, 0, 0, 0xFF, 1, 4, 0x21, 0, 2, 0, 0xFF, 0xAA}}));
}

TEST_F(PacketProcessor, TheEleventhIdenticalMessageRaisesTheFloodReportOnce) {
  device_simulator sim = in_session(109);
  uint8_t num = 2;
  for (int i = 0; i < 13; ++i) sim.session(0x45, message(num++, 0x10, {7, 7}));
  const auto reports = reports_of(0x12);
  ASSERT_EQ(reports.size(), 11u);
  EXPECT_EQ(reports[10], (bytes{0x12, 109, 0, 0, 0, 0xFF, 1, 31, 9, 0, 0, 0, 0xFF, 7, 7}));
}

TEST_F(PacketProcessor, DataWithoutHostRoomEndsTheSession) {
  device_simulator sim = in_session(110);
  host_link(false);
  EXPECT_EQ(type_of(sim.session(0x45, message(2, 0x10, {1}))), 0x44);
  EXPECT_EQ(table().find(110)->in_session, 0u);
}

TEST_F(PacketProcessor, CommandAcknowledgementsCompleteWaitingCommands) {
  device_simulator sim = in_session(111);
  for (uint8_t n : {10, 11, 12, 13}) {
    req_ptr r = create_req(1);
    r->mode = req_command;
    r->device_id = 111;
    r->cmd_number = n;
    r->rcb = make_rcb(n);
    r->sent_at = now_ms();
    std::lock_guard guard(request_lock());
    wait_list().append(std::move(r));
  }
  sim.session(0x45, {4, 3, 10, 0, 3});
  sim.session(0x45, {4, 2, 13, 0x83});
  EXPECT_EQ(take_host().answers, (std::vector<std::pair<uint16_t, uint16_t>>{{10, 0}, {11, 0}, {12, 0}, {13, 0}}));
}

TEST_F(PacketProcessor, ASecondDiocMessageWaitsForTheFirstsAcknowledgement) {
  device_simulator sim = in_session(112);
  auto answers = sim.session(0x45, {5, 4, 3, 7, 0x40, 1, 5, 4, 3, 8, 0x40, 2});
  EXPECT_EQ(lines_with("previous msg not yet confirmed by user").size(), 1u);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(bytes(answers[0].payload.begin() + 8, answers[0].payload.end()), (bytes{5, 2, 4, 7, 0}));
}

TEST_F(PacketProcessor, UserDataIsReportedOnceAndAcknowledged) {
  device_simulator sim = in_session(113);
  netnode_device& d = *table().find(113);
  const bytes record = {3, 0, 5, 0, 0x22, 0x11, 2, 0, 0xAB, 0xCD};
  sim.session(0x49, record);
  EXPECT_EQ(reports_of(0x13), (std::vector<bytes>{{0x13, 113, 0, 0, 0, 0xFF, 0x22, 0x11, 2, 0, 0xAB, 0xCD}}));
  EXPECT_EQ(d.udata_flags & 0x08, 0x08);
  sim.session(0x49, record);
  EXPECT_TRUE(reports_of(0x13).empty());
  EXPECT_EQ(lines_with("set udata ack #05").size(), 2u);

  // D = 0 only acknowledges the server's last udata.
  req_ptr r = create_req(4);
  r->mode = req_udata;
  append_udata(d, std::move(r));
  d.udata_flags = 0x40;
  d.udata_tx_number = 9;
  sim.session(0x49, {3, 0, 6, 9, 0, 0, 0, 0});
  EXPECT_EQ(udata_queue_size(d), 0u);
  EXPECT_EQ(d.udata_flags & 0x08, 0);
}

TEST_F(PacketProcessor, ForwardedUserDataGoesToTheFirstPort) {
  device_simulator sim = in_session(114);
  bytes record = {3, 1, 5, 0, 0x06, 0xE1, 10, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0x5A, 0x5B};
  net_.take_sent();
  sim.session(0x49, record);
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, 0xD106);
  EXPECT_EQ(sent[0].bytes, (bytes{114, 0, 0, 0, 2, 0, 0, 0, 0x5A, 0x5B}));
  record[2] = 6;
  record[12] = 0xFF;  // a stated length beyond the record
  sim.session(0x49, record);
  EXPECT_TRUE(net_.take_sent().empty());
  EXPECT_EQ(lines_with("packet invalid (10/").size(), 1u);
}

TEST_F(PacketProcessor, ATagRunningPastTheDataEndsTheWalk) {
  device_simulator sim = in_session(115);
  bytes data = message(2, 0x10, {1});
  data.insert(data.end(), {1, 40, 3, 0x10});
  const auto acks = sim.session(0x45, data);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(bytes(acks[0].payload.begin() + 8, acks[0].payload.end()), (bytes{2, 3, 2, 0, 1, 0}));
}

TEST_F(PacketProcessor, UnknownAndFactoryIdentifiers) {
  device_simulator stranger(0x000777, test::key_of(1), server_);
  EXPECT_TRUE(stranger.send(0x20, bytes(20, 0)).empty());
  EXPECT_EQ(lines_with("device 1911 unknown (127.0.0.1)").size(), 1u);

  const uint32_t factory = 0x80000456u;
  device_simulator probe(factory, test::key_of(1), server_);
  EXPECT_TRUE(probe.send(0x20, bytes(20, 0)).empty());
  EXPECT_EQ(lines_with("no master key").size(), 1u);

  state().set_master_key(test::key_of(0xC0));
  const key16 factory_key = derive_key(test::key_of(0xC0), factory);
  EXPECT_TRUE(probe.send(0x20, bytes(20, 0)).empty());  // wrong keys
  EXPECT_EQ(lines_with("request refused").size(), 1u);
  EXPECT_EQ(table().find(factory), nullptr);

  // A configured device with the hardware address suffix is provisioned.
  const uint8_t hw[6] = {0, 0, 0, 0, 0x04, 0x56};
  ASSERT_EQ(table().add_or_update(200, test::key_of(0x20), 77, hw), device_added);
  device_simulator genuine(factory, factory_key, server_);
  auto answers = genuine.send(0x20, bytes(20, 0));
  ASSERT_EQ(type_of(answers), 0x22);
  bytes expected = {200, 0, 0, 0};
  const key16 personal = test::key_of(0x20);
  expected.insert(expected.end(), personal.begin(), personal.end());
  expected.insert(expected.end(), {77, 0, 0, 0});
  EXPECT_EQ(answers[0].payload, expected);

  // Without one, a candidate record with the factory key answers like any device.
  table().remove_at(table().find_index(200));
  state().settings.max_candidates = 1;
  EXPECT_EQ(type_of(genuine.send(0x20, bytes(20, 0))), 0x21);
  ASSERT_NE(table().find(factory), nullptr);
  EXPECT_EQ(table().find(factory)->candidate, 1);
  device_simulator second(0x80000457u, derive_key(test::key_of(0xC0), 0x80000457u), server_);
  EXPECT_TRUE(second.send(0x20, bytes(20, 0)).empty());
  EXPECT_EQ(lines_with("candidate limit 1 reached").size(), 1u);
}

TEST_F(PacketProcessor, PingInformationFillsTheRecordAndReportsACandidate) {
  state().set_master_key(test::key_of(0xC0));
  const uint32_t factory = 0x80000999u;
  device_simulator sim(factory, derive_key(test::key_of(0xC0), factory), server_);
  bytes ping(20, 0);
  ping[6] = 0x20;  // flags 0x200000: configuration and information
  ping[16] = 7;
  const bytes info = {1, 0, 0, 0, 2, 0, 0, 0, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
  ping.insert(ping.end(), info.begin(), info.end());
  for (const char* text : {"panel", "v2", "x", "GX-200"}) {
    ping.insert(ping.end(), text, text + std::strlen(text));
    ping.push_back(0);
  }
  take_host();
  auto answers = sim.send(0x20, ping);
  ASSERT_EQ(type_of(answers), 0x21);
  EXPECT_EQ(le32_at(&answers[0].payload[4]) & 0x200000u, 0x200000u);  // the version changed
  const netnode_device& d = *table().find(factory);
  EXPECT_EQ(d.conf_version, 7u);
  EXPECT_EQ(d.info2, 2u);
  EXPECT_EQ(d.hwaddr, (std::array<uint8_t, 6>{0xA, 0xB, 0xC, 0xD, 0xE, 0xF}));
  EXPECT_STREQ(d.text1.data(), "panel");
  EXPECT_STREQ(d.text4.data(), "GX-200");
  EXPECT_EQ(d.candidate, 2);
  EXPECT_EQ(reports_of(0x39).size(), 1u);

  // A text without its terminator leaves everything as it was.
  ping.back() = 'Z';
  ping[28] = 0x55;
  sim.send(0x20, ping);
  EXPECT_EQ(d.hwaddr[0], 0xA);
}

TEST_F(PacketProcessor, AFullPoolDropsAFactoryPacket) {
  state().set_master_key(test::key_of(0xC0));
  for (uint32_t id = 1; table().free_blocks() > 0; ++id)
    table().add_or_update(id, test::key_of(1), 0, nullptr);
  const uint32_t factory = 0x80000998u;
  device_simulator sim(factory, derive_key(test::key_of(0xC0), factory), server_);
  EXPECT_TRUE(sim.send(0x20, bytes(20, 0)).empty());
  EXPECT_EQ(lines_with("no free device record").size(), 1u);
}

// Whatever a device sends, authenticated or not, the processor reads nothing
// outside the datagram and every buffer goes back to the pool.
TEST_F(PacketProcessor, ArbitraryPayloadsAreHandledSafely) {
  device_simulator sim = in_session(116);
  uint32_t x = 12345;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return static_cast<uint8_t>(x >> 16);
  };
  const uint16_t types[] = {0x20, 0x30, 0x32, 0x42, 0x45, 0x47, 0x49, 0x4B, 0x1042, 0x0342};
  for (int i = 0; i < 600; ++i) {
    bytes payload(next() % 200);
    for (uint8_t& b : payload) b = next();
    const uint16_t type = types[next() % std::size(types)];
    if ((type & 0xFF) >= 0x45 && payload.size() >= 8) {
      const bytes h = sim.head(sim.send_number);
      std::copy(h.begin(), h.end(), payload.begin());
    }
    sim.send(type, payload);
    bytes raw(next() % 80);
    for (uint8_t& b : raw) b = next();
    sim.send_raw(raw);
    if (i % 50 == 0) {
      sim.registered = false;
      sim.register_with();
      sim.open_session();
    }
    take_host();
  }
  EXPECT_EQ(buffers()->free_count(), buffers()->count());
}

TEST(AppMessages, ParseTable) {
  struct {
    bytes in;
    uint8_t group, code, qualifier, zone;
    bytes data;
  } cases[] = {
      {{0x12, 0x35}, 3, 0x12, 0, 5, {}},
      {{0xD0, 0x04, 0x21, 0x02, 0xAA}, 4, 0x21, 0, 2, {0xAA}},
      {{0xD3, 0x21, 0x02, 0xAA}, 3, 0x21, 0, 2, {0xAA}},
      {{0x12, 0x30}, 1, 0x12, 8, 0, {}},
      {{0x12, 0x05, 0x99}, 1, 0x12, 0, 5, {0x99}},
  };
  for (const auto& c : cases) {
    const app_message m = parse_app_msg(c.in.data(), c.in.size());
    ASSERT_TRUE(m.valid);
    EXPECT_EQ(m.group, c.group);
    EXPECT_EQ(m.code, c.code);
    EXPECT_EQ(m.qualifier, c.qualifier);
    EXPECT_EQ(m.zone, c.zone);
    EXPECT_EQ(bytes(m.data, m.data + m.length), c.data);
  }
  EXPECT_TRUE(parse_app_msg(bytes{0x12, 0xA1}.data(), 2).short_form);
  EXPECT_FALSE(parse_app_msg(bytes{1}.data(), 1).valid);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
