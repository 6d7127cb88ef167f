#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/traffic_stats.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode {
namespace {

const std::string kHeader =
    "DEVICE ID\tBYTES\t\tBYTES\t\tIP\tSESSION\tDnV\n\t\tTRANSMITTED\tRECEIVED\tCHANGED\t1=ON\t%\n";

class TrafficStats : public test::netnode_test {
 protected:
  std::string stat_path(const rt_datetime& when, const char* name) {
    char p[260];
    EXPECT_EQ(build_ravix_log_path(p, &when, name), 0);
    return p;
  }
  devcore::test::manual_clock clock_{devcore::test::utc_seconds(2027, 3, 1, 12, 0, 0)};
};

TEST_F(TrafficStats, WithoutDevicesTheFileHoldsTheHeaderAndZeros) {
  EXPECT_EQ(stats_text({}), kHeader + "TOTAL:\t\t0         \t0         \t0         \t0\n");
}

TEST_F(TrafficStats, LinesShowTrafficAndEarlySessionRequests) {
  stat_entry a{7, 1000, 2000, 3, 1, 3, 1};
  stat_entry b{12, 5, 6, 0, 0, 0, 0};
  EXPECT_EQ(stats_text({a, b}),
            kHeader +
                "7         \t1000      \t2000      \t3   \t1\t1/3\t33.3%\n"
                "12        \t5         \t6         \t0   \t0\t0/0\t0.0%\n"
                "TOTAL:\t\t1005      \t2006      \t3         \t1\t\t1/3(33.3)\n");
}

TEST_F(TrafficStats, AFlushTakesTheCountersAndTheNextFreeName) {
  rt_datetime when{};
  get_rt_datetime(&when);
  devcore::test::write_file(stat_path(when, "ravixsvc.stat"), "old");
  devcore::test::write_file(stat_path(when, "ravixsvc_1.stat"), "old");
  ASSERT_EQ(table().add_or_update(9, test::key_of(1), 0, nullptr), device_added);
  ASSERT_EQ(table().add_or_update(4, test::key_of(1), 0, nullptr), device_added);
  netnode_device& d = *table().find(9);
  d.tx_bytes = 100;
  d.rx_bytes = 50;
  d.sreq = 3;
  d.quick_sreq = 1;
  d.last_sreq_at = 77;
  EXPECT_EQ(flush_stats(when), 0);
  const std::string text = devcore::test::read_file(stat_path(when, "ravixsvc_2.stat"));
  EXPECT_NE(text.find("4         \t0         \t0"), std::string::npos);
  EXPECT_NE(text.find("9         \t100       \t50        \t0   \t0\t1/3\t33.3%\n"), std::string::npos) << text;
  EXPECT_LT(text.find("\n4 "), text.find("\n9 "));
  EXPECT_TRUE(log_.contains("stat file open ok\n"));
  EXPECT_TRUE(log_.contains("stat file 2 entries written\n"));
  EXPECT_TRUE(log_.contains("stat time: eb0703010c0000"));
  EXPECT_EQ(d.tx_bytes, 0u);
  EXPECT_EQ(d.rx_bytes, 0u);
  EXPECT_EQ(d.sreq, 0u);
  EXPECT_EQ(d.quick_sreq, 0u);
  EXPECT_EQ(d.last_sreq_at, 0u);
}

TEST_F(TrafficStats, TheFirstNewDayWritesTheDayBefore) {
  stats_date_check();
  devcore::test::manual_clock::set(devcore::test::utc_seconds(2027, 3, 1, 23, 59, 59));
  stats_date_check();
  EXPECT_FALSE(log_.contains("flush_stats()"));
  devcore::test::manual_clock::set(devcore::test::utc_seconds(2027, 3, 2, 0, 0, 1));
  stats_date_check();
  delete_statistics_timer();  // joins the flush
  EXPECT_TRUE(log_.contains("flush_stats()...\n"));
  EXPECT_TRUE(log_.contains("flush_stats(): 0\n"));
  const rt_datetime day_before{2027, 3, 1, 23, 59, 59, 0};
  EXPECT_TRUE(devcore::test::file_exists(stat_path(day_before, "ravixsvc.stat")));
  rt_datetime today{};
  get_rt_datetime(&today);
  EXPECT_FALSE(devcore::test::file_exists(stat_path(today, "ravixsvc.stat")));
}

}  // namespace
}  // namespace qardoa::devcore::netnode
