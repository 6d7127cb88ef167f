#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "devcore/core/dev_drivers.h"
#include "devcore/core/dioc.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/runtime_log.h"
#include "devcore/netnode/device_requests.h"
#include "devcore/netnode/netnode_lifecycle.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/requests.h"
#include "devcore/netnode/tests/device_codec.h"
#include "devcore/netnode/tests/file_transfer_support.h"
#include "devcore/netnode/udp_servers.h"
#include "devcore/netnode/video_files.h"

namespace qardoa::devcore::netnode {
namespace {

using devcore::test::read_file;
using devcore::test::wait_until;
using devcore::test::write_file;
using test::bytes;
using test::le32;

struct dioc_answer {
  uint16_t id = 0;
  uint16_t status = 0;
  bytes data;
  bool operator==(const dioc_answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const dioc_answer& a) {
  os << "{id " << a.id << " status " << a.status << " data";
  for (uint8_t b : a.data) os << ' ' << static_cast<int>(b);
  return os << '}';
}

// The driver registered and started as the runtime sees it; requests come
// from the host's port through the runtime's DIOC intake.
class DeviceRequests : public test::file_transfer_test {
 protected:
  DeviceRequests() {
    state().table_path = dir_ / "netnode.tab";
    state().started = true;
    EXPECT_GE(register_dev(&netnode_descriptor()), 0);
    const char* words[] = {"netnode", nullptr};
    EXPECT_EQ(dev_conf(words), 0);
  }
  ~DeviceRequests() override {
    stop_video_threads();
    unregister_dev(&netnode_descriptor());
  }

  // Request code, data and address words (the count is added).
  void request(uint16_t code, const bytes& data, const std::vector<int16_t>& words = {21, 0},
               uint16_t id = 7) {
    bytes p{0, 0, 1, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
            static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
    p.insert(p.end(), data.begin(), data.end());
    const auto k = static_cast<int16_t>(words.size());
    p.push_back(static_cast<uint8_t>(k));
    p.push_back(static_cast<uint8_t>(k >> 8));
    for (int16_t w : words) {
      p.push_back(static_cast<uint8_t>(w));
      p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
    }
    p[0] = static_cast<uint8_t>(p.size());
    p[1] = static_cast<uint8_t>(p.size() >> 8);
    net_.receive(port_, packet_type_dioc, p);
  }

  // A server command through request code 9.
  void command(const bytes& cmd, uint16_t id = 7) { request(9, cmd, {21, 0}, id); }

  // Runs the host-message timer and sorts what the host got: DIOC answers
  // with their data, and host messages, which it confirms.
  void drain() {
    for (int round = 0; round < 64; ++round) {
      hmsg_tick();
      const auto sent = net_.take_sent();
      if (sent.empty()) break;
      for (const auto& p : sent) {
        const bytes& b = p.bytes;
        if (b.size() < 8) continue;
        const uint16_t sub = le16_at(&b[2]);
        const std::size_t n = le16_at(&b[6]);
        if (sub == dioc_response && b.size() >= 10) {
          answers_.push_back({le16_at(&b[4]), le16_at(&b[6]), bytes(b.begin() + 10, b.end())});
        } else if (sub == dioc_host_message && b.size() >= 8 + n) {
          reports_.emplace_back(b.begin() + 8, b.begin() + 8 + static_cast<long>(n));
          net_.receive(port_, packet_type_dioc, {8, 0, 4, 0, b[4], b[5], 0, 0});
        }
      }
    }
  }

  std::vector<dioc_answer> answers() {
    drain();
    return std::exchange(answers_, {});
  }

  dioc_answer only_answer() {
    const auto a = answers();
    EXPECT_EQ(a.size(), 1u);
    return a.empty() ? dioc_answer{} : a.front();
  }

  std::vector<bytes> reports() {
    drain();
    return std::exchange(reports_, {});
  }

  // The command tag the device received: 3, length, number, type, data, 0.
  bytes sent_tag(const netnode_device& d) {
    command_pass();
    const auto sent = take_datagrams();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return {};
    const auto opened = test::open_server_packet(sent.back(), d.session_key_block);
    EXPECT_TRUE(opened);
    return opened ? bytes(opened->payload.begin() + 8, opened->payload.end()) : bytes{};
  }

  // A device command: id, type t, data.
  static bytes device_command(uint32_t id, uint8_t t, const bytes& data) {
    bytes c{18};
    const bytes i = le32(id);
    c.insert(c.end(), i.begin(), i.end());
    c.push_back(0);
    c.push_back(t);
    c.insert(c.end(), data.begin(), data.end());
    return c;
  }

  static bytes xcmd(uint32_t id, uint32_t cmdid, const bytes& inner) {
    bytes c{22, 0, 0, 0};
    for (uint32_t v : {id, cmdid, 3u, 7000u, static_cast<uint32_t>(inner.size())}) {
      const bytes w = le32(v);
      c.insert(c.end(), w.begin(), w.end());
    }
    c.insert(c.end(), inner.begin(), inner.end());
    return c;
  }

  std::vector<dioc_answer> answers_;
  std::vector<bytes> reports_;
};

struct refusal_case {
  const char* what;
  std::vector<int16_t> words;
  bool started;
  uint16_t status;
};

TEST_F(DeviceRequests, AddressesNotForThePlugInAreRefused) {
  const refusal_case cases[] = {
      {"K of 2 with word 2 = 1", {21, 1}, true, 147},
      {"K of 4", {21, 0, 0, 0}, true, 134},
      {"K of 1", {21}, true, 147},
      {"K of 6 without the 1 in word 5", {21, 0, 5, 0, 0, 0}, true, 142},
      {"not initialised", {21, 0}, false, 142},
  };
  for (const refusal_case& c : cases) {
    state().started = c.started;
    request(8, {}, c.words);
    EXPECT_EQ(only_answer(), (dioc_answer{7, c.status, {}})) << c.what;
  }
  EXPECT_TRUE(log_.contains("netnode_dioc(): invalid address size\n"));
  EXPECT_TRUE(log_.contains("netnode_dioc(): invalid address\n"));
  EXPECT_TRUE(log_.contains("netnode_dioc(): not initialized\n"));
}

TEST_F(DeviceRequests, TableFileBytesAtThePortsOffset) {
  std::string file(0x10020, '\0');
  file[0x10010] = 0x5A;
  file[0x1001F] = 0x77;
  write_file(state().table_path, file);
  net_.receive(port_, packet_type_dioc, {8, 0, 5, 0, 5, 0, 1, 0});  // option 5 = 1
  request(0, {0x10, 0x00});
  EXPECT_EQ(only_answer(), (dioc_answer{7, 0, {0x5A}}));

  request(1, {0x11, 0x00, 0xC3});
  EXPECT_EQ(only_answer().status, 0);
  request(6, {0x10, 0x00, 4, 0});
  EXPECT_EQ(only_answer(), (dioc_answer{7, 0, {0x5A, 0xC3, 0, 0}}));

  // Past the end the file reads as zeros.
  request(6, {0x1E, 0x00, 4, 0});
  EXPECT_EQ(only_answer(), (dioc_answer{7, 0, {0, 0x77, 0, 0}}));

  request(7, {0x00, 0x00, 3, 0, 'a', 'b', 'c'});
  EXPECT_EQ(only_answer().status, 0);
  EXPECT_EQ(read_file(state().table_path).substr(0x10000, 3), "abc");

  request(6, {0x10, 0x00, 0, 0});
  EXPECT_EQ(only_answer(), (dioc_answer{7, 0, {}})) << "nothing to read";

  // A count of 0 cuts the file at the offset.
  request(7, {0x02, 0x00, 0, 0});
  EXPECT_EQ(only_answer().status, 0);
  EXPECT_EQ(read_file(state().table_path).size(), 0x10002u);
}

TEST_F(DeviceRequests, AMissingTableFileAnswersMinusOne) {
  request(0, {0, 0});
  EXPECT_EQ(only_answer(), (dioc_answer{7, 0xFFFF, {}}));
}

TEST_F(DeviceRequests, RequestCodesWithoutActionAndShortDataAreRefused) {
  for (uint16_t code : {3, 4, 11, 200}) {
    request(code, {0, 0, 0, 0});
    EXPECT_EQ(only_answer().status, 144) << code;
  }
  const std::pair<uint16_t, bytes> short_ones[] = {
      {0, {0x10}}, {1, {0, 0}}, {6, {0, 0, 1}}, {7, {0, 0, 3, 0, 'a', 'b'}}, {9, {}}, {10, {5, 1, 2}}};
  for (const auto& [code, data] : short_ones) {
    request(code, data);
    EXPECT_EQ(only_answer().status, 129) << code;
  }
}

TEST_F(DeviceRequests, StateReloadAndReset) {
  request(8, {});
  EXPECT_EQ(only_answer(), (dioc_answer{7, 0, {255}})) << "servers not running";
  state().settings.resets_disabled = true;
  request(5, {});
  EXPECT_EQ(only_answer().status, 0xFFFF);
  EXPECT_TRUE(log_.contains("netnode: reset cmd ignored.\n"));
}

TEST_F(DeviceRequests, ADeviceAddressedRequestIsAnsweredWhenItsRecordIsDiscarded) {
  request(3, {}, {21, 0, 0x0005, 0x0001, 1, 0});
  EXPECT_TRUE(answers().empty());
  {
    std::lock_guard guard(request_lock());
    ASSERT_EQ(cmd_queue().size(), 1u);
    EXPECT_EQ(cmd_queue().first()->device_id, 0x00010005u);
    EXPECT_EQ(cmd_queue().first()->mode, req_dioc);
  }
  command_pass();
  EXPECT_EQ(only_answer().status, 144);
  EXPECT_TRUE(log_.contains("netnode: req mode 0\n"));
}

TEST_F(DeviceRequests, AnUnknownServerCommandIsMalformed) {
  command({0x77, 1, 2});
  EXPECT_EQ(only_answer().status, 129);
  EXPECT_TRUE(log_.contains("netnode cmd: unknown code 77\n"));
  EXPECT_TRUE(log_.contains("req(770102)\n"));
  command({13, 5});
  EXPECT_EQ(only_answer().status, 129) << "a query other than 17";
}

TEST_F(DeviceRequests, AnXcmdIsCompletedAtOnceBeforeTheDeviceAnswers) {
  netnode_device& d = session_device(40);
  command(xcmd(40, 0xABCD, device_command(999, 7, {1, 2, 3})), 21);
  EXPECT_EQ(only_answer(), (dioc_answer{21, 0, {}}));
  EXPECT_EQ(sent_tag(d), (bytes{3, 5, 1, 7, 1, 2, 3, 0}));
  {
    std::lock_guard guard(request_lock());
    ASSERT_EQ(wait_list().size(), 1u);
    EXPECT_EQ(wait_list().first()->cmdid, 0xABCDu);
    EXPECT_EQ(wait_list().first()->rcb, nullptr);
  }
  EXPECT_TRUE(complete_command_ack(d, 1, 0));
  EXPECT_TRUE(answers().empty()) << "one answer only";
}

TEST_F(DeviceRequests, MalformedXcmdsAreRefused) {
  session_device(40);
  const bytes good = xcmd(40, 1, device_command(40, 7, {1}));
  bytes small(good.begin(), good.begin() + 30);
  bytes not_18 = good;
  not_18[24] = 19;
  bytes beyond = good;
  beyond[20] = 200;  // the inner length runs past the request
  bytes inner6 = xcmd(40, 1, {18, 0, 0, 0, 0, 0, 7});
  inner6[20] = 6;
  const bytes head_only{22, 0, 0, 0, 40};
  for (const bytes& c : {small, not_18, beyond, inner6, head_only}) {
    command(c);
    EXPECT_EQ(only_answer().status, 129);
  }
  EXPECT_TRUE(log_.contains("netnode cmd 16 too small\n"));
  EXPECT_EQ(log_.count("netnode xcmd "), 3);
  EXPECT_EQ(req_count(), 0u);
}

TEST_F(DeviceRequests, DevicesThatCannotTakeACommand) {
  netnode_device& d = session_device(41);
  command(device_command(42, 7, {1}));
  EXPECT_EQ(only_answer().status, 133);
  d.in_session = 0;
  command(device_command(41, 7, {1}));
  EXPECT_EQ(only_answer().status, 128);
  EXPECT_TRUE(log_.contains("netnode_parse_cmd(): device 41 session expired\n"));
  d.registered = 0;
  command(device_command(41, 7, {1}));
  EXPECT_EQ(only_answer().status, 128);
  EXPECT_TRUE(log_.contains("netnode_parse_cmd(): device 41 not registered\n"));
  d.registered = 1;
  d.in_session = 1;
  command(device_command(41, 1, {1, 0, 0, 0, 0}));
  EXPECT_EQ(only_answer().status, 129) << "t = 1 with 5 data bytes";
  command({18, 41, 0, 0});
  EXPECT_EQ(only_answer().status, 129);
  EXPECT_EQ(req_count(), 0u);
}

struct conversion_case {
  const char* what;
  uint8_t t;
  bytes data;  // c, u, z, d, -, p, …
  uint8_t numbered;
  bytes tag;   // after 3, length, number
};

TEST_F(DeviceRequests, CommandConversions) {
  const conversion_case cases[] = {
      {"application command", 1, {3, 0, 2, 0, 0, 9, 0xEE}, 1, {0xA1, 0x32, 0xEE}},
      {"application command, zone 20", 1, {3, 0, 20, 0, 0, 9}, 1, {0xA1, 0xD3, 0x14}},
      {"unnumbered session", 1, {3, 0, 2, 0, 0, 9}, 0, {1, 3, 0, 2, 0, 0, 9}},
      {"service command", 1, {17, 0, 0, 0, 0, 9, 0x44, 0x55}, 1, {0xA0, 0x44, 0x55}},
      {"t = 2 goes as type 0", 2, {3, 0, 2, 0, 0, 9}, 1, {0, 3, 0, 2, 0, 0, 9}},
      {"t = 0 goes as it is", 0, {3, 0, 2, 0, 0, 9}, 1, {0, 3, 0, 2, 0, 0, 9}},
      {"t of 3 or more", 5, {1}, 1, {5, 1}},
      {"c = 5 with t = 1", 1, {5, 0, 0, 0, 0, 9}, 1, {0xA1, 0x50}},
  };
  netnode_device& d = session_device(50);
  for (const conversion_case& c : cases) {
    d.numbered = c.numbered;
    command(device_command(50, c.t, c.data));
    EXPECT_TRUE(answers().empty()) << c.what << ": answered by the device";
    bytes tag = sent_tag(d);
    ASSERT_GE(tag.size(), 4u) << c.what;
    EXPECT_EQ(tag[2], d.cmd_number) << c.what;
    EXPECT_EQ(bytes(tag.begin() + 3, tag.end() - 1), c.tag) << c.what;
    EXPECT_TRUE(complete_command_ack(d, d.cmd_number, 0));
    EXPECT_EQ(only_answer(), (dioc_answer{7, 0, {}})) << c.what;
  }
  EXPECT_TRUE(log_.contains("dev 50: convcmd: 0\n"));
}

TEST_F(DeviceRequests, ServiceCommandsOtherThan17AreNotSupported) {
  session_device(50).numbered = 1;
  command(device_command(50, 1, {18, 0, 0, 0, 0, 0, 1, 2}));
  EXPECT_EQ(only_answer().status, 144);
  command(device_command(50, 1, {17, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(only_answer().status, 129) << "without data byte 7";
  EXPECT_EQ(req_count(), 0u);
}

struct state_case {
  uint8_t t, c;
  uint8_t avail;
  uint32_t state;
  bool sent;
};

TEST_F(DeviceRequests, StateAnswersOfThePlugIn) {
  const state_case cases[] = {
      {0, 2, 0, 8, false},    {1, 1, 0, 1, false},   {1, 3, 0x80, 7, false},
      {0, 4, 0x01, 7, false}, {1, 6, 0, 1, true},    {0, 6, 0x01, 12, true},
  };
  netnode_device& d = session_device(60);
  d.numbered = 1;
  for (const state_case& c : cases) {
    d.avail = c.avail;
    command(device_command(60, c.t, {c.c, 0, 0, 0, 0, 0x42}));
    const auto r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (bytes{0x12, 60, 0, 0, 0, 0xFF, 1, 1, static_cast<uint8_t>(c.state), 0, 0, 0, 0x42}));
    if (c.sent) {
      EXPECT_TRUE(answers().empty());
      sent_tag(d);
      EXPECT_TRUE(complete_command_ack(d, d.cmd_number, 0));
    } else {
      command_pass();
      EXPECT_TRUE(take_datagrams().empty());
    }
    EXPECT_EQ(only_answer(), (dioc_answer{7, 0, {}}));
  }
  EXPECT_EQ(req_count(), 0u);
}

TEST_F(DeviceRequests, CommandNumbersSkipZeroAndOneAfter255) {
  netnode_device& d = session_device(70);
  d.cmd_number = 254;
  for (uint8_t expected : {255, 2, 3}) {
    command(device_command(70, 5, {1}));
    EXPECT_EQ(sent_tag(d)[2], expected);
    EXPECT_TRUE(complete_command_ack(d, expected, 0));
  }
  EXPECT_EQ(next_cmd_number(0), 1);
}

TEST_F(DeviceRequests, AnAddressEntryOpensTheAddressReports) {
  netnode_device& d = session_device(71);
  d.addr_report_countdown = 0xFFFFFFF0u;
  // 'x', 1, 0, then 6 bytes of entries: [2]['5' 3] [2][7 7]
  command(device_command(71, 0, {'x', 1, 0, 6, 0, 2, '5', 3, 2, 7, 7}));
  EXPECT_EQ(d.addr_report_countdown, 10u);
  EXPECT_TRUE(log_.contains("startaddressportchangereport(71)\n"));
  EXPECT_EQ(sent_tag(d)[3], 0);
}

TEST_F(DeviceRequests, UserDataForADevice) {
  netnode_device& d = session_device(80);
  const bytes udata{19, 80, 0, 0, 0, 0, 0x34, 0x12, 3, 0, 'a', 'b', 'c'};
  command(udata);
  EXPECT_EQ(only_answer().status, 0);
  EXPECT_EQ(udata_queue_size(d), 1u);
  {
    std::lock_guard guard(request_lock());
    EXPECT_EQ(d.udata_queue->data, (bytes{0x34, 0x12, 3, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(d.udata_queue->mode, req_udata);
  }
  bytes too_long = udata;
  too_long[8] = 4;
  command(too_long);
  EXPECT_EQ(only_answer().status, 134);
  command({19, 80, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(only_answer().status, 134);
  command({19, 81, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(only_answer().status, 133);
  d.in_session = 0;
  command({19, 80, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(only_answer().status, 128);
  EXPECT_EQ(udata_queue_size(d), 1u);
}

TEST_F(DeviceRequests, QueryReglamentAndCandidateList) {
  command({13, 17, 0, 0, 0, 0x5C});
  EXPECT_EQ(only_answer().status, 0);
  EXPECT_EQ(reports(), (std::vector<bytes>{{0x46, 0x31, 0, 0, 0, 0x5C}}));
  command({5, 1, 0});
  command({5, 1, 3});
  command({5, 0});
  for (const auto& a : answers()) EXPECT_EQ(a.status, 0);
  EXPECT_TRUE(log_.contains("REGLAMENT20 START 1200\n"));
  EXPECT_TRUE(log_.contains("REGLAMENT20 START 180\n"));
  EXPECT_TRUE(log_.contains("REGLAMENT20 STOP\n"));
  command({57});
  EXPECT_EQ(only_answer().status, 0);
  EXPECT_TRUE(state().candidate_report_requested);
}

TEST_F(DeviceRequests, TheCountedFormCarriesTheSameCommands) {
  request(10, {6, 13, 17, 0, 0, 0, 0x01, 0xEE});
  EXPECT_EQ(only_answer().status, 0);
  EXPECT_EQ(reports(), (std::vector<bytes>{{0x46, 0x31, 0, 0, 0, 0x01}}));
}

TEST_F(DeviceRequests, MaintenanceCommands) {
  netnode_device& d = session_device(90);
  d.period = 100;
  counters().received = 5;
  counters().sent = 6;
  const std::vector<bytes> commands = {{235, 0}, {235, 1, 3}, {235, 3}, {235, 4}, {235, 3},
                                       {235, 5}, {235, 6},    {235, 2}, {235, 9}, {235, 248, 0, 9},
                                       {235, 77}};
  for (const bytes& c : commands) {
    command(c);
    EXPECT_EQ(only_answer().status, 0) << static_cast<int>(c[1]);
  }
  EXPECT_EQ(state().settings.verbosity, 3);
  EXPECT_TRUE(log_.contains("netnode: server cmd: 0x00\n"));
  EXPECT_TRUE(log_.contains("device id=90       tick="));
  EXPECT_TRUE(log_.contains(" sf=1 time=100 timer="));
  EXPECT_TRUE(log_.contains(" registration=1\n"));
  EXPECT_TRUE(log_.contains("verbose 3\n"));
  EXPECT_TRUE(log_.contains("netnode: total rx 5(0), tx 6 0 0\n"));
  EXPECT_TRUE(log_.contains("netnode: total rx 0(0), tx 0 0 0\n"));
  EXPECT_TRUE(log_.contains("free buffers: "));
  EXPECT_TRUE(log_.contains("server 0: 1 "));
  EXPECT_TRUE(log_.contains("file list:\n"));
  EXPECT_TRUE(log_.contains("downloads:\n"));
  EXPECT_TRUE(log_.contains("unregister_dev(9) - not yet supported\n"));
  command({235});
  command({235, 1});
  for (const auto& a : answers()) EXPECT_EQ(a.status, 129);
}

TEST_F(DeviceRequests, TheTestFileIsWrittenAndHandled) {
  const std::string handler = dir_ / "fhandler";
  write_file(handler, "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/handled\"\n");
  ::chmod(handler.c_str(), 0755);
  command({235, 12});
  EXPECT_EQ(only_answer().status, 0);
  EXPECT_EQ(read_file(dir_ / "test.txt"), "hello!\n");
  ASSERT_TRUE(wait_until([&] { return devcore::test::file_exists(dir_ / "handled"); }));
  EXPECT_TRUE(wait_until([&] { return read_file(dir_ / "handled") == dir_ / "test.txt\n"; }));
}

TEST_F(DeviceRequests, TheLoadTestSendsAddressReportsForTheDevicesInTurn) {
  session_device(100);
  session_device(101);
  command({235, 11, 1});
  EXPECT_EQ(only_answer().status, 0);
  EXPECT_TRUE(log_.contains("generated 1000 messages.\n"));
  EXPECT_EQ(log_.count("dev 100 ip address changed to "), 500);
  EXPECT_EQ(log_.count("dev 101 ip address changed to "), 500);
}

TEST_F(DeviceRequests, TheStatisticsFlushWritesTodaysFile) {
  command({235, 10});
  EXPECT_EQ(only_answer().status, 0);
  EXPECT_TRUE(log_.contains("flush_stats()\n"));
  EXPECT_TRUE(log_.contains("stat file 0 entries written\n"));
  rt_datetime now{};
  get_rt_datetime(&now);
  char path[260];
  ASSERT_EQ(build_ravix_log_path(path, &now, "ravixsvc.stat"), 0);
  EXPECT_TRUE(devcore::test::file_exists(path));
}

}  // namespace
}  // namespace qardoa::devcore::netnode
