#include "platform/ravix/runtime_packets.h"

#include <gtest/gtest.h>

#include "devcore/bip/le_bytes.h"

namespace qardoa::ravix {
namespace {

using devcore::put_le16;

// A host message packet: number, data, address words, tag; total_fix changes the length
// field after the fact.
bytes host_packet(uint16_t number, const bytes& data, const std::vector<int16_t>& address,
                  int total_fix = 0) {
  const std::size_t a = 2 + 2 * address.size();
  bytes p(8 + data.size() + a + 8);
  put_le16(p.data(), static_cast<uint16_t>(8 + data.size() + a + total_fix));
  put_le16(p.data() + 2, 3);
  put_le16(p.data() + 4, number);
  put_le16(p.data() + 6, static_cast<uint16_t>(data.size()));
  std::copy(data.begin(), data.end(), p.begin() + 8);
  put_le16(p.data() + 8 + data.size(), static_cast<uint16_t>(address.size()));
  for (std::size_t i = 0; i < address.size(); ++i)
    put_le16(p.data() + 10 + data.size() + 2 * i, static_cast<uint16_t>(address[i]));
  for (int i = 0; i < 8; ++i) p[p.size() - 8 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
  return p;
}

TEST(RuntimePackets, DeviceRequestLaysOutIdCommandDataAndAddress) {
  const uint8_t data[] = {9, 8, 7};
  const uint16_t words[] = {99, 0x1234};
  const bytes p = encode_device_request(0x0102, 9, data, 3, words, 2);
  EXPECT_EQ(p, (bytes{19, 0, 1, 0, 2, 1, 9, 0, 3, 0, 9, 8, 7, 2, 0, 99, 0, 0x34, 0x12}));
  EXPECT_EQ(encode_confirm(0xBEEF), (bytes{8, 0, 4, 0, 0xEF, 0xBE, 0, 0}));
  EXPECT_EQ(encode_option(3, 1), (bytes{8, 0, 5, 0, 3, 0, 1, 0}));
}

TEST(RuntimePackets, ResponseStatusIsSignExtendedAndLengthsMustAgree) {
  bytes p = {13, 0, 2, 0, 7, 0, 0xFD, 0xFF, 3, 0, 1, 2, 3};
  const auto r = decode_response(p.data(), p.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->request_id, 7);
  EXPECT_EQ(r->status, -3);
  EXPECT_EQ(r->data, (bytes{1, 2, 3}));
  p[8] = 4;  // says four data bytes, the total says three
  EXPECT_FALSE(decode_response(p.data(), p.size()));
  EXPECT_FALSE(decode_response(p.data(), 9));
}

TEST(RuntimePackets, HostMessageKeepsTheCountOfALongAddressAndItsFirst22Words) {
  std::vector<int16_t> address(25);
  for (int i = 0; i < 25; ++i) address[static_cast<std::size_t>(i)] = static_cast<int16_t>(100 + i);
  const bytes p = host_packet(65535, {5, 6}, address);
  const auto m = decode_host_message(p.data(), p.size());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->number, 65535);
  EXPECT_EQ(m->data, (bytes{5, 6}));
  EXPECT_EQ(m->address_count, 25);
  EXPECT_EQ(m->address[0], 100);
  EXPECT_EQ(m->address[21], 121);
  EXPECT_EQ(m->tag[0], 0xA0);
  EXPECT_EQ(m->tag[7], 0xA7);
}

TEST(RuntimePackets, HostMessagesWhoseLengthsDisagreeAreRefused) {
  struct bad_case {
    const char* what;
    bytes packet;
  };
  bytes negative = host_packet(1, {1}, {7});
  put_le16(negative.data() + 9, 0xFFFF);
  const std::vector<bad_case> cases = {
      {"length field too long", host_packet(1, {1, 2}, {7}, 2)},
      {"length field too short", host_packet(1, {1, 2}, {7}, -2)},
      {"tag cut off", [] { bytes p = host_packet(1, {1}, {7}); p.pop_back(); return p; }()},
      {"negative address count", negative},
      {"header only", bytes{10, 0, 3, 0, 0, 0, 9, 0}},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_host_message(c.packet.data(), c.packet.size())) << c.what;
  const bytes empty_address = host_packet(2, {}, {});
  EXPECT_TRUE(decode_host_message(empty_address.data(), empty_address.size()));
  EXPECT_FALSE(dioc_subcode(empty_address.data(), 3));
}

}  // namespace
}  // namespace qardoa::ravix
