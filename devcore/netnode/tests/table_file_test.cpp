#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devcore/core/conf_text.h"
#include "devcore/core/host_symbols.h"
#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/netnode_lifecycle.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/table_file.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode {
namespace {

using bytes = std::vector<uint8_t>;

struct table_record {
  uint32_t id_field = 0;
  key16 key{};
  uint32_t period = 0;
  std::array<uint8_t, 6> hwaddr{};
};

void put32(bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A table file as a producer writes it: header, records, then the register
// over everything before it. covered_cut shortens the covered length.
bytes table_bytes(const std::vector<table_record>& records, uint32_t record_size = 30,
                  std::size_t base = 0, uint32_t covered_cut = 0) {
  bytes t(table_header_size + records.size() * record_size);
  std::memcpy(t.data(), table_signature, 3);
  t[3] = 1;
  put32(t, table_field::records, static_cast<uint32_t>(records.size()));
  put32(t, table_field::record_size, record_size);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t at = table_header_size + i * record_size;
    put32(t, at, records[i].id_field);
    std::memcpy(&t[at + 4], records[i].key.data(), 16);
    put32(t, at + 20, records[i].period);
    if (record_size >= 30) std::memcpy(&t[at + 24], records[i].hwaddr.data(), 6);
  }
  put32(t, table_field::covered, static_cast<uint32_t>(t.size() + 4 - covered_cut));
  const uint32_t crc = crc_register(t.data(), t.size());
  t.resize(t.size() + 4);
  put32(t, t.size() - 4, crc);
  bytes file(base, 0x5A);
  file.insert(file.end(), t.begin(), t.end());
  return file;
}

class TableFile : public test::netnode_test {
 protected:
  TableFile() : netnode_test(16) {
    std::snprintf(conf_path, sizeof conf_path, "%s", dir_.path().c_str());
    state().settings.time = 77;
  }

  int load(const bytes& content) {
    devcore::test::write_file(path_, std::string(content.begin(), content.end()));
    return load_table_file(path_);
  }
  std::vector<uint64_t> ids() {
    std::vector<uint64_t> out;
    table().for_each([&](netnode_device& d) { out.push_back(d.id); });
    return out;
  }

  devcore::test::temp_dir dir_;
  std::string path_ = dir_ / "netnode.tab";
};

TEST_F(TableFile, FilesThatFailACheckLeaveTheTableAsItWas) {
  const table_record r{5, test::key_of(1)};
  bytes no_signature(2000, 0);
  bytes twenty_four = table_bytes({r});
  twenty_four.resize(24);
  bytes far_signature(5000, 0);
  std::memcpy(&far_signature[100], table_signature, 3);
  bytes beyond_file = table_bytes({r});
  put32(beyond_file, table_field::covered, static_cast<uint32_t>(beyond_file.size() + 1));

  struct bad_case {
    const char* name;
    bytes content;
    std::string line;
  };
  const std::vector<bad_case> cases = {
      {"24 bytes", twenty_four, "netnode: invalid signature\n"},
      {"2,000 bytes", no_signature, "netnode: invalid signature\n"},
      {"5,000 bytes", far_signature, "signature not found\n"},
      {"check one byte short", table_bytes({r}, 30, 0, 1), "netnode: invalid crc "},
      {"beyond the file", beyond_file, "netnode: invalid size 3b + 0 = 3b > 3a\n"},
  };
  ASSERT_EQ(table().add_or_update(9, test::key_of(3), 0, nullptr), device_added);
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = log_.count(c.line);
    EXPECT_EQ(load(c.content), -1);
    EXPECT_EQ(log_.count(c.line), before + 1) << log_.text();
    EXPECT_EQ(ids(), std::vector<uint64_t>{9});
  }
}

TEST_F(TableFile, HeaderFieldsAreCheckedAfterTheCheckValue) {
  const table_record r{5, test::key_of(1)};
  struct field_case {
    std::size_t field;
    uint32_t value;
    std::string line;
  };
  const std::vector<field_case> cases = {
      {table_field::records, 0, "netnode tab: invalid num_rec (0)\n"},
      {table_field::records, 100000, "netnode tab: invalid num_rec (100000)\n"},
      {table_field::record_size, 23, "netnode tab: invalid rec_num (23)\n"},
      // Records that run past the checked bytes describe no device.
      {table_field::records, 2, "netnode tab: records beyond the covered length (2 x 30 > 58)\n"},
  };
  for (const field_case& c : cases) {
    bytes t(table_header_size + 30, 0);
    std::memcpy(t.data(), table_signature, 3);
    put32(t, table_field::records, 1);
    put32(t, table_field::record_size, 30);
    put32(t, table_field::rec_id + table_header_size, r.id_field);
    put32(t, c.field, c.value);
    put32(t, table_field::covered, static_cast<uint32_t>(t.size() + 4));
    const uint32_t crc = crc_register(t.data(), t.size());
    t.resize(t.size() + 4);
    put32(t, t.size() - 4, crc);
    EXPECT_EQ(load(t), -1);
    EXPECT_TRUE(log_.contains(c.line)) << c.line << log_.text();
  }
  EXPECT_EQ(table().count(), 0);
}

TEST_F(TableFile, APreambleMovesTheTableTo2048) {
  table_record r{0x000102, test::key_of(7), 30, {1, 2, 3, 4, 5, 6}};
  EXPECT_EQ(load(table_bytes({r}, 30, table_preamble)), 0);
  EXPECT_TRUE(log_.contains("signature found at 0x00000800\n"));
  EXPECT_TRUE(log_.contains("netnode tab: QRD 01 0000003a 00000001 0000001e\n")) << log_.text();
  const netnode_device* d = table().find(0x102);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->key, test::key_of(7));
  EXPECT_EQ(d->period, 30u);
  EXPECT_EQ(d->hwaddr, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
}

TEST_F(TableFile, RecordsOf24BytesCarryNoHardwareAddress) {
  const table_record r{11, test::key_of(2), 0, {9, 9, 9, 9, 9, 9}};
  EXPECT_EQ(load(table_bytes({r, table_record{12, test::key_of(3)}}, 24)), 0);
  EXPECT_TRUE(log_.contains("signature found at 0x00000000\n"));
  ASSERT_NE(table().find(11), nullptr);
  EXPECT_EQ(table().find(11)->hwaddr, (std::array<uint8_t, 6>{}));
  EXPECT_EQ(table().find(11)->period, 77u);
}

TEST_F(TableFile, TheSameFileTwiceKeepsEveryDevice) {
  const bytes t = table_bytes({{3, test::key_of(1)}, {1, test::key_of(2)}, {2, test::key_of(3), 50}});
  EXPECT_EQ(load(t), 0);
  EXPECT_TRUE(log_.contains("updating: total 3 added 3 modified 0 kept 0.\n")) << log_.text();
  netnode_device* first = table().find(1);
  first->in_session = 1;
  EXPECT_EQ(load(t), 0);
  EXPECT_TRUE(log_.contains("updating device table(3):\n"));
  EXPECT_TRUE(log_.contains("updating: removed 0 devices.\n"));
  EXPECT_TRUE(log_.contains("updating: total 3 added 0 modified 0 kept 3.\n"));
  EXPECT_EQ(log_.count("updating complete.\n"), 2);
  EXPECT_EQ(ids(), (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(table().find(1), first);
  EXPECT_EQ(first->in_session, 1u);
  EXPECT_EQ(table().busy(), 0);
  EXPECT_FALSE(state().table_updating);
}

TEST_F(TableFile, AnUpdateRemovesAddsAndModifies) {
  ASSERT_EQ(load(table_bytes({{1, test::key_of(1)}, {2, test::key_of(2)}, {3, test::key_of(3)}})), 0);
  ASSERT_EQ(load(table_bytes({{2, test::key_of(2), 60}, {3, test::key_of(3)}, {4, test::key_of(4)}})), 0);
  EXPECT_TRUE(log_.contains("updating: removed 1 devices.\n"));
  EXPECT_TRUE(log_.contains("updating: total 3 added 1 modified 1 kept 1.\n")) << log_.text();
  EXPECT_EQ(ids(), (std::vector<uint64_t>{2, 3, 4}));
  EXPECT_EQ(table().find(2)->period, 60u);
}

TEST_F(TableFile, HighIdBitsNeitherRemoveNorReAddTheDevice) {
  const bytes t = table_bytes({{0x7F000021, test::key_of(1)}});
  ASSERT_EQ(load(t), 0);
  netnode_device* d = table().find(0x21);
  ASSERT_NE(d, nullptr);
  d->in_session = 1;
  ASSERT_EQ(load(t), 0);
  EXPECT_TRUE(log_.contains("updating: total 1 added 0 modified 0 kept 1.\n")) << log_.text();
  EXPECT_EQ(table().find(0x21), d);
  EXPECT_EQ(d->in_session, 1u);
}

TEST_F(TableFile, AnEmptyKeyTakesTheInstallationsDeviceKey) {
  const bytes t = table_bytes({{1, key16{}}, {2, test::key_of(2)}});
  ASSERT_EQ(load(t), 0);
  EXPECT_TRUE(log_.contains("updating: device 1 skipped: no 'devicekey' for its empty key\n"));
  EXPECT_EQ(ids(), std::vector<uint64_t>{2});

  test::write_key_file(dir_.path(), "devicekey = 101112131415161718191a1b1c1d1e1f\n");
  ASSERT_EQ(load(t), 0);
  ASSERT_NE(table().find(1), nullptr);
  EXPECT_EQ(table().find(1)->key, test::key_of(0x10));
}

TEST_F(TableFile, RawReadsAndWritesForTheHost) {
  const std::string missing = dir_ / "absent.tab";
  uint8_t buf[8];
  EXPECT_EQ(read_table_bytes(missing, 0, sizeof buf, buf), -1);
  EXPECT_TRUE(log_.contains("could not open tab file '" + missing + "'\n"));

  const uint8_t data[] = {1, 2, 3, 4};
  ASSERT_EQ(write_table_bytes(path_, 2, sizeof data, data), 0);
  EXPECT_EQ(devcore::test::file_mode(path_), 0600u);
  ASSERT_EQ(read_table_bytes(path_, 0, sizeof buf, buf), 0);
  EXPECT_EQ(bytes(buf, buf + 8), (bytes{0, 0, 1, 2, 3, 4, 0, 0}));  // past the end: zeros
  ASSERT_EQ(write_table_bytes(path_, 3, 0, nullptr), 0);
  EXPECT_EQ(devcore::test::read_file(path_).size(), 3u);
  ASSERT_EQ(write_table_bytes(path_, 0, 1, data), 0);
  EXPECT_EQ(devcore::test::read_file(path_), std::string("\1\0\1", 3));  // not truncated
  EXPECT_EQ(write_table_bytes(dir_ / "no/such/folder", 0, 1, data), -1);
}

// The start-up applies the file and carries on without it when it fails.
class TableFileStart : public test::netnode_test {
 protected:
  TableFileStart() {
    std::snprintf(data_path, sizeof data_path, "%s", dir_.path().c_str());
    std::snprintf(conf_path, sizeof conf_path, "%s", dir_.path().c_str());
    conf_install_text("[netnode]\nserver " + std::to_string(test::free_port(SOCK_DGRAM)) +
                      " bind 127.0.0.1\n");
    init_buffers(0, 0);
  }
  ~TableFileStart() override {
    netnode_driver_exit();
    destroy_buffers();
  }
  devcore::test::temp_dir dir_;
};

TEST_F(TableFileStart, TheStartLoadsTheFileAndABadOneLeavesTheTable) {
  const bytes t = table_bytes({{8, test::key_of(1)}});
  devcore::test::write_file(dir_ / "netnode.tab", std::string(t.begin(), t.end()));
  ASSERT_EQ(netnode_driver_init(), 0);
  EXPECT_NE(table().find(8), nullptr);
  EXPECT_FALSE(log_.contains("netnode: continued w/o a table.\n"));

  devcore::test::write_file(dir_ / "netnode.tab", "QRD");
  ASSERT_EQ(table().add_or_update(9, test::key_of(1), 0, nullptr), device_added);
  start_netnode();
  EXPECT_TRUE(log_.contains("netnode: continued w/o a table.\n"));
  EXPECT_EQ(table().count(), 2);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
