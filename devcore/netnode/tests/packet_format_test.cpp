#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstring>

#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/tests/device_codec.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode {
namespace {

using test::bytes;
using test::device_head;

class PacketFormat : public test::netnode_host_test {
 protected:
  pkt_buf* received(const bytes& datagram) {
    pkt_buf* buf = buffers()->take();
    std::memcpy(buf->data, datagram.data(), datagram.size());
    buf->length = static_cast<uint32_t>(datagram.size());
    buf->peer.sin_family = AF_INET;
    buf->peer.sin_addr.s_addr = inet_addr("127.0.0.1");
    buf->peer.sin_port = htons(40001);
    return buf;
  }

  // Opens as the packet processor does; the buffer goes back unless queued.
  bool opens(const bytes& datagram, const key_block64& keys) {
    pkt_buf* buf = received(datagram);
    bool ok = false;
    if (open_packet_head(*buf) == open_step::go_on) ok = open_packet_body(*buf, keys);
    if (ok) last_payload_.assign(buf->data + 24, buf->data + buf->length - 8);
    buffers()->give_back(buf);
    return ok;
  }

  bytes send(netnode_device& d, uint16_t type, const bytes& payload) {
    pkt_buf* buf = buffers()->take();
    buf->device = &d;
    if (!payload.empty()) std::memcpy(buf->data + 24, payload.data(), payload.size());
    EXPECT_EQ(send_pkt(buf, type, static_cast<uint32_t>(payload.size())), 0);
    auto sent = take_datagrams();
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? bytes{} : sent[0];
  }

  bytes last_payload_;
};

TEST_F(PacketFormat, SendPktOutputOpensInTheDeviceCodec) {
  netnode_device& d = session_device(7);
  const uint64_t counter = d.tx_counter;
  const bytes payload = {1, 2, 3, 4, 5};
  const bytes datagram = send(d, 0x0021, payload);
  ASSERT_EQ(datagram.size(), payload.size() + 32);

  const auto opened = test::open_server_packet(datagram, d.key_block);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->head.id, 7u);
  EXPECT_EQ(opened->head.protocol, proto_protected);
  EXPECT_EQ(opened->head.type, 0x0021);
  EXPECT_EQ(opened->length, 5);
  EXPECT_EQ(opened->head.counter, mix_counter(static_cast<uint32_t>(counter + 1)));
  EXPECT_EQ(opened->payload, payload);
  EXPECT_FALSE(test::open_server_packet(datagram, d.session_key_block));
}

TEST_F(PacketFormat, SessionKeysServeOnlySessionTypesOfRegisteredDevices) {
  netnode_device& d = session_device(8);
  const bytes payload(17, 0x5A);
  EXPECT_TRUE(test::open_server_packet(send(d, 0x0045, payload), d.session_key_block));
  EXPECT_TRUE(test::open_server_packet(send(d, 0x0443, payload), d.session_key_block));
  EXPECT_TRUE(test::open_server_packet(send(d, 0x0033, payload), d.key_block));
  d.registered = 0;
  EXPECT_TRUE(test::open_server_packet(send(d, 0x0045, payload), d.key_block));
  EXPECT_TRUE(test::open_server_packet(send(d, 0x0045, {}), d.key_block));
}

TEST_F(PacketFormat, ASendWithoutDeviceIsRefused) {
  pkt_buf* buf = buffers()->take();
  EXPECT_EQ(send_pkt(buf, 0x21, 0), -1);
  EXPECT_EQ(lines_with("send_pkt(): device not set in buffer").size(), 1u);
  EXPECT_EQ(send_pkt(nullptr, 0x21, 0), -1);
  netnode_device& d = session_device(9);
  buf->device = &d;
  EXPECT_EQ(send_pkt(buf, 0x21, buf->capacity - 31), -1);  // no room for the MAC
  buffers()->give_back(buf);
  EXPECT_TRUE(take_datagrams().empty());
}

TEST_F(PacketFormat, ADevicePacketOpensOnTheServer) {
  netnode_device& d = session_device(11);
  for (std::size_t length : {0u, 5u, 16u, 17u, 100u}) {
    bytes payload(length);
    for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<uint8_t>(i * 7);
    const bytes p = test::device_packet({11, 1, 0x0045, 0x1234, 0x99}, payload, d.session_key_block);
    EXPECT_TRUE(opens(p, d.session_key_block)) << length;
    EXPECT_EQ(last_payload_, payload) << length;
  }
}

TEST_F(PacketFormat, AnyFlippedBitFailsTheCheck) {
  netnode_device& d = session_device(12);
  const bytes p = test::device_packet({12, 1, 0x0045, 7, 9}, bytes(21, 0x33), d.session_key_block);
  ASSERT_TRUE(opens(p, d.session_key_block));
  for (std::size_t at = 0; at < p.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      bytes q = p;
      q[at] ^= static_cast<uint8_t>(1 << bit);
      EXPECT_FALSE(opens(q, d.session_key_block)) << at << "." << bit;
    }
  }
  EXPECT_GT(lines_with("mac invalid (id ").size(), 100u);
}

TEST_F(PacketFormat, OpeningDropsShortAndMisSizedPackets) {
  EXPECT_FALSE(opens(bytes(23, 0), {}));
  EXPECT_EQ(lines_with("packet too small").size(), 1u);
  // 28 bytes that claim a payload of 16.
  const bytes p = test::device_clear_packet({5, 1, 0x45}, bytes(4, 0));
  bytes q = test::unscrambled(p);
  q[16] = 16;
  EXPECT_FALSE(opens(test::unscrambled(q), {}));
  EXPECT_EQ(lines_with("packet size invalid: 001c 0010").size(), 1u);
  EXPECT_TRUE(take_datagrams().empty());
}

TEST_F(PacketFormat, TheLookupIdentifierIgnoresBits24To30) {
  EXPECT_EQ(lookup_identifier(0x05000123u), 291u);
  EXPECT_EQ(lookup_identifier(0x85000123u), 0x80000123u);
  EXPECT_EQ(lookup_identifier(0x7F000123u), 291u);
}

TEST_F(PacketFormat, AnEchoProbeOfTypeZeroComesBackWithANewSeed) {
  const bytes payload = {9, 8, 7, 6, 5, 4};
  const bytes probe = test::device_clear_packet({0xABCDEF, proto_echo, 0, 0x4242, 0x01020304}, payload);
  pkt_buf* buf = received(probe);
  ASSERT_EQ(open_packet_head(*buf), open_step::echoed);
  EXPECT_EQ(lines_with("[DW ECHO 127.0.0.1:40001]").size(), 1u);
  const auto sent = take_datagrams();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), probe.size());
  EXPECT_NE(bytes(sent[0].begin(), sent[0].begin() + 8), bytes(probe.begin(), probe.begin() + 8));
  const bytes back = test::unscrambled(sent[0]);
  const bytes sent_plain = test::unscrambled(probe);
  EXPECT_EQ(bytes(back.begin() + 8, back.begin() + 18), bytes(sent_plain.begin() + 8, sent_plain.begin() + 18));
  EXPECT_NE(bytes(back.begin() + 18, back.begin() + 20), bytes(sent_plain.begin() + 18, sent_plain.begin() + 20));
  EXPECT_EQ(bytes(back.begin() + 20, back.end()), bytes(sent_plain.begin() + 20, sent_plain.end()));

  pkt_buf* other = received(test::device_clear_packet({1, proto_echo, 0x0020}, payload));
  EXPECT_EQ(open_packet_head(*other), open_step::drop);
  buffers()->give_back(other);
  EXPECT_EQ(lines_with("[DW ECHO 127.0.0.1:40001]").size(), 2u);
  EXPECT_TRUE(take_datagrams().empty());
}

TEST_F(PacketFormat, DumpsFollowTheDebugBits) {
  netnode_device& d = session_device(13);
  state().settings.debug = debug_udp_dumps | debug_packet_dumps;
  const bytes p = send(d, 0x0021, {1, 2, 3});
  EXPECT_TRUE(opens(test::device_packet({13, 1, 0x0021}, {4, 5}, d.key_block), d.key_block));
  EXPECT_EQ(lines_with("tx pkt (").size(), 1u);
  EXPECT_EQ(lines_with("tx udp (").size(), 1u);
  EXPECT_EQ(lines_with("rx pkt (").size(), 1u);
  EXPECT_EQ(lines_with("rx dec (").size(), 1u);
  state().settings.debug = 0;
  send(d, 0x0021, {1});
  EXPECT_EQ(lines_with("tx pkt (").size(), 1u);
}

TEST_F(PacketFormat, FactoryKeysNeedTheMasterKey) {
  key16 key{};
  key_block64 block{};
  EXPECT_FALSE(factory_keys(0x80000123u, key, block));
  EXPECT_EQ(lines_with("netnode: no master key, factory id 80000123 refused").size(), 1u);
  const key16 master = test::key_of(0xC0);
  state().set_master_key(master);
  ASSERT_TRUE(factory_keys(0x80000123u, key, block));
  EXPECT_EQ(key, derive_key(master, 0x80000123u));
  key_block64 expected{};
  derive_key_block(key, expected);
  EXPECT_EQ(block, expected);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
