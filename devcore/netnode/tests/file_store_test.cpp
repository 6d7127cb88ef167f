#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/core/pconfig_store.h"
#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/update_protocol.h"
#include "devcore/netnode/tests/file_transfer_support.h"

namespace qardoa::devcore::netnode {
namespace {

using test::bytes;
using test::status_of;
using test::u16;
using test::u32;
using test::xrequest;

class FileStore : public test::file_transfer_test {
 protected:
  // create_file, every byte written and closed: the file id.
  uint32_t complete_file(uint32_t device, const bytes& content) {
    const bytes created = xfile(test::create_request(device, content));
    EXPECT_EQ(status_of(created), 0);
    EXPECT_EQ(status_of(xfile(xrequest(6, device, 0, static_cast<uint32_t>(content.size()), content))), 0);
    EXPECT_EQ(status_of(xfile(xrequest(10, device))), 0);
    return files().update_of(device)->file->file_id;
  }
};

TEST_F(FileStore, EqualFilesAreSharedAndACompleteOneNeedsNoWriting) {
  const bytes content = test::content_of(100);
  const uint32_t id = complete_file(7, content);
  EXPECT_TRUE(log_.contains("xfile: file " + std::to_string(id) + " complete.\n"));
  const bytes second = xfile(test::create_request(8, content, "other name"));
  ASSERT_EQ(second.size(), 32u);
  EXPECT_EQ(u16(second, 0), 3);
  EXPECT_EQ(status_of(second), 0);
  EXPECT_EQ(u32(second, 8), 1u);  // complete
  file_record* f = files().update_of(8)->file;
  EXPECT_EQ(f, files().update_of(7)->file);
  EXPECT_EQ(f->users, 2u);
  EXPECT_EQ(f->crc, crc_register(content.data(), content.size()));
  EXPECT_EQ(log_.count("xfile: file "), 2) << log_.text();  // created once, complete once
}

TEST_F(FileStore, ASecondUpdateForADeviceWaitsUnlessReplaced) {
  const bytes a = test::content_of(10, 1), b = test::content_of(10, 2);
  ASSERT_EQ(status_of(xfile(test::create_request(7, a))), 0);
  const bytes refused = xfile(test::create_request(7, b));
  EXPECT_EQ(status_of(refused), -15);
  EXPECT_TRUE(log_.contains("netnode: up: device 7: update in progress.\n"));
  file_record* first = files().update_of(7)->file;
  EXPECT_EQ(first->users, 1u);
  ASSERT_EQ(status_of(xfile(test::create_request(7, b, "b", replace_update_flag))), 0);
  EXPECT_EQ(first->users, 0u);
  EXPECT_NE(files().update_of(7)->file, first);
  EXPECT_EQ(files().updates().size(), 1u);
}

TEST_F(FileStore, WritesFollowTheWrittenLength) {
  const bytes content = test::content_of(40);
  ASSERT_EQ(status_of(xfile(test::create_request(7, content))), 0);
  const bytes part(content.begin(), content.begin() + 20);
  ASSERT_EQ(status_of(xfile(xrequest(6, 7, 0, 20, part))), 0);
  file_record* f = files().update_of(7)->file;
  const bytes before = f->data;
  struct write_case {
    const char* name;
    bytes request;
    int16_t status;
  };
  const std::vector<write_case> cases = {
      {"out of order", xrequest(6, 7, 30, 10, bytes(10, 0xEE)), -6},
      {"again", xrequest(6, 7, 0, 20, bytes(20, 0xEE)), -6},
      {"past the size", xrequest(6, 7, 20, 30, bytes(30, 0xEE)), -6},
      {"count beyond its data", xrequest(6, 7, 20, 20, bytes(4, 0xEE)), -6},
      {"no update", xrequest(6, 99, 20, 4, bytes(4, 0xEE)), -12},
  };
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes a = xfile(c.request);
    EXPECT_EQ(u16(a, 0), 7);
    EXPECT_EQ(status_of(a), c.status);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(f->written, 20u);
    EXPECT_EQ(f->data, before);
  }
}

TEST_F(FileStore, CloseChecksLengthAndDigest) {
  const bytes content = test::content_of(30);
  bytes request = test::create_request(7, content);
  request[16] ^= 0xFF;  // wrong digest
  ASSERT_EQ(status_of(xfile(request)), 0);
  ASSERT_EQ(status_of(xfile(xrequest(6, 7, 0, 10, bytes(content.begin(), content.begin() + 10)))), 0);
  const uint32_t id = files().update_of(7)->file->file_id;
  EXPECT_EQ(status_of(xfile(xrequest(10, 7))), -9);
  EXPECT_TRUE(log_.contains("xfile: file " + std::to_string(id) + " incomplete (10/30).\n"));
  ASSERT_EQ(status_of(xfile(xrequest(6, 7, 10, 20, bytes(content.begin() + 10, content.end())))), 0);
  const bytes closed = xfile(xrequest(10, 7));
  EXPECT_EQ(u16(closed, 0), 11);
  EXPECT_EQ(status_of(closed), -14);
  EXPECT_TRUE(log_.contains("xfile: file " + std::to_string(id) + " hash mismatch.\n"));
  EXPECT_EQ(files().update_of(7)->file->state, file_writing);

  const auto n = notices();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0].body, (bytes{1, 0}));
  EXPECT_EQ(n[1].body, (bytes{2, 0xF7}));
  EXPECT_EQ(n[2].body, (bytes{2, 0xF2}));
  EXPECT_EQ(n[2].device, 7u);
}

TEST_F(FileStore, StartingAnUpdateNeedsADeviceInSession) {
  const bytes content = test::content_of(8);
  complete_file(7, content);
  EXPECT_EQ(status_of(xfile(xrequest(12, 7))), -16);
  EXPECT_TRUE(log_.contains("xfile: starting update: device 7 not found.\n"));
  ASSERT_EQ(table().add_or_update(7, test::key_of(1), 0, nullptr), device_added);
  const bytes a = xfile(xrequest(12, 7));
  EXPECT_EQ(u16(a, 0), 11);
  EXPECT_EQ(status_of(a), -17);
  EXPECT_EQ(a.size(), 16u);
  EXPECT_TRUE(log_.contains("xfile: starting update: device 7 not in session\n"));
  EXPECT_EQ(status_of(xfile(xrequest(12, 8))), -12);
  EXPECT_TRUE(log_.contains("xfile: starting update 8: not found.\n"));
  const auto n = notices();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back().body, (bytes{5, 0xF4}));
}

TEST_F(FileStore, ShortAndUnknownRequests) {
  struct short_case {
    bytes request;
    uint16_t answer_type;
    int16_t status;
  };
  const std::vector<short_case> cases = {
      {xrequest(2, 7, 0, 0, {1, 2, 3, 4}), 3, -9},
      {bytes{4, 0, 0, 0, 1, 0, 0, 0}, 5, -9},
      {bytes{6, 0, 0, 0, 7, 0, 0, 0}, 3, -9},
      {bytes{14, 0, 0, 0, 7, 0}, 3, -9},
      {bytes{16, 0, 0, 0, 7, 0, 0, 0}, 17, -9},
      {bytes{18, 0, 0, 0, 7, 0, 0, 0}, 19, -9},
      {bytes{40, 0, 0, 0}, 41, -1},
  };
  for (const short_case& c : cases) {
    SCOPED_TRACE(c.answer_type);
    const bytes a = xfile(c.request);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(u16(a, 0), c.answer_type);
    EXPECT_EQ(status_of(a), c.status);
  }
  EXPECT_TRUE(log_.contains("xfile: write_image(): msg size expected 16 received 8\n"));
  EXPECT_TRUE(log_.contains("xfile: get_version(): msg size expected 8 received 6\n"));
  EXPECT_TRUE(log_.contains("xfile: unknown request type 40\n"));
  EXPECT_TRUE(xfile({2, 0, 0}).empty());
  EXPECT_TRUE(log_.contains("xfile: received msg too small\n"));
  EXPECT_TRUE(files().updates().empty());
}

TEST_F(FileStore, ReadsStayInsideTheRequestsBlock) {
  const bytes content = test::content_of(100);
  const uint32_t id = complete_file(7, content);
  const bytes a = xfile(xrequest(4, id, 10, 50));
  EXPECT_EQ(u16(a, 0), 5);
  EXPECT_EQ(a.size(), 16u);  // the block has no room beyond its 16 bytes
  const bytes b = xfile(xrequest(4, id, 10, 50), 30);
  ASSERT_EQ(b.size(), 30u);
  EXPECT_EQ(bytes(b.begin() + 16, b.end()), bytes(content.begin() + 10, content.begin() + 24));
  const bytes c = xfile(xrequest(4, id, 90, 50), 200);
  EXPECT_EQ(c.size(), 26u);
  EXPECT_EQ(status_of(xfile(xrequest(4, id, 101, 5), 200)), 0);
  EXPECT_EQ(xfile(xrequest(4, id, 101, 5), 200).size(), 16u);
  EXPECT_EQ(status_of(xfile(xrequest(4, id + 1000, 0, 5))), -12);

  const bytes size = xfile(xrequest(18, id));
  EXPECT_EQ(u16(size, 0), 19);
  EXPECT_EQ(u32(size, 12), 100u);
  const bytes none = xfile(xrequest(18, id + 1000, 0, 77));
  EXPECT_EQ(status_of(none), -12);
  EXPECT_EQ(u32(none, 12), 0u);
}

TEST_F(FileStore, NamesAndSizesFromTheHostAreChecked) {
  EXPECT_EQ(status_of(xfile(test::create_request(7, {}, "/etc/passwd"))), -1);
  EXPECT_EQ(status_of(xfile(test::create_request(7, {}, "a/../b"))), -1);
  EXPECT_EQ(status_of(xfile(test::create_request(7, {}, "a\x01"))), -1);
  bytes big = xrequest(2, 7, 0, default_max_transfer + 1, bytes(16, 0));
  EXPECT_EQ(status_of(xfile(big)), -6);
  EXPECT_TRUE(files().updates().empty());
  // A name without its terminator ends with the request.
  bytes open_name = test::create_request(7, {}, "abc");
  open_name.pop_back();
  ASSERT_EQ(status_of(xfile(open_name)), 0);
  EXPECT_STREQ(files().update_of(7)->file->name.data(), "abc");
  EXPECT_STREQ(files().update_of(7)->file->base_name(), "abc");
  ASSERT_EQ(status_of(xfile(test::create_request(8, {1}, "C:\\fw\\dir/img.bin"))), 0);
  EXPECT_STREQ(files().update_of(8)->file->base_name(), "img.bin");
}

TEST_F(FileStore, TheTransferLimitIsASetting) {
  const std::vector<std::pair<const char*, uint32_t>> cases = {
      {"1048576", 1048576}, {nullptr, default_max_transfer}, {"", default_max_transfer},
      {"0", default_max_transfer}, {"12k", default_max_transfer}, {"4294967296", default_max_transfer},
  };
  for (const auto& [text, limit] : cases) EXPECT_EQ(parse_transfer_limit(text), limit) << (text ? text : "none");
  end_file_store();
  set_pconfig_value((dir_ / "netnode.dat").c_str(), "files", "maxsize", "100");
  init_updates();
  EXPECT_TRUE(log_.contains("get_profile_string(files,maxsize): 100\n"));
  EXPECT_EQ(status_of(xfile(xrequest(2, 7, 0, 101, bytes(16, 0)))), -6);
  EXPECT_EQ(status_of(xfile(xrequest(2, 7, 0, 100, bytes(16, 0)))), 0);
}

TEST_F(FileStore, AnswersEndWithTheBlock) {
  const bytes a = xfile({10, 0, 0, 0, 7, 0});
  EXPECT_EQ(a.size(), 6u);
  EXPECT_EQ(status_of(a), -12);
}

TEST_F(FileStore, FileIdsComeFromTheProfileCounter) {
  const std::string profile = dir_ / "netnode.dat";
  set_pconfig_int(profile.c_str(), "files", "cookie", 41);
  ASSERT_EQ(status_of(xfile(test::create_request(7, {1, 2}))), 0);
  EXPECT_EQ(files().update_of(7)->file->file_id, 41u);
  EXPECT_EQ(get_pconfig_int(profile.c_str(), "files", "cookie", 0), 42);
  reset_pconfig_store();
  EXPECT_EQ(next_file_id(), 42u);

  set_pconfig_int(profile.c_str(), "files", "cookie", 0);
  const uint32_t random = next_file_id();
  EXPECT_GE(static_cast<int32_t>(random), 1);
  EXPECT_EQ(get_pconfig_int(profile.c_str(), "files", "cookie", 0), static_cast<int32_t>(random + 1));
  set_pconfig_int(profile.c_str(), "files", "cookie", 0x7FFFFFFF);
  EXPECT_EQ(next_file_id(), 0x7FFFFFFFu);
  EXPECT_GE(get_pconfig_int(profile.c_str(), "files", "cookie", 0), 1);
}

TEST_F(FileStore, TheFileTimeOutTakesAUnit) {
  const std::vector<std::pair<const char*, uint64_t>> cases = {
      {"2h", 7200000},  {"10x", 3600000}, {"90", 90000},      {"90s", 90000}, {"5M", 300000},
      {"1d", 86400000}, {"0", 3600000},   {"", 3600000},      {"h", 3600000}, {"2hh", 3600000},
      {"-5", 3600000},  {nullptr, 3600000}, {"99999999999", 3600000},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(parse_file_timeout(text), ms) << (text ? text : "none");
}

TEST_F(FileStore, AFileWithoutUsersIsFreedAfterItsTimeOut) {
  end_file_store();
  set_pconfig_value((dir_ / "netnode.dat").c_str(), "files", "timeout", "2s");
  init_updates();
  EXPECT_TRUE(log_.contains("get_profile_string(files,timeout): 2s\n"));
  EXPECT_EQ(files().file_timeout_ms, 2000u);
  const uint32_t id = complete_file(7, {1, 2, 3});
  advance_ms(5000);
  netnode_poll();
  EXPECT_NE(files().find_file(id), nullptr);  // a ucb still uses it
  // The update times out after 600 s without a start.
  advance_ms(600000);
  netnode_poll();
  EXPECT_TRUE(log_.contains("update 7 time-out (605000/600000)\n")) << log_.text();
  EXPECT_TRUE(files().updates().empty());
  EXPECT_EQ(notices().back().body, (bytes{6, 0xFF}));
  // Unused and idle since its close, it goes in the same step.
  EXPECT_EQ(files().find_file(id), nullptr);
  EXPECT_EQ(lines_with("file " + std::to_string(id) + " time-out (").size(), 1u);
}

TEST_F(FileStore, RequestsComeAndGoOnPacketType129) {
  const bytes content = test::content_of(12);
  ASSERT_EQ(net_.receive(port_, packet_type_xfile, test::create_request(7, content)), 0);
  const auto sent = net_.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, packet_type_xfile);
  ASSERT_EQ(sent[0].bytes.size(), 32u);
  EXPECT_EQ(u16(sent[0].bytes, 0), 3);
  EXPECT_EQ(status_of(sent[0].bytes), 0);
  const uint32_t id = files().update_of(7)->file->file_id;
  ASSERT_EQ(net_.receive(port_, packet_type_xfile, xrequest(6, 7, 0, 12, content)), 0);
  ASSERT_EQ(net_.receive(port_, packet_type_xfile, xrequest(10, 7)), 0);
  net_.take_sent();
  // A read over the port has the room of a whole frame.
  ASSERT_EQ(net_.receive(port_, packet_type_xfile, xrequest(4, id, 2, 100)), 0);
  const auto read = net_.take_sent();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(bytes(read[0].bytes.begin() + 16, read[0].bytes.end()), bytes(content.begin() + 2, content.end()));
  // A notice for each: created, closed.
  const auto n = notices();
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[1].body, (bytes{2, 0}));
}

TEST_F(FileStore, TheUcbListIsLogged) {
  log_ucb_list();
  EXPECT_TRUE(log_.contains("\tnone.\n"));
  ASSERT_EQ(status_of(xfile(test::create_request(7, {1}))), 0);
  EXPECT_EQ(log_.count(" (7)\n"), 1);
  EXPECT_TRUE(log_.contains("ucb list:\n"));
}

}  // namespace
}  // namespace qardoa::devcore::netnode
