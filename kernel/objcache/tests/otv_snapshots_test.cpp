#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/globals/kernel_clock.h"
#include "kernel/objcache/otv_snapshots.h"

namespace qardoa::krn {
namespace {

class OtvSnapshots : public ::testing::Test {
 protected:
  void SetUp() override {
    KrnSetManualClock(EncodeDateTime(2026, 5, 1, 12, 0, 0, 0));
    TkrnOtvSnapshots::Create();
  }
  void TearDown() override {
    TkrnOtvSnapshots::Destroy();
    KrnUseSystemClock();
  }

  static constexpr std::uint64_t kLinkA = 0x1000000000000001ULL;
  static constexpr std::uint64_t kLinkB = 0xF000000000000002ULL;
};

TEST_F(OtvSnapshots, AddKeepsOrReplacesTheStash) {
  ASSERT_TRUE(TkrnOtvSnapshots::AddDevInfo(7, kLinkA, 2, 0, 0, false));
  const TDateTime first = KrnNow();
  KrnAdvanceClock(5000);
  EXPECT_FALSE(TkrnOtvSnapshots::AddDevInfo(7, kLinkA, 3, 1, 1, false));
  TOtvShlSnapshot rec;
  ASSERT_TRUE(TkrnOtvSnapshots::GetDeviceInfo(7, kLinkA, rec, false));
  EXPECT_EQ(rec.State, 2);
  EXPECT_EQ(rec.ExistsFrom, first);
  EXPECT_TRUE(TkrnOtvSnapshots::AddDevInfo(7, kLinkA, 3, 1, 1, true));
  ASSERT_TRUE(TkrnOtvSnapshots::GetDeviceInfo(7, kLinkA, rec, false));
  EXPECT_EQ(rec.State, 3);
  EXPECT_EQ(rec.StateEx, 1);
  EXPECT_EQ(rec.StateHw, 1);
  EXPECT_EQ(rec.ClientLink, kLinkA);
  EXPECT_GT(rec.ExistsFrom, first);
  EXPECT_EQ(TkrnOtvSnapshots::Count(), 1);
}

TEST_F(OtvSnapshots, UpdateReachesEveryLinkOfTheDevice) {
  ASSERT_TRUE(TkrnOtvSnapshots::AddDevInfo(7, kLinkB, 2, 0, 0, true));
  ASSERT_TRUE(TkrnOtvSnapshots::AddDevInfo(7, kLinkA, 2, 0, 0, true));
  ASSERT_TRUE(TkrnOtvSnapshots::AddDevInfo(8, kLinkA, 2, 0, 0, true));
  ASSERT_TRUE(TkrnOtvSnapshots::AddDevInfo(6, kLinkB, 2, 0, 0, true));
  EXPECT_TRUE(TkrnOtvSnapshots::UpdateAllRecsByDevId(7, 7, 0, 7));
  EXPECT_FALSE(TkrnOtvSnapshots::UpdateAllRecsByDevId(9, 7, 0, 7));
  EXPECT_FALSE(TkrnOtvSnapshots::UpdateAllRecsByDevId(0, 7, 0, 7));
  std::int32_t st = 0, ex = 0, hw = 0;
  for (const std::uint64_t link : {kLinkA, kLinkB}) {
    ASSERT_TRUE(TkrnOtvSnapshots::GetDeviceInfo(7, link, st, ex, hw, false));
    EXPECT_EQ(st, 7);
    EXPECT_EQ(hw, 7);
  }
  for (const std::int32_t other : {6, 8}) {
    const std::uint64_t link = other == 6 ? kLinkB : kLinkA;
    ASSERT_TRUE(TkrnOtvSnapshots::GetDeviceInfo(other, link, st, ex, hw, false));
    EXPECT_EQ(st, 2) << other;
  }
}

TEST_F(OtvSnapshots, ReadWithDropLeavesNoRecord) {
  ASSERT_TRUE(TkrnOtvSnapshots::AddDevInfo(7, kLinkA, 3, 4, 5, true));
  ASSERT_TRUE(TkrnOtvSnapshots::AddDevInfo(7, kLinkB, 1, 1, 1, true));
  std::int32_t st = -1, ex = -1, hw = -1;
  ASSERT_TRUE(TkrnOtvSnapshots::GetDeviceInfo(7, kLinkA, st, ex, hw, true));
  EXPECT_EQ(st, 3);
  EXPECT_EQ(ex, 4);
  EXPECT_EQ(hw, 5);
  EXPECT_FALSE(TkrnOtvSnapshots::GetDeviceInfo(7, kLinkA, st, ex, hw, true));
  EXPECT_TRUE(TkrnOtvSnapshots::GetDeviceInfo(7, kLinkB, st, ex, hw, false)) << "another link's stash stays";
  EXPECT_TRUE(TkrnOtvSnapshots::DelDevInfo(7, kLinkB));
  EXPECT_FALSE(TkrnOtvSnapshots::DelDevInfo(7, kLinkB));
  EXPECT_EQ(TkrnOtvSnapshots::Count(), 0);
}

TEST_F(OtvSnapshots, AFullStoreGrowsInsteadOfWritingPastIt) {
  const std::int32_t records = kOtvSnapshotsFirstCapacity + 100;
  for (std::int32_t i = records; i > 0; --i)
    ASSERT_TRUE(TkrnOtvSnapshots::AddDevInfo(i, static_cast<std::uint64_t>(i % 3), i, 0, 0, false)) << i;
  EXPECT_EQ(TkrnOtvSnapshots::Count(), records);
  EXPECT_EQ(TkrnOtvSnapshots::Capacity(), 2 * kOtvSnapshotsFirstCapacity);
  std::int32_t st = 0, ex = 0, hw = 0;
  for (const std::int32_t id : {1, kOtvSnapshotsFirstCapacity, records}) {
    ASSERT_TRUE(TkrnOtvSnapshots::GetDeviceInfo(id, static_cast<std::uint64_t>(id % 3), st, ex, hw, false));
    EXPECT_EQ(st, id);
  }
}

TEST(OtvSnapshotsAbsent, EveryOperationAnswersFalse) {
  TkrnOtvSnapshots::Destroy();
  EXPECT_FALSE(TkrnOtvSnapshots::Exists());
  EXPECT_FALSE(TkrnOtvSnapshots::AddDevInfo(1, 1, 1, 1, 1, true));
  EXPECT_FALSE(TkrnOtvSnapshots::UpdateAllRecsByDevId(1, 1, 1, 1));
  std::int32_t st = 0, ex = 0, hw = 0;
  EXPECT_FALSE(TkrnOtvSnapshots::GetDeviceInfo(1, 1, st, ex, hw, true));
}

}  // namespace
}  // namespace qardoa::krn
