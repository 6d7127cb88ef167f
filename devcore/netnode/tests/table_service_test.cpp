#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/table_service.h"
#include "devcore/netnode/tests/netnode_test_support.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode {
namespace {

using bytes = std::vector<uint8_t>;

// A request in its block as the service gets it: zero past the received bytes.
struct block {
  bytes b = bytes(table_service_block, 0);
  int32_t length = 0;
  int32_t result = 0;

  int16_t status() const { return static_cast<int16_t>(le16_at(b.data())); }
  int32_t word(std::size_t at) const { return static_cast<int32_t>(le32_at(b.data() + at)); }
};

block call(uint16_t service, uint16_t function, std::vector<uint32_t> words, int32_t length = -1) {
  block r;
  store_le16(r.b.data(), service);
  store_le16(r.b.data() + 2, function);
  for (std::size_t i = 0; i < words.size(); ++i) store_le32(r.b.data() + 4 + 4 * i, words[i]);
  r.length = length >= 0 ? length : static_cast<int32_t>(4 + 4 * words.size());
  std::memset(r.b.data() + r.length, 0, r.b.size() - static_cast<std::size_t>(r.length));
  r.result = table_service(r.b.data(), r.length);
  return r;
}

block create(uint32_t id, uint32_t period = 0, bool with_hwaddr = false) {
  block r;
  store_le16(r.b.data(), service_devices);
  store_le32(r.b.data() + 4, id);
  for (int i = 0; i < 16; ++i) r.b[8 + i] = static_cast<uint8_t>(id + i);
  store_le32(r.b.data() + 24, period);
  r.length = 28;
  if (with_hwaddr) {
    for (int i = 0; i < 6; ++i) r.b[28 + i] = static_cast<uint8_t>(0xA0 + i);
    r.length = 34;
  }
  r.result = table_service(r.b.data(), r.length);
  return r;
}

class TableService : public test::netnode_test {
 protected:
  netnode_device& device(uint32_t id) {
    EXPECT_EQ(table().add_or_update(id, test::key_of(1), 0, nullptr), device_added);
    return *table().find(id);
  }
  netnode_device& candidate(uint32_t id) {
    netnode_device& d = device(id);
    d.candidate = 1;
    return d;
  }
};

TEST_F(TableService, CreatingAnIdTwice) {
  candidate(3);
  const block first = create(10, 60, true);
  EXPECT_EQ(first.result, 34);
  EXPECT_EQ(first.status(), 1);
  const netnode_device* d = table().find(10);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->period, 60u);
  EXPECT_EQ(d->key[0], 10);
  EXPECT_EQ(d->hwaddr[5], 0xA5);
  EXPECT_EQ(table().find(3), nullptr) << "candidates go";
  const block second = create(10, 60, true);
  EXPECT_EQ(second.result, 34);
  EXPECT_EQ(second.status(), 0);
  EXPECT_TRUE(log_.contains("device_create(10)\n"));
  EXPECT_TRUE(log_.contains("result 1\n"));
  EXPECT_TRUE(log_.contains("result 0\n"));
  // Without its hardware address the request leaves it at zeros.
  create(10, 60, false);
  EXPECT_EQ(table().find(10)->hwaddr[5], 0);
}

TEST_F(TableService, AFullPoolAddsNothingAndSaysSo) {
  for (uint32_t id = 1; id <= 64; ++id) device(id);
  const block r = create(100);
  EXPECT_EQ(r.status(), -1);
  EXPECT_EQ(table().find(100), nullptr);
}

TEST_F(TableService, DeletingAnUnknownIdChangesNothingButTheCandidates) {
  device(5);
  device(6);
  candidate(7);
  const block r = call(service_devices, df_delete, {8});
  EXPECT_EQ(r.result, 8);
  EXPECT_EQ(r.status(), -1);
  EXPECT_EQ(table().count(), 2);
  EXPECT_NE(table().find(5), nullptr);
  EXPECT_NE(table().find(6), nullptr);

  const block known = call(service_devices, df_delete, {6});
  EXPECT_EQ(known.status(), 1) << "its former index";
  EXPECT_EQ(table().find(6), nullptr);
  EXPECT_EQ(table().free_blocks(), 63);
  EXPECT_TRUE(log_.contains("device_delete(6)\n"));
}

TEST_F(TableService, QueryStates) {
  device(1);
  device(2).registered = 1;
  netnode_device& s = device(3);
  s.registered = 1;
  s.in_session = 1;
  for (const auto& [id, expected] : {std::pair{9u, 0}, {1u, 1}, {2u, 2}, {3u, 3}}) {
    const block r = call(service_devices, df_query, {id});
    EXPECT_EQ(r.result, 8);
    EXPECT_EQ(r.status(), expected) << id;
  }
  EXPECT_TRUE(log_.contains("query_device(2)\n"));
  EXPECT_TRUE(log_.contains("device 2 state 2\n"));
}

TEST_F(TableService, Count) {
  device(1);
  candidate(2).in_session = 1;
  candidate(3);
  const block r = call(service_devices, df_count, {});
  EXPECT_EQ(r.result, 12);
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.word(4), 3);
  EXPECT_EQ(r.word(8), 1);
}

TEST_F(TableService, NextFindsTheDeviceAfterTheStartId) {
  device(4);
  netnode_device& d = device(9);
  d.info1 = 0x11223344;
  d.info2 = 7;
  d.hwaddr = {1, 2, 3, 4, 5, 6};
  const std::string long_text = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
  std::memcpy(d.text2.data(), long_text.data(), d.text2.size());
  std::memcpy(d.text1.data(), "one", 3);
  std::memcpy(d.text3.data(), "three", 5);

  const block r = call(service_devices, df_next, {12, 0, 4});
  EXPECT_EQ(r.result, 120);
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.word(4), 116);
  EXPECT_EQ(r.word(12), 9);
  const uint8_t* info = r.b.data() + 16;
  EXPECT_EQ(le32_at(info), 0x11223344u);
  EXPECT_EQ(le32_at(info + 4), 7u);
  EXPECT_EQ(bytes(info + 8, info + 14), (bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 14), 50), std::string("one") + std::string(47, '\0'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 64), 20), long_text.substr(0, 20));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 84), 20), std::string("three") + std::string(15, '\0'));
  EXPECT_EQ(r.b[120], 0) << "nothing past the reply";
}

struct next_case {
  const char* what;
  std::vector<uint32_t> words;
  int32_t length;
  int16_t status;
};

TEST_F(TableService, NextWithoutAResult) {
  device(4);
  const next_case cases[] = {
      {"nothing after the start", {12, 0, 4}, 16, 1},
      {"only candidates", {12, 1, 0}, 16, 1},
      {"bad kind", {12, 3, 0}, 16, 2},
      {"bad session selection", {12, 0x0300, 0}, 16, 2},
      {"too short", {12, 0, 0}, 15, -1},
      {"argument below 12", {11, 0, 0}, 16, -1},
  };
  for (const next_case& c : cases) {
    const block r = call(service_devices, df_next, c.words, c.length);
    EXPECT_EQ(r.status(), c.status) << c.what;
    EXPECT_EQ(r.result, c.length) << c.what;
  }
}

TEST_F(TableService, ListGivesAtMostEightFromTheSmallestId) {
  for (uint32_t id = 20; id >= 1; --id) device(id);
  table().find(3)->in_session = 1;
  const block r = call(service_devices, df_list, {16, 0, 20, 0});
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.result, 16 + 108 * 8);
  EXPECT_EQ(r.word(4), 12 + 108 * 8);
  EXPECT_EQ(r.word(12), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.word(16 + 108 * static_cast<std::size_t>(i)), i + 1);

  const block after = call(service_devices, df_list, {16, 0, 2, 18});
  EXPECT_EQ(after.result, 16 + 108 * 2);
  EXPECT_EQ(after.word(16), 19);
  EXPECT_EQ(after.word(16 + 108), 20);

  const block in_session = call(service_devices, df_list, {16, 0x0100, 0, 0});
  EXPECT_EQ(in_session.word(12), 1) << "a greatest count of 0 counts as 1";
  EXPECT_EQ(in_session.word(16), 3);

  const block none = call(service_devices, df_list, {16, 1, 5, 0});
  EXPECT_EQ(none.status(), 1);
  EXPECT_EQ(none.result, 16);
  EXPECT_EQ(none.word(12), 0);
}

TEST_F(TableService, ListRefusals) {
  device(1);
  const block bad = call(service_devices, df_list, {16, 3, 5, 0});
  EXPECT_EQ(bad.status(), 2);
  EXPECT_EQ(bad.result, 16);
  EXPECT_EQ(bad.word(12), 0);
  // The reply of a short request is the request as received, whatever
  // length it claims in bytes 4 to 7.
  const block short_one = call(service_devices, df_list, {900, 0, 5, 0}, 19);
  EXPECT_EQ(short_one.status(), -1);
  EXPECT_EQ(short_one.result, 19);
  const block small_argument = call(service_devices, df_list, {15, 0, 5, 0});
  EXPECT_EQ(small_argument.status(), -1);
  EXPECT_EQ(small_argument.result, 20);
}

TEST_F(TableService, ServerInformation) {
  server_list& servers = state().servers;
  servers.slots[0] = std::make_unique<netnode_server>();
  servers.slots[0]->port = 4000;
  servers.slots[0]->bind = inet_addr("10.1.2.3");
  servers.count = 1;
  const block r = call(service_servers, sf_server_info, {0});
  EXPECT_EQ(r.result, 16);
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(r.word(8), 4000);
  EXPECT_EQ(bytes(r.b.begin() + 12, r.b.begin() + 16), (bytes{10, 1, 2, 3}));

  for (uint32_t index : {1u, 0xFFFFFFFFu}) {
    const block past = call(service_servers, sf_server_info, {index});
    EXPECT_EQ(past.result, 4);
    EXPECT_EQ(past.word(0), -1);
  }
  EXPECT_TRUE(log_.contains("index 1 out of range\n"));
  const block other = call(service_servers, 1, {0});
  EXPECT_EQ(other.result, 4);
  EXPECT_EQ(other.word(0), -1);
}

TEST_F(TableService, UnknownFunctionsAndServices) {
  const block r = call(service_devices, 3, {1});
  EXPECT_EQ(r.result, 4);
  EXPECT_EQ(r.word(0), -1);
  EXPECT_TRUE(log_.contains("xapi_device(): not supported function 03\n"));
  EXPECT_EQ(call(0x403, 0, {1}).result, -1);
  EXPECT_EQ(call(service_devices, df_count, {}, 3).result, -1);
  EXPECT_EQ(table_service(nullptr, 8), -1);
  std::vector<uint8_t> big(table_service_block + 1, 0);
  store_le16(big.data(), service_devices);
  EXPECT_EQ(table_service(big.data(), static_cast<int32_t>(big.size())), -1);
}

TEST_F(TableService, WithoutATableTheServiceStillAnswers) {
  state().table.reset();
  EXPECT_EQ(create(1).status(), -1);
  EXPECT_EQ(call(service_devices, df_query, {1}).status(), 0);
  EXPECT_EQ(call(service_devices, df_delete, {1}).status(), -1);
  EXPECT_EQ(call(service_devices, df_list, {16, 0, 2, 0}).status(), 1);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
