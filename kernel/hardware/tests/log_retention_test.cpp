#include "kernel/hardware/log_retention.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/database/tests/firebird_test_db.h"
#include "kernel/hardware/tests/hw_tester_kit.h"

namespace qardoa::krn::hwtest {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

constexpr std::int64_t kMB = 1048576;

class LogRetention : public ::testing::Test {
 protected:
  // A daily folder holding one file of Size bytes (sparse: nothing is written).
  fs::path Day(const std::string& Name, std::int64_t Size = 1) {
    const fs::path dir = Root() / Name;
    fs::create_directories(dir);
    std::ofstream(dir / "kernel.log").put('x');
    fs::resize_file(dir / "kernel.log", static_cast<std::uintmax_t>(Size));
    return dir;
  }
  fs::path Root() const { return fFolder.Path() / "logs"; }
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const std::int32_t d : GetDailyLogDirs(Root().string())) names.push_back(std::to_string(d));
    return names;
  }
  // 17.12.2026, 02:30.
  static TDateTime Today() { return EncodeDateTime(2026, 12, 17, 2, 30, 0, 0); }

  test::TTempFolder fFolder;
};

TEST_F(LogRetention, DailyFoldersComeSortedAndNothingElseCounts) {
  for (const char* name : {"20261215", "20251130", "20261201", "20260704"}) Day(name);
  Day("archive");
  Day("2026120");
  Day("x20261202");
  Day("20261301");  // no such date
  std::ofstream(Root() / "20261203").put('x');  // a file, not a folder
  fs::create_directory_symlink(Root() / "20261215", Root() / "20261204");
  EXPECT_THAT(GetDailyLogDirs(Root().string()), ElementsAre(20251130, 20260704, 20261201, 20261215));
}

TEST_F(LogRetention, OldestFoldersGoUntilTheSizeIsBelowTheLimit) {
  for (int d = 1; d <= 15; ++d) Day(Format("202612%.02d", d), 10 * kMB);
  CheckLogRetention(Root().string(), 100, 12, Today());
  EXPECT_EQ(Left().size(), 9u);
  EXPECT_EQ(Left().front(), "20261207");
}

TEST_F(LogRetention, AnOverAgeFolderGoesUnderTheSizeLimitAndAnEqualSizeSetsNoFlag) {
  Day("20260101");  // 350 days: 11 months
  Day("20261201");
  CheckLogRetention(Root().string(), 100, 6, Today());
  EXPECT_THAT(Left(), ElementsAre("20261201"));
  // Exactly the limit: nothing to do.
  Day("20261202", 2 * kMB - 1);
  CheckLogRetention(Root().string(), 2, 6, Today());
  EXPECT_THAT(Left(), ElementsAre("20261201", "20261202"));
}

TEST_F(LogRetention, TodaysFolderStaysAndLinksAreNeverFollowed) {
  const fs::path outside = fFolder.Path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt").put('x');
  fs::create_directories(Root());
  fs::create_directory_symlink(outside, Root() / "20240101");
  Day("20240102", 5 * kMB);
  const fs::path inner = Day("20240103");
  fs::create_directory_symlink(outside, inner / "link");
  Day("20261217", 5 * kMB);
  CheckLogRetention(Root().string(), 0, 1, Today());
  EXPECT_THAT(Left(), ElementsAre("20261217"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Root() / "20240101")));
}

class LogRetentionSlot : public HWTesterTest {};

TEST_F(LogRetentionSlot, RunsOnTheConfiguredFolderAndComesBackAtHalfPastTwo) {
  test::TTempFolder folder;
  Settings.LogPath = folder.Path().string();
  Settings.LogLimitSize = 1000;
  Settings.LogLimitAge = 3;
  Slots = std::make_unique<THWTesterSlots>(&DM, "TThrHWTester", [] { return false; }, [](std::int32_t) {}, Settings);
  fs::create_directories(folder.Path() / "20200101");
  Slots->LogRetention();
  EXPECT_FALSE(fs::exists(folder.Path() / "20200101"));
  EXPECT_EQ(Slots->fDTStartCheckLogSize, EncodeDateTime(2026, 12, 18, 2, 30, 0, 0));
}

}  // namespace
}  // namespace qardoa::krn::hwtest
