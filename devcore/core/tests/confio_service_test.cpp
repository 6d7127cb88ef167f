#include "devcore/core/confio_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "devcore/bip/le_bytes.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using bytes = std::vector<uint8_t>;

constexpr int64_t kStart = 1'750'000'000;

bytes le32(uint32_t v) {
  bytes b(4);
  put_le32(b.data(), v);
  return b;
}

bytes operator+(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bytes text(const std::string& s, bool ended = true) {
  bytes b(s.begin(), s.end());
  if (ended) b.push_back(0);
  return b;
}

// A request packet: tag, code, two bytes the service does not read, the
// fields and the CRC trailer.
bytes request(uint32_t tag, uint8_t code, const bytes& fields) {
  bytes p = le32(tag) + bytes{code, 0x11, 0x22, 0x33} + fields;
  return p + le32(confio_crc(p.data(), p.size()));
}

struct parsed_reply {
  uint32_t tag = 0;
  uint8_t code = 0;
  uint8_t byte5 = 0;
  bytes fields;
  int32_t i32(std::size_t at) const { return static_cast<int32_t>(get_le32(fields.data() + at)); }
};

std::string md5_hex(const bytes& digest) {
  std::string out;
  char two[3];
  for (uint8_t b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

class ConfioService : public ::testing::Test {
 protected:
  ConfioService() : clock_(kStart) {
    for (const char* sub : {"conf", "run", "data"}) ::mkdir((dir_ / sub).c_str(), 0755);
    std::snprintf(conf_path, sizeof conf_path, "%s", (dir_ / "conf").c_str());
    std::snprintf(run_path, sizeof run_path, "%s", (dir_ / "run").c_str());
    std::snprintf(data_path, sizeof data_path, "%s", (dir_ / "data").c_str());
    EXPECT_EQ(0, net_init());
    port_ = net_.connect();
    EXPECT_EQ(0, init_confio());
  }
  ~ConfioService() override {
    exit_confio();
    net_exit();
    test::reset_runtime();
  }

  // The one reply to the packet; none when the service sent nothing.
  std::optional<parsed_reply> exchange(const bytes& packet, int32_t expected_result = 0) {
    EXPECT_EQ(expected_result, net_.receive(port_, packet_type_confio, packet));
    const auto sent = net_.take_sent();
    if (sent.empty()) return std::nullopt;
    EXPECT_EQ(sent.size(), 1u);
    const bytes& r = sent[0].bytes;
    EXPECT_EQ(sent[0].type, packet_type_confio);
    EXPECT_EQ(sent[0].port, port_);
    EXPECT_GE(r.size(), 12u);
    EXPECT_EQ(confio_crc(r.data(), r.size()), 0u) << "reply CRC";
    EXPECT_EQ(get_le16(r.data() + 6), r.size() - 12);
    parsed_reply p;
    p.tag = get_le32(r.data());
    p.code = r[4];
    p.byte5 = r[5];
    p.fields.assign(r.begin() + 8, r.end() - 4);
    return p;
  }

  int32_t open(uint8_t kind, const std::string& name) {
    const auto r = exchange(request(1, confio_open, bytes{kind} + text(name)));
    EXPECT_TRUE(r && r->code == 0x40 && r->fields.size() == 4);
    return r ? r->i32(0) : 0;
  }
  int32_t write(int32_t handle, uint32_t offset, const std::string& data) {
    const auto r = exchange(request(2, confio_write, le32(handle) + le32(offset) +
                                                         le32(static_cast<uint32_t>(data.size())) +
                                                         text(data, false)));
    EXPECT_TRUE(r && r->code == 0x45 && r->fields.size() == 12);
    return r ? r->i32(8) : 0;
  }
  // The read result and the bytes that came with it.
  std::pair<int32_t, std::string> read(int32_t handle, uint32_t offset, uint32_t count) {
    const auto r = exchange(request(3, confio_read, le32(handle) + le32(offset) + le32(count)));
    EXPECT_TRUE(r && r->code == 0x44 && r->fields.size() >= 12);
    if (!r) return {0, ""};
    EXPECT_EQ(r->i32(0), handle);
    EXPECT_EQ(static_cast<uint32_t>(r->i32(4)), offset);
    return {r->i32(8), std::string(r->fields.begin() + 12, r->fields.end())};
  }
  // Status and size.
  std::pair<int32_t, uint32_t> info(int32_t handle) {
    const auto r = exchange(request(4, confio_information, le32(handle)));
    EXPECT_TRUE(r && r->code == 0x42 && r->fields.size() == 12);
    return r ? std::pair{r->i32(4), static_cast<uint32_t>(r->i32(8))} : std::pair{0, 0u};
  }
  int32_t remove(int32_t handle) {
    const auto r = exchange(request(5, confio_delete, le32(handle)));
    EXPECT_TRUE(r && r->code == 0x46 && r->fields.size() == 4);
    return r ? r->i32(0) : 0;
  }
  int32_t rename(int32_t handle, uint8_t kind, const bytes& name) {
    const auto r = exchange(request(6, confio_rename, le32(handle) + bytes{kind} + name));
    EXPECT_TRUE(r && r->code == 0x47 && r->fields.size() == 4);
    return r ? r->i32(0) : 0;
  }

  test::log_capture log_;
  test::manual_clock clock_;
  test::temp_dir dir_;
  test::fake_net_driver net_;
  int32_t port_ = 0;
};

TEST_F(ConfioService, SameNameAndKindShareAHandleAnotherKindGetsANewOne) {
  const uint32_t seed = confio_seed(static_cast<uint32_t>(kStart));
  EXPECT_EQ(confio_last_handle(), seed);
  const int32_t a = open(4, "a.txt");
  EXPECT_EQ(static_cast<uint32_t>(a), (seed + 1) & 0x7FFFFFFF);
  EXPECT_EQ(open(4, "a.txt"), a);
  const int32_t b = open(2, "a.txt");
  EXPECT_NE(b, a);
  EXPECT_EQ(static_cast<uint32_t>(b), (seed + 2) & 0x7FFFFFFF);
  EXPECT_EQ(confio_handle_count(), 2u);
  EXPECT_TRUE(log_.contains("confio: get_handle(): creating new\n"));
}

TEST_F(ConfioService, TemporaryFilesAreNumberedFromTheServiceStart) {
  for (const char* expected : {"1.tmp", "2.tmp"}) {
    const auto r = exchange(request(9, confio_new_temporary, bytes{4}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, 0x41);
    EXPECT_EQ(r->tag, 9u);
    EXPECT_EQ(write(r->i32(0), 0, "x"), 1);
    EXPECT_EQ(test::read_file(dir_ / ("data/" + std::string(expected))), "x");
  }
}

TEST_F(ConfioService, WriteReadInformationDigestAndDelete) {
  const int32_t h = open(4, "notes.txt");
  EXPECT_EQ(info(h), std::pair(-3, 0u));  // not there yet
  EXPECT_EQ(read(h, 0, 10).first, confio_cannot_open);
  EXPECT_EQ(write(h, 0, "hello"), 5);  // a write creates the file
  EXPECT_EQ(write(h, 5, " world"), 6);
  EXPECT_EQ(test::read_file(dir_ / "data/notes.txt"), "hello world");
  EXPECT_EQ(info(h), std::pair(1, 11u));
  EXPECT_EQ(read(h, 6, 100), std::pair(5, std::string("world")));
  EXPECT_EQ(read(h, 11, 4), std::pair(0, std::string()));
  EXPECT_EQ(read(h, 5000, 4), std::pair(0, std::string()));

  const auto d = exchange(request(7, confio_digest, le32(h)));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->code, 0x43);
  ASSERT_EQ(d->fields.size(), 20u);
  EXPECT_EQ(md5_hex(bytes(d->fields.begin() + 4, d->fields.end())),
            "5eb63bbbe01eeed093cb22bb8f5acdc3");  // MD5 of "hello world"

  EXPECT_EQ(remove(h), 0);
  EXPECT_FALSE(test::file_exists(dir_ / "data/notes.txt"));
  EXPECT_EQ(remove(h), confio_refused);  // the handle stays, the file is gone
  EXPECT_EQ(info(h), std::pair(-3, 0u));
  const auto zeros = exchange(request(7, confio_digest, le32(h)));
  ASSERT_TRUE(zeros);
  EXPECT_EQ(zeros->fields, le32(h) + bytes(16, 0));
}

TEST_F(ConfioService, ReadsAtMost1024BytesAndInformationTellsAFolder) {
  test::write_file(dir_ / "data/big.bin", std::string(3000, 'b'));
  const int32_t h = open(4, "big.bin");
  EXPECT_EQ(read(h, 100, 5000).first, 1024);
  ::mkdir((dir_ / "data/sub").c_str(), 0755);
  EXPECT_EQ(info(open(4, "sub")).first, 0);
}

TEST_F(ConfioService, RenameReplacesTheTargetAndTheHandleKeepsItsOldPath) {
  test::write_file(dir_ / "conf/dw.conf.tmp", "new");
  test::write_file(dir_ / "conf/dw.conf", "old");
  const int32_t h = open(0, "dw.conf.tmp");
  EXPECT_EQ(rename(h, 2, text("dw.conf")), 0);
  EXPECT_EQ(test::read_file(dir_ / "conf/dw.conf"), "new");
  EXPECT_FALSE(test::file_exists(dir_ / "conf/dw.conf.tmp"));
  EXPECT_EQ(info(h).first, -3);
  EXPECT_EQ(rename(h, 0, text("again")), confio_refused);
  EXPECT_EQ(rename(0x7FFFFFFF, 0, text("x")), confio_unknown_handle);
}

TEST_F(ConfioService, UnusedHandlesExpireAfter300Seconds) {
  const int32_t used = open(4, "used.txt");
  const int32_t idle = open(4, "idle.txt");
  test::manual_clock::advance(200);
  EXPECT_EQ(write(used, 0, "u"), 1);  // refreshes only this one
  test::manual_clock::advance(100);
  EXPECT_EQ(write(idle, 0, "i"), confio_unknown_handle);
  EXPECT_TRUE(log_.contains("confio: handle " + std::to_string(idle) + " deleted\n"));
  EXPECT_EQ(info(used).first, 1);
  EXPECT_EQ(read(idle, 0, 1).first, confio_unknown_handle);
  EXPECT_EQ(remove(idle), confio_unknown_handle);
  EXPECT_EQ(confio_handle_count(), 1u);
}

TEST_F(ConfioService, RestartRepliesWithItsResultInByte5) {
  const auto r = exchange(request(0xABCD, confio_restart, {}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->tag, 0xABCDu);
  EXPECT_EQ(r->code, 0x46);
  EXPECT_EQ(r->byte5, 0xF6);
  EXPECT_TRUE(r->fields.empty());
  EXPECT_TRUE(log_.contains("confio: confio_reboot\n"));
}

TEST_F(ConfioService, MalformedPacketsGetNoReply) {
  bytes bad_crc = request(1, confio_open, bytes{4} + text("a"));
  bad_crc.back() ^= 0x01;
  struct refused_case {
    bytes packet;
    const char* line;
  };
  const refused_case cases[] = {
      {bytes(11, 0), "confio: packet too small (11/8)\n"},
      {bad_crc, "confio: packet crc error\n"},
      {request(1, 0x29, {}), "confio: code 0x29 not supported\n"},
      {request(1, 0x1F, {}), "confio: code 0x1f not supported\n"},
      {request(1, confio_read, le32(1) + le32(0)), "confio: code 0x24: request too short\n"},
      {request(1, confio_open, {}), "confio: code 0x20: request too short\n"},
      {request(1, confio_rename, le32(1)), "confio: code 0x27: request too short\n"},
  };
  for (const refused_case& c : cases) {
    EXPECT_FALSE(exchange(c.packet, -1)) << c.line;
    EXPECT_TRUE(log_.contains(c.line)) << c.line;
  }
  EXPECT_EQ(confio_handle_count(), 0u);
}

TEST_F(ConfioService, NamesThatLeaveTheFolderOrPlaceAPlugInAreRefused) {
  ::symlink("/tmp", (dir_ / "data/out").c_str());
  const std::string long_name(confio_path_max - std::strlen(data_path), 'n');  // one too many
  struct refused_name {
    uint8_t kind;
    bytes name;
  };
  const refused_name cases[] = {
      {4, text("/etc/passwd")},    {4, text("../conf/dw.conf")}, {4, text("a/../../x")},
      {4, text("..")},             {4, text("")},                {4, text(long_name)},
      {4, text("unended", false)}, {4, text("out/x.txt")},       {1, text("evil.so")},
      {1, text("evil.SO")},        {3, text("../../x")},
  };
  for (const refused_name& c : cases) {
    const auto r = exchange(request(1, confio_open, bytes{c.kind} + c.name));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->i32(0), -1) << std::string(c.name.begin(), c.name.end());
  }
  EXPECT_EQ(confio_handle_count(), 0u);
  EXPECT_GT(open(4, long_name.substr(1)), 0);  // 311 characters fit
  EXPECT_GT(open(4, "plugin.so"), 0);          // a library outside the run folder is data

  const int32_t h = open(4, "ok.txt");
  for (const refused_name& c : cases) EXPECT_EQ(rename(h, c.kind, c.name), confio_refused);
}

TEST_F(ConfioService, LinksInTheFolderAreNotFollowed) {
  test::write_file(dir_ / "secret.txt", "secret");
  ::symlink((dir_ / "secret.txt").c_str(), (dir_ / "data/link").c_str());
  const int32_t h = open(4, "link");
  EXPECT_EQ(read(h, 0, 100).first, confio_cannot_open);
  EXPECT_EQ(write(h, 0, "overwritten"), confio_cannot_open);
  EXPECT_EQ(info(h).first, 0);  // the link itself, not a regular file
  EXPECT_EQ(test::read_file(dir_ / "secret.txt"), "secret");

  // A folder swapped for a link after the handle was made leads nowhere.
  ::mkdir((dir_ / "data/d").c_str(), 0755);
  const int32_t inner = open(4, "d/f.txt");
  ::rmdir((dir_ / "data/d").c_str());
  ::symlink(dir_.path().c_str(), (dir_ / "data/d").c_str());
  EXPECT_EQ(write(inner, 0, "x"), confio_cannot_open);
  EXPECT_FALSE(test::file_exists(dir_ / "f.txt"));
}

TEST_F(ConfioService, WriteCountBeyondTheDataIsRefused) {
  const int32_t h = open(4, "w.txt");
  const auto r = exchange(request(2, confio_write, le32(h) + le32(0) + le32(10) + text("abc", false)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->i32(8), confio_refused);
  EXPECT_FALSE(test::file_exists(dir_ / "data/w.txt"));
  // A write starts at most at the end of the file: no holes.
  EXPECT_EQ(write(h, 1, "x"), confio_refused);
  EXPECT_FALSE(test::file_exists(dir_ / "data/w.txt"));
  EXPECT_EQ(write(h, 0, "ab"), 2);
  EXPECT_EQ(write(h, 2, "cd"), 2);
  EXPECT_EQ(write(h, 0xFFFFFFF0u, "x"), confio_refused);
  EXPECT_EQ(test::read_file(dir_ / "data/w.txt"), "abcd");
  // A count above 1,024 writes 1,024 bytes when they are there.
  const auto big = exchange(request(2, confio_write, le32(h) + le32(0) + le32(5000) + bytes(1100, 'z')));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->i32(8), 1024);
}

TEST_F(ConfioService, ExitRemovesTheHandler) {
  EXPECT_EQ(0, exit_confio());
  EXPECT_EQ(-1, net_.receive(port_, packet_type_confio, request(1, confio_restart, {})));
  EXPECT_TRUE(net_.take_sent().empty());
  EXPECT_TRUE(log_.contains("confio: unregister_handler(): 0\n"));
  EXPECT_EQ(0, init_confio());
}

}  // namespace
}  // namespace qardoa::devcore
