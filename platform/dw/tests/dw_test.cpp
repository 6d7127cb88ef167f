// dw.so against a real connection server (devhost with netnode on 127.0.0.1), and its
// reading of replies that no correct server sends.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devcore/bip/le_bytes.h"
#include "platform/dw/dw.h"
#include "platform/ravix/tests/devhost_fixture.h"
#include "platform/ravix/tests/netnode_runtime.h"
#include "platform/dw/xapi_frames.h"
#include "platform/ravix/ravix.h"

namespace qardoa::dw {
namespace {

using devcore::get_le32;
using devcore::put_le32;

netnode_key_t Key(uint8_t first) {
  netnode_key_t k{};
  for (int i = 0; i < 16; ++i) k.bytes[i] = static_cast<uint8_t>(first + i);
  return k;
}

netnode_mac_t Mac(uint8_t last) { return netnode_mac_t{{0x00, 0x1A, 0x2B, 0x3C, 0x4D, last}}; }

struct ListBatch {
  int32_t result = -1;
  uint32_t count = 0;
  std::vector<uint32_t> ids;
  std::vector<std::string> macs;
};

ListBatch List(uint64_t handle, uint32_t filter, uint32_t greatest, uint32_t start) {
  uint8_t request[NETNODE_LIST_REQUEST_SIZE];
  put_le32(request, 16);
  put_le32(request + 4, filter);
  put_le32(request + 8, greatest);
  put_le32(request + 12, start);
  uint8_t reply[NETNODE_LIST_REPLY_SIZE];
  std::memset(reply, 0xEE, sizeof reply);
  ListBatch b;
  b.result = netnode_device_list(handle, request, sizeof request, reply, sizeof reply);
  if (b.result != 0 && b.result != 1) return b;
  b.count = get_le32(reply + 8);
  for (uint32_t i = 0; i < b.count && i < NETNODE_LIST_MAX_ITEMS; ++i) {
    netnode_list_item_t item;
    std::memcpy(&item, reply + 12 + NETNODE_LIST_ITEM_SIZE * i, sizeof item);
    b.ids.push_back(item.id);
    char hex[13];
    for (int j = 0; j < 6; ++j) std::snprintf(hex + 2 * j, 3, "%02X", item.macaddr[j]);
    b.macs.emplace_back(hex);
  }
  return b;
}

static_assert(sizeof(netnode_list_item_t) == NETNODE_LIST_ITEM_SIZE);
static_assert(offsetof(netnode_list_item_t, macaddr) == 12 && offsetof(netnode_list_item_t, comment) == 18 &&
              offsetof(netnode_list_item_t, hw_name) == 68 && offsetof(netnode_list_item_t, program_id) == 88);

class DeviceTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.start()) << runtime_.log();
    port_ = std::make_unique<ravix::test::runtime_port>(runtime_.address());
    ASSERT_TRUE(port_->wait_up()) << runtime_.log();
  }
  uint64_t handle() const { return port_->handle(); }

  ravix::test::netnode_runtime runtime_;
  std::unique_ptr<ravix::test::runtime_port> port_;
};

TEST_F(DeviceTable, CreateQueryCountListAndDeleteReachTheServersTable) {
  EXPECT_EQ(netnode_device_create(handle(), 1002, Key(0x10), 600, Mac(0x02)), 1);
  EXPECT_EQ(netnode_device_create(handle(), 1001, Key(0x20), 300, Mac(0x01)), 1);
  EXPECT_EQ(netnode_device_create(handle(), 1001, Key(0x30), 900, Mac(0x11)), 0) << "an update";
  EXPECT_EQ(netnode_device_query(handle(), 1001), 1);
  EXPECT_EQ(netnode_device_query(handle(), 4242), 0);

  int32_t counts[2] = {-5, -5};
  ASSERT_EQ(netnode_device_count(handle(), counts, 2), 0);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 0);

  const ListBatch all = List(handle(), 0, 20, 0);
  EXPECT_EQ(all.result, 1) << "two devices, fewer than the eight asked for";
  EXPECT_EQ(all.ids, (std::vector<uint32_t>{1001, 1002}));
  EXPECT_EQ(all.macs, (std::vector<std::string>{"001A2B3C4D11", "001A2B3C4D02"}));
  const ListBatch one = List(handle(), 0, 1, 0);
  EXPECT_EQ(one.result, 0) << "a full batch: more may follow";
  EXPECT_EQ(one.ids, (std::vector<uint32_t>{1001}));
  const ListBatch after = List(handle(), 0, 1, 1001);
  EXPECT_EQ(after.ids, (std::vector<uint32_t>{1002}));
  const ListBatch past = List(handle(), 0, 1, 1002);
  EXPECT_EQ(past.result, 1);
  EXPECT_EQ(past.count, 0u);
  const ListBatch waiting = List(handle(), 0x0101, 8, 0);
  EXPECT_EQ(waiting.result, 1);
  EXPECT_EQ(waiting.count, 0u) << "no device waits for connection";

  EXPECT_GE(netnode_device_delete(handle(), 1001), 0);
  EXPECT_EQ(netnode_device_query(handle(), 1001), 0);
  EXPECT_EQ(netnode_device_delete(handle(), 1001), -1) << "unknown now";
  ASSERT_EQ(netnode_device_count(handle(), counts, 1), 0);
  EXPECT_EQ(counts[0], 1);
  EXPECT_NE(runtime_.log().find("device_create(1001)"), std::string::npos);
}

TEST_F(DeviceTable, ABadFilterIsARefusal) {
  EXPECT_EQ(List(handle(), 3, 8, 0).result, -1);
}

TEST(DeviceTableWithoutServer, EveryCallFailsWithMinusOne) {
  ravix::test::runtime_port nowhere("127.0.0.1:" + std::to_string(ravix::test::free_port(SOCK_STREAM)));
  ASSERT_NE(nowhere.handle(), 0u);
  int32_t counts[2];
  uint8_t request[16] = {16};
  uint8_t reply[NETNODE_LIST_REPLY_SIZE];
  for (const uint64_t handle : {nowhere.handle(), uint64_t{0}, uint64_t{0x7FFFFFFF}}) {
    EXPECT_EQ(netnode_device_create(handle, 1, Key(0), 60, Mac(0)), -1);
    EXPECT_EQ(netnode_device_delete(handle, 1), -1);
    EXPECT_EQ(netnode_device_query(handle, 1), -1);
    EXPECT_EQ(netnode_device_count(handle, counts, 2), -1);
    EXPECT_EQ(netnode_device_list(handle, request, 16, reply, sizeof reply), -1);
  }
}

TEST(DeviceTableArguments, UnusableBuffersAreRefusedBeforeAnyRequest) {
  int32_t counts[2];
  uint8_t request[16] = {16};
  uint8_t reply[NETNODE_LIST_REPLY_SIZE];
  EXPECT_EQ(netnode_device_count(1, nullptr, 2), -1);
  EXPECT_EQ(netnode_device_count(1, counts, 0), -1);
  EXPECT_EQ(netnode_device_list(1, request, 15, reply, sizeof reply), -1);
  EXPECT_EQ(netnode_device_list(1, request, 16, reply, NETNODE_LIST_REPLY_SIZE - 1), -1);
  EXPECT_EQ(netnode_device_list(1, nullptr, 16, reply, sizeof reply), -1);
}

bytes Reply(uint32_t tag, uint32_t mx, const bytes& data, int32_t claimed = -1) {
  bytes p = EncodeXapiRequest(tag, mx, data);
  if (claimed >= 0) put_le32(p.data() + 8, static_cast<uint32_t>(claimed));
  return p;
}

TEST(XapiReply, OnlyTheAwaitedReplyWithAConsistentLengthIsRead) {
  const bytes data{1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    bytes packet;
    bool read;
  } cases[] = {
      {"the reply", Reply(7, 64, data), true},
      {"another tag", Reply(8, 64, data), false},
      {"another mx", Reply(7, 65, data), false},
      {"a length past the packet", Reply(7, 64, data, 6), false},
      {"a head cut short", bytes(11, 0), false},
  };
  for (const Case& c : cases) {
    const auto got = DecodeXapiReply(c.packet.data(), c.packet.size(), 7, 64);
    EXPECT_EQ(got.has_value(), c.read) << c.what;
    if (got && c.read) {
      EXPECT_EQ(*got, data);
    }
  }
  const bytes refused = Reply(7, 64, {0xFE, 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(IsRefusal(*DecodeXapiReply(refused.data(), refused.size(), 7, 64)));
}

bytes ListData(int16_t status, uint32_t n, uint32_t claimed_length, std::size_t items) {
  bytes d(16 + NETNODE_LIST_ITEM_SIZE * items, 0);
  d[0] = static_cast<uint8_t>(status);
  d[1] = static_cast<uint8_t>(static_cast<uint16_t>(status) >> 8);
  put_le32(d.data() + 4, claimed_length);
  put_le32(d.data() + 12, n);
  for (std::size_t i = 0; i < items; ++i) put_le32(d.data() + 16 + NETNODE_LIST_ITEM_SIZE * i, 100 + i);
  return d;
}

TEST(XapiReply, AListReplyCarriesAtMostEightWholeItems) {
  const auto eight = ListReplyLayout(ListData(0, 8, 12 + 108 * 8, 8));
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->size(), static_cast<std::size_t>(NETNODE_LIST_REPLY_SIZE));
  EXPECT_EQ(get_le32(eight->data() + 8), 8u);
  EXPECT_EQ(get_le32(eight->data() + 12 + 108 * 7), 107u);
  EXPECT_FALSE(ListReplyLayout(ListData(0, 9, 12 + 108 * 9, 9))) << "nine items";
  EXPECT_FALSE(ListReplyLayout(ListData(0, 3, 12 + 108 * 3, 2))) << "items missing";
  EXPECT_FALSE(ListReplyLayout(ListData(0, 2, 12 + 108 * 3, 2))) << "lengths disagree";
  EXPECT_FALSE(ListReplyLayout(ListData(2, 0, 12, 0))) << "bad filter";
  EXPECT_FALSE(ListReplyLayout(ListData(0, 0, 12, 0))) << "status and count disagree";
  EXPECT_TRUE(ListReplyLayout(ListData(1, 0, 12, 0)));
}

}  // namespace
}  // namespace qardoa::dw
