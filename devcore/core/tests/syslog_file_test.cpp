#include <gtest/gtest.h>

#include "devcore/core/syslog_file.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

using test::manual_clock;
using test::temp_dir;
using test::utc_seconds;

TEST(SyslogFile, OneDateLineThenTheTextsAsGiven) {
  temp_dir dir;
  test::set_host_folders(dir.path(), dir.path());
  manual_clock clock(utc_seconds(2025, 6, 1, 7, 8, 9));
  reset_syslog_state();
  EXPECT_EQ(9, syslog_printf("a: %d\n", 12345));
  EXPECT_EQ(5, syslog_printf("%s", "b-c\n\n"));
  EXPECT_EQ(test::read_file(dir / "syslog.txt"), "2025/06/01 07:08:09\na: 12345\nb-c\n\n");
}

TEST(SyslogFile, MissingOrOverlongFolderGivesMinusOne) {
  temp_dir dir;
  test::set_host_folders(dir.path(), dir / "absent");
  EXPECT_EQ(-1, syslog_printf("x\n"));
  test::set_host_folders(dir.path(), dir.path() + "/" + std::string(245, 'l'));
  EXPECT_EQ(-1, syslog_printf("x\n"));
}

TEST(SyslogFile, RestartDoesNothing) { EXPECT_EQ(-10, restart()); }

}  // namespace
}  // namespace qardoa::devcore
