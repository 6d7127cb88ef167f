#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/netnode_config.h"
#include "devcore/netnode/update_protocol.h"
#include "devcore/netnode/tests/file_transfer_support.h"

namespace qardoa::devcore::netnode {
namespace {

using test::bytes;
using test::device_simulator;
using test::status_of;
using test::u16;
using test::u32;
using test::umsg;
using test::xrequest;

class UpdateProtocol : public test::file_transfer_test {
 protected:
  // A complete file of the content with an update for the device: its id.
  uint32_t stored_file(uint32_t device, const bytes& content, const std::string& name = "fw/image.bin") {
    EXPECT_EQ(status_of(xfile(test::create_request(device, content, name))), 0);
    EXPECT_EQ(status_of(xfile(xrequest(6, device, 0, static_cast<uint32_t>(content.size()), content))), 0);
    EXPECT_EQ(status_of(xfile(xrequest(10, device))), 0);
    return files().update_of(device)->file->file_id;
  }

  // A download asked of the device: the new file's id.
  uint32_t download(uint32_t device, const std::string& name = "clip.avi") {
    bytes tail(name.begin(), name.end());
    tail.push_back(0);
    const bytes a = xfile(xrequest(16, device, 0, 0xFFFFFFFF, tail));
    EXPECT_EQ(u16(a, 0), 17);
    EXPECT_EQ(status_of(a), 0);
    return u32(a, 4);
  }
};

TEST_F(UpdateProtocol, ADevicePullsAnUpdateWithContinuedCrcs) {
  device_simulator sim = in_session(21);
  const bytes content = test::content_of(5000);
  const uint32_t id = stored_file(21, content);
  notices();
  // The host starts the update over its port.
  ASSERT_EQ(net_.receive(port_, packet_type_xfile, xrequest(12, 21)), 0);
  const auto start = sim.take_updates();
  ASSERT_EQ(start.size(), 1u);
  const uint32_t crc = crc_register(content.data(), content.size());
  bytes announced = umsg(8, 0, id, 5000, crc);
  announced.resize(16);
  EXPECT_EQ(start[0], test::cat(announced, {'i', 'm', 'a', 'g', 'e', '.', 'b', 'i', 'n', 0}));
  EXPECT_EQ(sim.update(umsg(9, 0, id, 1, 2, 3)).size(), 1u);

  bytes received;
  uint32_t running = crc_register_start;
  while (received.size() < content.size()) {
    const auto answer = sim.update(umsg(6, 0, id, static_cast<uint32_t>(received.size()), 4000, running));
    ASSERT_EQ(answer.size(), 1u);
    const bytes& a = answer[0];
    ASSERT_EQ(u16(a, 0), 7);
    const uint32_t n = u32(a, 12);
    ASSERT_GT(n, 0u);
    EXPECT_LE(n, 2000u);
    ASSERT_EQ(a.size(), 20u + n);
    received.insert(received.end(), a.begin() + 20, a.end());
    running = crc_register(&a[20], n, running);
    EXPECT_EQ(u32(a, 16), running);
  }
  EXPECT_EQ(received, content);
  EXPECT_EQ(running, crc);
  EXPECT_TRUE(log_.contains("up: start confirmed\n"));
  const auto done = sim.update(umsg(10, 0, id));
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], (bytes{11, 0, 0, 0}));
  EXPECT_TRUE(log_.contains("update 21 completed\n"));
  EXPECT_TRUE(files().updates().empty());
  EXPECT_EQ(files().find_file(id)->users, 0u);
  const auto n = notices();
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].body, (bytes{5, 0}));
  EXPECT_EQ(n[1].body, (bytes{6, 0}));
  EXPECT_EQ(n[1].device, 21u);
  EXPECT_EQ(sim.update(umsg(10, 0, id)).size(), 1u);
  EXPECT_TRUE(log_.contains("update 21 completed while non-existing\n"));
}

TEST_F(UpdateProtocol, ProgressIsReportedEvery10240Bytes) {
  device_simulator sim = in_session(21);
  const uint32_t id = stored_file(21, test::content_of(30000));
  ASSERT_EQ(status_of(xfile(xrequest(12, 21))), 0);
  notices();
  files().update_of(21)->progress_mark = 10240;
  sim.update(umsg(6, 0, id, 20480, 100, crc_register_start));
  sim.update(umsg(6, 0, id, 20580, 100, crc_register_start));
  EXPECT_EQ(files().update_of(21)->progress_mark, 20480u);
  const auto n = notices();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].body, test::cat(test::cat({12, 0}, test::le32(20480)), test::le32(30000)));
}

TEST_F(UpdateProtocol, QueriesAndFragmentsOfStoredFiles) {
  device_simulator sim = in_session(21);
  const bytes content = test::content_of(3000);
  const uint32_t id = stored_file(21, content);
  const uint32_t crc = crc_register(content.data(), content.size());

  auto a = sim.update(umsg(4, 0, id, 0, 3000, crc_register_start));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0], umsg(5, 0, id, 0, 3000, crc));
  a = sim.update(umsg(4, 0, id, 2990, 100, 0x1234));
  EXPECT_EQ(u32(a.at(0), 12), 10u);
  EXPECT_EQ(u32(a.at(0), 16), crc_register(&content[2990], 10, 0x1234));
  a = sim.update(umsg(4, 0, id + 50, 0, 1, 0));
  EXPECT_EQ(a.at(0), umsg(5, 2, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF));

  a = sim.update(umsg(2, 0, id));
  EXPECT_EQ(a.at(0), umsg(3, 0, id, 0, 3000, crc));
  a = sim.update(umsg(2, 0, id + 50));
  EXPECT_EQ(a.at(0), umsg(3, 2, 0xFFFFFFFF, 0, 0, 0xFFFFFFFF));

  a = sim.update(umsg(6, 0, id + 50, 0, 10, 0));
  EXPECT_EQ(a.at(0), (bytes{7, 0, 0xFF, 0xFF}));
  EXPECT_TRUE(log_.contains("up: file " + std::to_string(id + 50) + " not found\n"));
  a = sim.update(umsg(6, 0, id, 3001, 10, 7));
  EXPECT_EQ(a.at(0), umsg(7, 0, id, 3001, 0, 7));

  a = sim.update({0, 0, 5, 5, 1, 2, 3, 4});
  EXPECT_EQ(a.at(0), (bytes{1, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_TRUE(sim.update(umsg(77, 0, 0)).empty());
  EXPECT_TRUE(log_.contains("netnode: up: unknown msg type 004d; ignoring.\n"));
}

TEST_F(UpdateProtocol, AStartReplyGoesBackWithANewSeed) {
  device_simulator sim = in_session(21);
  const bytes reply = umsg(9, 3, 44, 5, 6, 7, {1, 2, 3});
  const auto a = sim.update(reply);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0], reply);
  ASSERT_EQ(sim.update_datagrams.size(), 1u);
  // The simulator seeds with eight consecutive bytes; the answer has a seed of its own.
  const bytes& sent = sim.update_datagrams[0];
  bool consecutive = true;
  for (int i = 1; i < 8; ++i) consecutive = consecutive && sent[i] == static_cast<uint8_t>(sent[0] + i);
  EXPECT_FALSE(consecutive);
}

TEST_F(UpdateProtocol, BadTrailersShortMessagesAndStrangersAreDropped) {
  device_simulator sim = in_session(21);
  EXPECT_TRUE(sim.update(umsg(0, 0, 0), false).empty());
  EXPECT_TRUE(log_.contains("netnode: up: crc error\n"));
  EXPECT_TRUE(sim.update({0, 0}).empty());  // six bytes with the trailer
  // Another address naming the device's id gets nothing.
  device_simulator stranger(21, test::key_of(21), server_, 40999);
  EXPECT_TRUE(stranger.update(umsg(0, 0, 0)).empty());
  EXPECT_TRUE(log_.contains("netnode: up: device 21: message from 127.0.0.1:40999 refused\n"));
  EXPECT_EQ(sim.update(umsg(0, 0, 0)).size(), 1u);
}

TEST_F(UpdateProtocol, AnUnreadUpdateIsRetried119TimesThenEnded) {
  in_session(21);
  device_simulator sim(21, test::key_of(21), server_);
  const uint32_t id = stored_file(21, {1, 2, 3});
  ASSERT_EQ(status_of(xfile(xrequest(12, 21))), 0);
  ASSERT_EQ(sim.take_updates().size(), 1u);
  notices();
  int starts = 0;
  for (int i = 0; i < 130 && !files().updates().empty(); ++i) {
    advance_ms(5000);
    netnode_poll();
    starts += static_cast<int>(sim.take_updates().size());
  }
  EXPECT_EQ(starts, 119);
  EXPECT_TRUE(log_.contains("update 21 start retry 119\n"));
  EXPECT_FALSE(log_.contains("update 21 start retry 120\n"));
  EXPECT_TRUE(files().updates().empty());
  EXPECT_EQ(files().find_file(id)->users, 0u);
  const auto n = notices();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].body, (bytes{6, 0xFF}));
}

TEST_F(UpdateProtocol, AnUpdateOfARemovedDeviceEnds) {
  in_session(21);
  stored_file(21, {1, 2, 3});
  ASSERT_EQ(status_of(xfile(xrequest(12, 21))), 0);
  table().remove_at(table().find_index(21));
  advance_ms(5000);
  netnode_poll();
  EXPECT_TRUE(log_.contains("update 21: device off\n"));
  EXPECT_TRUE(files().updates().empty());
}

TEST_F(UpdateProtocol, VersionRepliesBecomeNotices) {
  device_simulator sim = in_session(21);
  ASSERT_EQ(status_of(xfile(xrequest(14, 21, 0, 0, {}, 0x0305))), 0);
  EXPECT_EQ(sim.take_updates(), (std::vector<bytes>{{12, 0, 5, 3}}));
  struct version_case {
    bytes message;
    bytes body;
  };
  const std::vector<version_case> cases = {
      {{13, 0, 0x34, 0x12}, {7, 0x34, 0x12, 0, 0, 0}},
      {{13, 0, 1, 0, 0}, {7, 1, 0, 1, 0, 0}},
      {{13, 0, 1, 0, 'v', '1', 0, 'x'}, {7, 1, 0, 3, 'v', '1', 0, 0}},
      {{13, 0, 1, 0, 'v', '1', '2', '3'}, {7, 1, 0, 4, 'v', '1', '2', '3', 0, 0}},
  };
  for (const version_case& c : cases) {
    EXPECT_TRUE(sim.update(c.message).empty());
    const auto n = notices();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].body, c.body);
  }
  EXPECT_EQ(status_of(xfile(xrequest(14, 99))), -16);
}

TEST_F(UpdateProtocol, ADownloadEndsWithItsSizeAndCrcChecked) {
  device_simulator sim = in_session(21);
  const uint32_t id = download(21);
  auto m = sim.take_updates();
  ASSERT_EQ(m.size(), 1u);
  bytes asked = umsg(14, 0, id, 0, 0xFFFFFFFF);
  asked.resize(16);
  EXPECT_EQ(m[0], test::cat(asked, {'c', 'l', 'i', 'p', '.', 'a', 'v', 'i', 0}));
  const bytes content = test::content_of(3000);
  const uint32_t crc = crc_register(content.data(), content.size());
  EXPECT_TRUE(sim.update(umsg(15, 0, id, 0, 0, 3000, test::le32(crc))).empty());
  EXPECT_TRUE(log_.contains("netnode: up: file(" + std::to_string(id) + ") prepared for writing\n"));
  for (uint32_t at = 0; at < 3000; at += 1500) {
    const bytes piece(content.begin() + at, content.begin() + at + 1500);
    const auto a = sim.update(umsg(16, 0, id, at, 1500, 0, piece));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], umsg(17, 0, id, at, 1500, 0));
  }
  // Beyond the announced size nothing is kept.
  EXPECT_EQ(sim.update(umsg(16, 0, id, 3000, 1, 0, {9})).at(0), (bytes{17, 0, 0xFF, 0xFF}));
  const auto done = sim.update(umsg(18, 0, id, 3000, crc));
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], test::cat({19, 0, 0, 0}, test::le32(id)));
  const file_record* f = files().find_file(id);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->state, file_complete);
  EXPECT_EQ(f->data, content);
  EXPECT_TRUE(files().downloads().empty());
  const auto n = notices();
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].body, test::cat(test::cat({8, 0}, test::le32(id)), test::le32(0)));
  EXPECT_EQ(n[1].body, test::cat(test::cat({9, 0}, test::le32(id)), test::le32(3000)));
}

TEST_F(UpdateProtocol, AWriteCompleteWithoutFiguresLeavesTheCrcUnknown) {
  device_simulator sim = in_session(21);
  const uint32_t id = download(21);
  sim.take_updates();
  EXPECT_TRUE(sim.update(umsg(15, 0, id, 0, 0)).empty());  // 16 bytes: nothing announced
  ASSERT_EQ(sim.update(umsg(16, 0, id, 0, 4, 0, {1, 2, 3, 4})).size(), 1u);
  const auto done = sim.update({18, 0, 0, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)});
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(status_of(done[0]), 0);
  EXPECT_TRUE(log_.contains("file crc unknown.\n"));

  // A wrong CRC in the message gives -14.
  const uint32_t second = download(21);
  sim.take_updates();
  sim.update(umsg(15, 0, second, 0, 0));
  sim.update(umsg(16, 0, second, 0, 2, 0, {5, 6}));
  EXPECT_EQ(status_of(sim.update(umsg(18, 0, second, 2, 0x12345678)).at(0)), -14);
}

TEST_F(UpdateProtocol, WritesBeforeTheGetFileReplyAskAgain) {
  device_simulator sim = in_session(21);
  const uint32_t id = download(21);
  sim.take_updates();
  const auto a = sim.update(umsg(16, 0, id, 0, 2, 0, {1, 2}));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(u16(a[0], 0), 14);
  EXPECT_TRUE(log_.contains("netnode: up: expected get_file_reply(), got write_file()\n"));
  EXPECT_EQ(files().find_file(id)->data, (bytes{1, 2}));
  // A count beyond the message, and writes of unknown files, are refused.
  EXPECT_EQ(sim.update(umsg(16, 0, id, 0, 9, 0, {1})).at(0), (bytes{17, 0, 0xFF, 0xFF}));
  EXPECT_TRUE(log_.contains("exceeds packet size"));
  EXPECT_EQ(sim.update(umsg(16, 0, id + 9, 0, 1, 0, {1})).at(0), (bytes{17, 0, 0xFF, 0xFF}));
}

TEST_F(UpdateProtocol, AnUnansweredDownloadIsAskedTwiceMoreThenGivenUp) {
  device_simulator sim = in_session(21);
  const uint32_t id = download(21);
  EXPECT_TRUE(log_.contains("downloads:\n"));
  sim.take_updates();
  notices();
  std::vector<uint16_t> retries;
  for (int i = 0; i < 5; ++i) {
    advance_ms(10000);
    netnode_poll();
    for (const bytes& m : sim.take_updates()) retries.push_back(u16(m, 2));
  }
  EXPECT_EQ(retries, (std::vector<uint16_t>{1, 2}));
  EXPECT_TRUE(log_.contains("maximum number of retries\n"));
  EXPECT_TRUE(log_.contains("ucb terminated\n"));
  EXPECT_TRUE(files().downloads().empty());
  const auto n = notices();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].body, test::cat(test::cat({10, 0}, test::le32(id)), test::le32(0)));
  EXPECT_NE(files().find_file(id), nullptr);  // until its own time-out
}

TEST_F(UpdateProtocol, ADownloadNeedsASession) {
  ASSERT_EQ(table().add_or_update(30, test::key_of(1), 0, nullptr), device_added);
  const bytes a = xfile(xrequest(16, 30, 0, 1));
  EXPECT_EQ(status_of(a), -17);
  EXPECT_EQ(u32(a, 4), 0xFFFFFFFFu);
  EXPECT_TRUE(log_.contains("xfile: get device file: device 30 not in session\n"));
  EXPECT_EQ(status_of(xfile(xrequest(16, 31, 0, 1))), -16);
  EXPECT_EQ(status_of(xfile(xrequest(16, 30, 0, 1, {'/', 'x', 0}))), -1);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
