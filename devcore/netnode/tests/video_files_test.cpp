#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/netnode_config.h"
#include "devcore/netnode/update_protocol.h"
#include "devcore/netnode/video_files.h"
#include "devcore/netnode/tests/file_transfer_support.h"

namespace qardoa::devcore::netnode {
namespace {

using devcore::test::file_exists;
using devcore::test::read_file;
using devcore::test::wait_until;
using test::bytes;
using test::device_simulator;
using test::umsg;

// An announcement of the clip in a user-data record's data.
bytes announcement(const std::string& name, uint8_t tag_size = 54) {
  bytes d(60, 0);
  d[7] = 0x78;
  d[9] = tag_size;
  d[10] = 0x86;
  d[11] = 3;
  std::copy(name.begin(), name.end(), d.begin() + 38);
  return d;
}

class VideoFiles : public test::file_transfer_test {
 protected:
  VideoFiles() {
    state().settings.udata_filter = true;
    state().settings.debug = debug_video;
    // The handler appends its argument count and its argument to a file.
    const std::string handler = dir_ / "fhandler";
    devcore::test::write_file(handler, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$(dirname \"$0\")/handled\"\n");
    ::chmod(handler.c_str(), 0755);
  }
  ~VideoFiles() override { stop_video_threads(); }

  // The record as it comes in a session packet of the device.
  void announce(device_simulator& sim, const bytes& data, uint16_t type = 2) {
    bytes record(8 + data.size());
    const uint8_t head[8] = {3, 0, number_++, 0, static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                             static_cast<uint8_t>(data.size()), 0};
    std::copy(head, head + 8, record.begin());
    std::copy(data.begin(), data.end(), record.begin() + 8);
    sim.session(0x49, record);
  }

  // The download the announcement started: its file id.
  uint32_t started_download() {
    uint32_t id = 0;
    EXPECT_TRUE(wait_until([&] {
      store_lock guard;
      if (files().downloads().empty()) return false;
      id = files().downloads().front()->file->file_id;
      return true;
    }));
    return id;
  }

  std::string handled() { return file_exists(dir_ / "handled") ? read_file(dir_ / "handled") : ""; }

  uint8_t number_ = 1;
};

TEST_F(VideoFiles, AnnouncementsAreChecked) {
  ASSERT_EQ(table().add_or_update(5, test::key_of(1), 0, nullptr), device_added);
  netnode_device& d = *table().find(5);
  const bytes good = announcement("clip.avi");
  struct filter_case {
    bytes data;
    uint16_t type;
    int32_t code;
    std::string line;
  };
  auto with = [&](std::size_t at, uint8_t v) {
    bytes b = good;
    b[at] = v;
    return b;
  };
  const std::vector<filter_case> cases = {
      {good, 3, -2, "filter_udata(): type 3 != 2\n"},
      {bytes(11, 0), 2, -3, "filter_udata(): size 11 too short\n"},
      {with(6, 1), 2, -4, "filter_udata(): data[6] 0x01 != 0\n"},
      {with(7, 0x77), 2, -5, "filter_udata(): data[7] 0x77 != 0x78\n"},
      {with(10, 0), 2, -6, "filter_udata(): data[10] 0x00 != 0x86\n"},
      {with(11, 4), 2, -7, "filter_udata(): data[11] 0x04 != 0x03\n"},
      {announcement("clip.avi", 53), 2, -8, "filter_udata(): tagsize 53 < 54\n"},
      {announcement(""), 2, -10, "filter_udata(): file name refused\n"},
      {announcement("a/b.avi"), 2, -10, "filter_udata(): file name refused\n"},
      {announcement("a\\b.avi"), 2, -10, "filter_udata(): file name refused\n"},
      {announcement("..avi"), 2, -10, "filter_udata(): file name refused\n"},
      {announcement("a\tb"), 2, -10, "filter_udata(): file name refused\n"},
      {announcement("abcdefghijklmnopqrst"), 2, -10, "filter_udata(): file name refused\n"},
  };
  for (const filter_case& c : cases) {
    SCOPED_TRACE(c.line);
    const int before = log_.count(c.line);
    EXPECT_EQ(filter_udata(d, c.type, c.data.data(), c.data.size()), c.code);
    EXPECT_EQ(log_.count(c.line), before + 1);
  }
  state().settings.udata_filter = false;
  EXPECT_EQ(filter_udata(d, 2, good.data(), good.size()), -1);
  EXPECT_TRUE(log_.contains("filter_udata(): flag=0\n"));
  EXPECT_TRUE(files().downloads().empty());

  // A name of 19 characters fits; one cut by the record's end stands as it is.
  std::string name;
  const bytes nineteen = announcement("abcdefghijklmnopqrs");
  EXPECT_TRUE(clip_name(nineteen.data(), nineteen.size(), name));
  EXPECT_EQ(name, "abcdefghijklmnopqrs");
  EXPECT_TRUE(clip_name(nineteen.data(), 42, name));
  EXPECT_EQ(name, "abcd");
}

TEST_F(VideoFiles, AShortTagGoesToTheHostAsUserData) {
  device_simulator sim = in_session(21);
  const bytes data = announcement("clip.avi", 53);
  announce(sim, data);
  EXPECT_TRUE(log_.contains("filter_udata(21 2 60): -8\n")) << log_.text();
  bool reported = false;
  for (const bytes& r : take_host().reports)
    if (r.size() == 10 + data.size() && r[0] == 0x13 && bytes(r.begin() + 10, r.end()) == data) reported = true;
  EXPECT_TRUE(reported);
  EXPECT_TRUE(files().downloads().empty());
}

TEST_F(VideoFiles, AClipIsFetchedStoredAnnouncedAndHandled) {
  devcore::test::manual_clock::set(devcore::test::utc_seconds(2027, 3, 1, 10, 0, 0));
  device_simulator sim = in_session(21);
  announce(sim, announcement("clip1.avi"));
  EXPECT_TRUE(log_.contains("filter_udata(21 2 60): 0\n"));
  const uint32_t id = started_download();
  EXPECT_TRUE(log_.contains("downloading video file\n"));
  const bytes content = test::content_of(2500);
  const uint32_t crc = crc_register(content.data(), content.size());
  sim.update(umsg(15, 0, id, 0, 0, 2500, test::le32(crc)));
  sim.update(umsg(16, 0, id, 0, 1500, 0, bytes(content.begin(), content.begin() + 1500)));
  sim.update(umsg(16, 0, id, 1500, 1000, 0, bytes(content.begin() + 1500, content.end())));
  sim.update(umsg(18, 0, id, 2500, crc));

  const std::string path = dir_ / "AVI/21/20270301/clip1.avi";
  ASSERT_TRUE(wait_until([&] { return handled() == "1|" + path + "\n"; })) << handled() << log_.text();
  EXPECT_EQ(read_file(path), std::string(content.begin(), content.end()));
  EXPECT_EQ(devcore::test::file_mode(path), 0640u);
  EXPECT_EQ(devcore::test::file_mode(dir_ / "AVI/21/20270301"), 0750u);
  EXPECT_TRUE(log_.contains("download_file(): file completion: 0\n"));
  EXPECT_TRUE(log_.contains("execl(" + dir_.path() + "/fhandler," + path + ")...\n"));
  EXPECT_TRUE(wait_until([&] { return log_.contains("waitpid("); }));
  EXPECT_EQ(files().find_file(id), nullptr);
  // Only notice 11: a held file has no notices 8 and 9.
  const auto n = notices();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].body, test::cat({11, 0}, {'c', 'l', 'i', 'p', '1', '.', 'a', 'v', 'i', 0}));
}

TEST_F(VideoFiles, AClipThatStopsHalfWayIsStoredAfter20Seconds) {
  devcore::test::manual_clock::set(devcore::test::utc_seconds(2027, 3, 2, 10, 0, 0));
  device_simulator sim = in_session(21);
  announce(sim, announcement("half.avi"));
  const uint32_t id = started_download();
  sim.update(umsg(15, 0, id, 0, 0, 2000, test::le32(0)));
  sim.update(umsg(16, 0, id, 0, 1000, 0, bytes(1000, 0xAB)));
  const std::string path = dir_ / "AVI/21/20270302/half.avi";
  ASSERT_TRUE(wait_until([&] {
    advance_ms(1000);
    return !handled().empty();
  })) << log_.text();
  EXPECT_EQ(read_file(path), std::string(1000, '\xAB'));
  EXPECT_TRUE(log_.contains("download_file(): file completion: -1\n"));
  EXPECT_TRUE(log_.contains("download incomplete!\n"));
  EXPECT_TRUE(log_.contains("ucb terminated\n"));
  EXPECT_TRUE(files().downloads().empty());
  EXPECT_EQ(files().find_file(id), nullptr);
  const auto n = notices();
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].body, test::cat({11, 0}, {'h', 'a', 'l', 'f', '.', 'a', 'v', 'i', 0}));
  EXPECT_EQ(n[1].body, test::cat(test::cat({10, 0}, test::le32(id)), test::le32(1000)));
}

TEST_F(VideoFiles, ClipsFollowTheLocalDateAtStoring) {
  const bytes data = {1, 2, 3};
  devcore::test::manual_clock::set(devcore::test::utc_seconds(2027, 3, 1, 23, 59, 0));
  EXPECT_EQ(store_clip(7, "a.avi", data.data(), data.size()), 0);
  devcore::test::manual_clock::set(devcore::test::utc_seconds(2027, 3, 2, 0, 1, 0));
  EXPECT_EQ(store_clip(7, "b.avi", data.data(), data.size()), 0);
  EXPECT_TRUE(file_exists(dir_ / "AVI/7/20270301/a.avi"));
  EXPECT_TRUE(file_exists(dir_ / "AVI/7/20270302/b.avi"));
  ASSERT_TRUE(wait_until([&] { return devcore::test::split_lines(handled()).size() == 2; }));
}

TEST_F(VideoFiles, TheHandlerGetsThePathAsItsOnlyArgument) {
  const std::string odd = "a b;$(x).avi";
  EXPECT_EQ(store_clip(7, odd, nullptr, 0), 0);
  EXPECT_EQ(write_test_file(), 0);
  EXPECT_EQ(read_file(dir_ / "test.txt"), "hello!\n");
  ASSERT_TRUE(wait_until([&] { return devcore::test::split_lines(handled()).size() == 2; }));
  const std::string text = handled();
  EXPECT_NE(text.find("1|" + dir_.path() + "/AVI/7/"), std::string::npos);
  EXPECT_NE(text.find("/" + odd + "\n"), std::string::npos);
  EXPECT_NE(text.find("1|" + dir_.path() + "/test.txt\n"), std::string::npos);
  stop_video_threads();
  EXPECT_EQ(log_.count("waitpid("), 2);
}

TEST_F(VideoFiles, AMissingHandlerIsLogged) {
  ::unlink((dir_ / "fhandler").c_str());
  EXPECT_EQ(handle_file(dir_ / "x"), 0);
  stop_video_threads();
  EXPECT_TRUE(log_.contains("execl(" + dir_.path() + "/fhandler," + dir_.path() + "/x): 2\n")) << log_.text();
}

}  // namespace
}  // namespace qardoa::devcore::netnode
