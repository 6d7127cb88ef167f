#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devcore/core/host_symbols.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using test::manual_clock;
using test::read_file;
using test::split_lines;
using test::temp_dir;
using test::utc_seconds;

constexpr uint64_t kMiB = 1048576;

// Free space the log sees, and how often it asked.
uint64_t g_free_bytes = 0;
int g_free_error = 0;
int g_free_queries = 0;
int fake_free_space(const char*, uint64_t* bytes) {
  ++g_free_queries;
  *bytes = g_free_bytes;
  return g_free_error;
}

// Host messages the log posted.
std::vector<std::vector<uint8_t>> g_notices;
int32_t record_notice(const int16_t* address, const void* data, uint32_t length) {
  EXPECT_EQ(address[0], 0);  // the runtime's own notices have an empty sender address
  const auto* bytes = static_cast<const uint8_t*>(data);
  g_notices.emplace_back(bytes, bytes + length);
  return 0;
}

const std::vector<uint8_t> kNoticeOff = {0x02, 0x00, 0x00, 0x18, 0x00, 0xFF};
const std::vector<uint8_t> kNoticeOn = {0x02, 0x01, 0x00, 0x18, 0x00, 0xFF};

class RuntimeLog : public ::testing::Test {
 protected:
  RuntimeLog() : clock_(utc_seconds(2025, 1, 15, 10, 20, 30), 456789) {
    test::set_host_folders(dir_.path(), dir_.path());
    reset_log_state();
    g_free_bytes = 5000 * kMiB;
    g_free_error = 0;
    g_free_queries = 0;
    g_notices.clear();
    set_free_space_source(fake_free_space);
    set_log_notice_sink(record_notice);
  }
  ~RuntimeLog() override {
    log_enable(0);
    reset_log_state();
  }

  std::string log_file(const char* day = "20250115") const {
    return dir_.path() + "/" + day + "/devhub-3.11/devhub.log";
  }
  std::vector<std::string> lines(const char* day = "20250115") const {
    return split_lines(read_file(log_file(day)));
  }

  temp_dir dir_;
  manual_clock clock_;
};

TEST_F(RuntimeLog, NewFileStartsWithFreeSpaceThenLinesCarryTheTime) {
  EXPECT_EQ(1, startup_log(1));
  EXPECT_EQ(0, log_printf(-1, "net", "port %d\n", 7));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "10:20:30.456   Available space 5000M",
                         "10:20:30.456   *** devhub 3.11-test starts ***",
                         "10:20:30.456   net: port 7",
                     }));
  EXPECT_TRUE(g_notices.empty());
}

TEST_F(RuntimeLog, LevelAboveTheDebugLevelIsFilteredNotDropped) {
  startup_log(1);
  EXPECT_EQ(0, log_printf(2, nullptr, "hidden\n"));
  EXPECT_EQ(lines().size(), 2u);
  set_debug_level(2);
  EXPECT_EQ(0, log_printf(2, nullptr, "shown\n"));
  EXPECT_EQ(lines().back(), "10:20:30.456   shown");
}

TEST_F(RuntimeLog, SetDebugLevelClampsAndLogsTheStoredValue) {
  startup_log(1);
  EXPECT_EQ(0, set_debug_level(7));
  EXPECT_EQ(get_debug_level(), 3);
  EXPECT_EQ(lines().back(), "10:20:30.456   log: debug_level 3");
  set_debug_level(-4);
  EXPECT_EQ(get_debug_level(), 0);
  EXPECT_EQ(lines().back(), "10:20:30.456   log: debug_level 0");
}

TEST_F(RuntimeLog, StartupWithZeroWritesOnlyTheStartLine) {
  startup_log(0);
  EXPECT_EQ(-1, log_printf(-1, nullptr, "dropped\n"));
  EXPECT_EQ(lines().size(), 2u);
  EXPECT_EQ(0, log_enable(1));
  EXPECT_EQ(0, log_printf(-1, nullptr, "kept\n"));
  EXPECT_EQ(lines().back(), "10:20:30.456   kept");
  cleanup_log();
  EXPECT_EQ(lines().back(), "10:20:30.456   *** devhub 3.11-test exits ***");
  EXPECT_EQ(-1, log_printf(-1, nullptr, "after cleanup\n"));
}

TEST_F(RuntimeLog, ShortDiskSwitchesOffOnceAndDropsLinesUntilSpaceReturns) {
  g_free_bytes = 1023 * kMiB + (kMiB - 1);  // 1023 MiB in whole MiB
  EXPECT_EQ(1, startup_log(1));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "10:20:30.456   Available space 1023M",
                         "10:20:30.456   Available space less than 1G, log switched off.",
                     }));
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0], kNoticeOff);

  const std::string before = read_file(log_file());
  EXPECT_EQ(-1, log_printf(-1, nullptr, "lost\n"));
  EXPECT_EQ(read_file(log_file()), before);
  EXPECT_EQ(g_notices.size(), 1u);

  // The recheck waits more than 899 seconds.
  g_free_bytes = 2048 * kMiB;
  const int queries = g_free_queries;
  manual_clock::advance(899);
  poll_log();
  EXPECT_EQ(g_free_queries, queries);
  manual_clock::advance(1);
  poll_log();
  EXPECT_EQ(g_free_queries, queries + 1);
  ASSERT_EQ(g_notices.size(), 2u);
  EXPECT_EQ(g_notices[1], kNoticeOn);
  EXPECT_EQ(0, log_printf(-1, nullptr, "back\n"));
  EXPECT_EQ(lines().back(), "10:35:30.456   back");
}

TEST_F(RuntimeLog, RecheckFindingTooLittleSpaceStaysOff) {
  g_free_bytes = 100 * kMiB;
  startup_log(1);
  manual_clock::advance(900);
  poll_log();
  EXPECT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(-1, log_printf(-1, nullptr, "still off\n"));
}

TEST_F(RuntimeLog, FailedMeasurementSwitchesOff) {
  g_free_error = 5;
  startup_log(1);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "10:20:30.456   statvfs() error 5",
                         "Available space less than 1G, log switched off.",
                     }));
  EXPECT_EQ(g_notices, (std::vector<std::vector<uint8_t>>{kNoticeOff}));
}

TEST_F(RuntimeLog, FirstLineAfterMidnightStartsANewDayFile) {
  manual_clock::set(utc_seconds(2025, 1, 15, 23, 59, 59), 999000);
  startup_log(1);
  manual_clock::set(utc_seconds(2025, 1, 16, 0, 0, 0), 1000);
  log_printf(-1, nullptr, "new day\n");
  EXPECT_EQ(lines("20250116"), (std::vector<std::string>{
                                   "00:00:00.001   Available space 5000M",
                                   "00:00:00.001   new day",
                               }));
}

TEST_F(RuntimeLog, HeartbeatsFollowTheIntervalsAfterSilence) {
  startup_log(1);
  set_debug_level(2);
  std::size_t seen = lines().size();
  for (const int interval : {600, 600, 600, 1800, 1800, 3600, 3600}) {
    manual_clock::advance(interval - 1);
    poll_log();
    EXPECT_EQ(lines().size(), seen) << "early heartbeat before " << interval;
    manual_clock::advance(1);
    poll_log();
    const auto all = lines();
    ASSERT_EQ(all.size(), seen + 2) << interval;
    const std::string text = interval < 3600 ? std::to_string(interval / 60) + " minutes passed"
                                             : std::string("an hour passed");
    EXPECT_EQ(all[seen].substr(15), text);
    EXPECT_EQ(all[seen + 1].substr(15), "no connection");
    seen = all.size();
  }
}

// The port table and host-message master of one test.
struct connected_runtime {
  connected_runtime() { EXPECT_EQ(0, net_init()); }
  ~connected_runtime() {
    net_exit();
    test::reset_runtime();
  }
  // The host marks the port as the one for host messages (DIOC port option 2).
  static void make_master(int32_t port) {
    const uint8_t option[] = {8, 0, 5, 0, 2, 0, 1, 0};
    ASSERT_EQ(0, net_recv(port, 5, option, sizeof option));
    ASSERT_EQ(hmsg_master_port(), static_cast<uint32_t>(port));
  }
  test::fake_net_driver net;
};

TEST_F(RuntimeLog, HeartbeatNamesTheHostConnection) {
  startup_log(1);
  set_debug_level(2);
  connected_runtime runtime;
  connected_runtime::make_master(runtime.net.connect("10.1.2.3:20001"));
  manual_clock::advance(600);
  poll_log();
  const auto all = lines();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2].substr(15), "10 minutes passed");
  EXPECT_EQ(all.back().substr(15), "connection to: 10.1.2.3:20001");
}

TEST_F(RuntimeLog, HeartbeatNamesAConnectionWithoutNameByItsNumber) {
  startup_log(1);
  set_debug_level(2);
  connected_runtime runtime;
  net_driver nameless{};
  nameless.name = "nameless";
  const int32_t port = create_port(&nameless, nullptr);
  connected_runtime::make_master(port);
  manual_clock::advance(600);
  poll_log();
  EXPECT_EQ(lines().back().substr(15), "connection to: " + std::to_string(port));
  delete_port(port);
}

TEST_F(RuntimeLog, OtherLinesRestartTheSilence) {
  startup_log(1);
  set_debug_level(2);
  manual_clock::advance(500);
  log_printf(2, nullptr, "activity\n");
  manual_clock::advance(500);
  poll_log();
  EXPECT_EQ(lines().back().substr(15), "activity");
  manual_clock::advance(100);
  poll_log();
  EXPECT_EQ(lines().back().substr(15), "no connection");
}

TEST_F(RuntimeLog, BuildLogPathCreatesTheFoldersOfTheGivenDay) {
  const rt_datetime day{2024, 2, 29, 1, 2, 3, 4};
  char path[260];
  ASSERT_EQ(0, build_ravix_log_path(path, &day, "ravixsvc.stat"));
  EXPECT_EQ(std::string(path), dir_.path() + "/20240229/devhub-3.11/ravixsvc.stat");
  EXPECT_TRUE(test::file_exists(dir_.path() + "/20240229/devhub-3.11"));
}

TEST_F(RuntimeLog, BuildLogPathFailsBelowAFileAndKeepsTheFolderPath) {
  test::write_file(dir_ / "blocked", "x");
  const std::string blocked = dir_ / "blocked";
  std::snprintf(log_path, sizeof log_path, "%s", blocked.c_str());
  reset_log_state();
  const rt_datetime day{2024, 2, 29, 1, 2, 3, 4};
  char path[260];
  EXPECT_EQ(-1, build_ravix_log_path(path, &day, "x.stat"));
  EXPECT_EQ(std::string(path), blocked + "/20240229/devhub-3.11");
  EXPECT_EQ(-1, log_printf(-1, nullptr, "nowhere\n"));
}

TEST_F(RuntimeLog, BuildLogPathRefusesAPathThatDoesNotFit) {
  const rt_datetime day{2024, 2, 29, 1, 2, 3, 4};
  char path[260];
  const std::string name(240, 'f');
  EXPECT_EQ(-1, build_ravix_log_path(path, &day, name.c_str()));
  EXPECT_LT(std::strlen(path), sizeof path);
}

}  // namespace
}  // namespace qardoa::devcore
