#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/core/host_messages.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode {
namespace {

const key128 kStoreKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

class DeviceTable : public test::netnode_test {
 protected:
  DeviceTable() : netnode_test(8) {}

  std::vector<uint64_t> ids() {
    std::vector<uint64_t> out;
    table().for_each([&](netnode_device& d) { out.push_back(d.id); });
    return out;
  }

  netnode_device& add(uint64_t id, uint8_t candidate = 0) {
    EXPECT_EQ(table().add_or_update(id, test::key_of(1), 0, nullptr), device_added);
    netnode_device* d = table().find(id);
    d->candidate = candidate;
    return *d;
  }

  pkt_buf packet(const char* address, uint16_t port) {
    pkt_buf p;
    p.peer.sin_family = AF_INET;
    p.peer.sin_addr.s_addr = inet_addr(address);
    p.peer.sin_port = htons(port);
    return p;
  }

  test::temp_dir dir_;
};

TEST_F(DeviceTable, IdsAreKeptInOrder) {
  for (const uint64_t id : {30, 10, 20}) add(id);
  EXPECT_EQ(ids(), (std::vector<uint64_t>{10, 20, 30}));
  EXPECT_EQ(table().find_index(15), -1);
  EXPECT_EQ(table().find(15), nullptr);
  EXPECT_EQ(table().find_index(20), 1);
  EXPECT_EQ(table().remove_at(-1), -1);
  EXPECT_EQ(table().remove_at(3), -1);
  EXPECT_EQ(ids().size(), 3u);
}

TEST_F(DeviceTable, ANewRecordIsInitialised) {
  state().settings.time = 100;
  const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(table().add_or_update(7, test::key_of(3), 0, mac), device_added);
  const netnode_device& d = *table().find(7);
  EXPECT_EQ(d.period, 100u);
  EXPECT_EQ(d.key, test::key_of(3));
  EXPECT_EQ(d.hwaddr[5], 6);
  EXPECT_EQ(d.avail, 0x80);
  EXPECT_NE(d.avail_since, 0u);
  EXPECT_EQ(d.registered, 0u);
  EXPECT_EQ(d.addr_report_countdown, 0u);
}

TEST_F(DeviceTable, IdenticalArgumentsChangeNothingAndLogNothing) {
  const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(table().add_or_update(5, test::key_of(1), 60, mac), device_added);
  EXPECT_EQ(table().add_or_update(5, test::key_of(1), 60, mac), device_unchanged);
  EXPECT_TRUE(lines_with("modifying").empty());
}

TEST_F(DeviceTable, AZeroPeriodComparesAsTheConfiguredTime) {
  state().settings.time = 100;
  ASSERT_EQ(table().add_or_update(5, test::key_of(1), 0, nullptr), device_added);
  table().find(5)->avail = 0;
  table().find(5)->in_session = 1;
  EXPECT_EQ(table().add_or_update(5, test::key_of(1), 0, nullptr), device_unchanged);
  EXPECT_EQ(table().find(5)->avail, 0) << "an unchanged device keeps its availability";
  EXPECT_EQ(table().add_or_update(5, test::key_of(1), 100, nullptr), device_unchanged);
  EXPECT_EQ(table().add_or_update(5, test::key_of(1), 90, nullptr), device_period_changed);
  EXPECT_TRUE(log_.contains("  modifying 5 (time 100 -> 90)\n"));
}

TEST_F(DeviceTable, EachChangeHasItsBitAndItsLine) {
  const uint8_t mac[6] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  ASSERT_EQ(table().add_or_update(9, test::key_of(1), 60, nullptr), device_added);
  table().find(9)->registered = 1;
  EXPECT_EQ(table().add_or_update(9, test::key_of(2), 60, nullptr), device_key_changed);
  EXPECT_EQ(table().find(9)->registered, 0u);
  EXPECT_TRUE(log_.contains("  modifying 9 (key 0102030405060708090a0b0c0d0e0f10 -> "
                            "02030405060708090a0b0c0d0e0f1011)\n"));
  EXPECT_EQ(table().add_or_update(9, test::key_of(2), 30, mac),
            device_period_changed | device_hwaddr_changed);
  EXPECT_TRUE(log_.contains("  modifying 9 (mac 000000000000 -> aabbccddeeff)\n"));
  EXPECT_EQ(table().add_or_update(9, test::key_of(2), 30, nullptr), device_hwaddr_changed);
  EXPECT_EQ(table().count(), 1);
}

TEST_F(DeviceTable, ARegisteredDeviceTakesItsKeyStoreRecord) {
  ASSERT_EQ(state().keys.open(dir_ / "netnode.db", kStoreKey), 0);
  key_record r;
  r.session_key = test::key_of(0x40);
  r.serial = {1, 2, 3, 4, 5, 6, 7, 8};
  r.address = inet_addr("192.0.2.9");
  r.port = 5000;
  ASSERT_EQ(state().keys.save_record(42, r), 0);
  add(42);
  const netnode_device& d = *table().find(42);
  EXPECT_EQ(d.registered, 1u);
  EXPECT_EQ(d.session_key, test::key_of(0x40));
  EXPECT_EQ(d.serial_len, 8u);
  EXPECT_EQ(d.serial, r.serial);
  EXPECT_EQ(d.peer_address, inet_addr("192.0.2.9"));
  EXPECT_EQ(d.peer_port, 5000);
}

TEST_F(DeviceTable, AFullPoolRefusesTheAddWithoutHarm) {
  for (uint64_t id = 1; id <= 8; ++id) add(id);
  EXPECT_EQ(table().free_blocks(), 0);
  EXPECT_EQ(table().add_or_update(100, test::key_of(1), 0, nullptr), -2);
  EXPECT_EQ(table().count(), 8);
  EXPECT_EQ(table().find(100), nullptr);
  // An existing device can still be updated.
  EXPECT_EQ(table().add_or_update(3, test::key_of(5), 0, nullptr), device_key_changed);
}

TEST(DeviceTablePool, AFailedAllocationLeavesAnEmptyPool) {
  device_table table(static_cast<std::size_t>(1) << 60);
  EXPECT_EQ(table.capacity(), 0u);
  EXPECT_EQ(table.free_blocks(), 0);
  EXPECT_EQ(table.add_or_update(1, test::key_of(1), 0, nullptr), -2);
}

TEST_F(DeviceTable, RemovingCandidatesReleasesTheirBlocks) {
  EXPECT_EQ(table().remove_candidates(), 0u);
  EXPECT_TRUE(log_.contains("removed candidates: 0.\n"));
  add(1, 1);
  add(2);
  add(3, 2);
  add(4, 1);
  EXPECT_EQ(table().remove_candidates(), 3u);
  EXPECT_TRUE(log_.contains("removed candidates: 3.\n"));
  EXPECT_EQ(ids(), (std::vector<uint64_t>{2}));
  EXPECT_EQ(table().free_blocks(), 7);
  // A released block is zero again, ready for the next device.
  netnode_device& again = add(50);
  EXPECT_EQ(again.candidate, 0);
  EXPECT_EQ(again.id, 50u);
}

TEST_F(DeviceTable, NextMatchingWalksByIdAndFilter) {
  add(1, 1).in_session = 1;
  add(2);
  add(3).in_session = 1;
  add(4, 2);
  auto next = [&](uint64_t after, uint8_t kind, uint8_t session) {
    netnode_device* d = table().next_matching(after, {kind, session});
    return d ? d->id : 0;
  };
  EXPECT_EQ(next(0, 0, 0), 1u);
  EXPECT_EQ(next(1, 0, 0), 2u);
  EXPECT_EQ(next(0, 1, 0), 1u);
  EXPECT_EQ(next(1, 1, 0), 4u);
  EXPECT_EQ(next(0, 2, 1), 3u);
  EXPECT_EQ(next(0, 2, 2), 2u);
  EXPECT_EQ(next(0, 1, 2), 4u);
  EXPECT_EQ(next(4, 0, 0), 0u);
}

TEST_F(DeviceTable, SessionStartAndEnd) {
  netnode_device& d = add(11);
  d.cmd_number = 9;
  d.msg_count = 4;
  d.session_mode = 2;
  const std::size_t before = hmsg_queued();
  session_start(d);
  EXPECT_EQ(hmsg_queued(), before + 1) << "session-on report";
  EXPECT_TRUE(log_.contains("dev 11 session started\n"));
  EXPECT_EQ(d.in_session, 1u);
  EXPECT_EQ(d.numbered, 1);
  EXPECT_EQ(d.cmd_number, 0);
  EXPECT_EQ(d.msg_count, 0u);
  EXPECT_EQ(d.avail, 0) << "bit 7 cleared: seen";

  session_start(d);
  EXPECT_TRUE(log_.contains("dev 11 session start again\n"));
  EXPECT_EQ(hmsg_queued(), before + 1);

  d.cmd_number = 9;
  d.session_mode = 1;
  d.avail = 0x81;
  state().settings.verbosity = 2;
  session_start(d);
  EXPECT_TRUE(log_.contains("dev 11 session continuation\n"));
  EXPECT_EQ(d.cmd_number, 9) << "a continuation keeps the session's numbers";
  EXPECT_EQ(d.avail, 0) << "a device reported unavailable is available again";

  session_end(d, 131);
  EXPECT_EQ(d.in_session, 0u);
  EXPECT_EQ(hmsg_queued(), before + 2) << "session-off report";
}

TEST_F(DeviceTable, OptionNsSuppressesSessionReports) {
  state().settings.no_session_reports = true;
  netnode_device& d = add(12);
  const std::size_t before = hmsg_queued();
  session_start(d);
  session_end(d, 0);
  EXPECT_EQ(hmsg_queued(), before);
}

TEST_F(DeviceTable, AddressChangesInsideTheFirstByteAreReportedOnce) {
  netnode_device& d = add(13);
  const std::size_t before = hmsg_queued();
  EXPECT_EQ(address_change(d, packet("10.0.0.1", 5000)), 1);  // 0 -> 10: first byte changed
  EXPECT_EQ(address_change(d, packet("10.0.0.1", 5000)), 0);
  EXPECT_EQ(address_change(d, packet("10.0.0.2", 5000)), 1);  // first inside the byte
  EXPECT_EQ(address_change(d, packet("10.0.0.3", 5000)), 1);  // not reported
  EXPECT_EQ(address_change(d, packet("10.0.0.3", 5001)), 1);  // not reported
  EXPECT_EQ(hmsg_queued(), before + 2);
  EXPECT_EQ(lines_with("ip address changed to").size(), 2u);
  EXPECT_TRUE(log_.contains("dev 13 ip address changed to 10.0.0.2:5000\n"));
  EXPECT_EQ(address_change(d, packet("11.0.0.3", 5001)), 1);  // first byte: always
  EXPECT_EQ(address_change(d, packet("12.0.0.3", 5001)), 1);
  EXPECT_EQ(hmsg_queued(), before + 4);
  EXPECT_EQ(d.addr_changes, 6u);
  EXPECT_EQ(d.peer_address, inet_addr("12.0.0.3"));
  EXPECT_EQ(d.peer_port, 5001);
  EXPECT_TRUE(log_.contains("save_fram() error -1\n")) << "the key store is closed";
}

TEST_F(DeviceTable, OptionsNiAndNp) {
  state().settings.no_addr_reports = true;
  netnode_device& ni = add(14);
  const std::size_t before = hmsg_queued();
  EXPECT_EQ(address_change(ni, packet("10.0.0.1", 5000)), 0);
  EXPECT_EQ(hmsg_queued(), before);
  EXPECT_EQ(ni.peer_address, inet_addr("10.0.0.1"));

  state().settings.no_addr_reports = false;
  state().settings.no_port_reports = true;
  netnode_device& np = add(15);
  np.peer_address = inet_addr("10.0.0.1");
  np.peer_port = 5000;
  EXPECT_EQ(address_change(np, packet("10.0.0.1", 5001)), 1);
  EXPECT_EQ(hmsg_queued(), before) << "a port-only change is not reported under np";
}

TEST_F(DeviceTable, AnAddressChangeIsWrittenToTheKeyStore) {
  ASSERT_EQ(state().keys.open(dir_ / "netnode.db", kStoreKey), 0);
  netnode_device& d = add(16);
  d.session_key = test::key_of(9);
  EXPECT_EQ(address_change(d, packet("192.0.2.7", 40001)), 1);
  const auto stored = state().keys.find_record(16);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->address, inet_addr("192.0.2.7"));
  EXPECT_EQ(stored->port, 40001);
  EXPECT_EQ(stored->session_key, test::key_of(9));
}

TEST_F(DeviceTable, SerialChangeReport) {
  netnode_device& d = add(17);
  serial_change_report(d);
  EXPECT_TRUE(log_.contains("dev 17 ip serial number changed to <none>\n"));
  d.serial = {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3};
  d.serial_len = 8;
  const std::size_t before = hmsg_queued();
  serial_change_report(d);
  EXPECT_TRUE(log_.contains("dev 17 ip serial number changed to deadbeef00010203\n"));
  EXPECT_EQ(hmsg_queued(), before + 1);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
