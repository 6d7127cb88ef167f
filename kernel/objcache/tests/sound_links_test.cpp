#include <gtest/gtest.h>

#include <vector>

#include "kernel/globals/kernel_clock.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {
namespace {

class SoundLinks : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    KrnSetManualClock(EncodeDateTime(2026, 5, 1, 12, 0, 0, 0));
  }
  void TearDown() override { KrnUseSystemClock(); }

  bool Link(std::int32_t Event, std::int32_t Profile, std::int32_t Prog) {
    return cache->LinksSound_AddLinkInfo(TLinksSoundsByProfileTableRec{Event, Profile, Prog});
  }
  // The pairs handed out, as (event code, card).
  std::vector<std::pair<std::int32_t, std::int32_t>> Poll(std::int32_t Op, std::int32_t Prog) {
    T2IA lst{{-1, -1}};
    const std::int32_t n = cache->SpisokSndEvent_GetInfoRec(Op, Prog, lst);
    EXPECT_EQ(n, static_cast<std::int32_t>(lst.size()));
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (const T2IntRec& p : lst) pairs.emplace_back(p.I0, p.I1);
    return pairs;
  }
  using TPairs = std::vector<std::pair<std::int32_t, std::int32_t>>;
};

TEST_F(SoundLinks, OnlyTheLatestEventWaitsPerOperatorAndProgram) {
  ASSERT_TRUE(Link(100, 5, 4));
  ASSERT_TRUE(Link(101, 5, 4));
  ASSERT_TRUE(Link(101, 6, 24));
  EXPECT_TRUE(cache->GetLinksSound_GetAllProfileByEvent(100, 1000));
  KrnAdvanceClock(1000);
  EXPECT_TRUE(cache->GetLinksSound_GetAllProfileByEvent(101, 2000));
  EXPECT_EQ(cache->SpisokSndEvent_CountRec(), 2);
  EXPECT_EQ(Poll(5, 4), (TPairs{{101, 2000}}));
  EXPECT_EQ(Poll(5, 4), TPairs{}) << "taken once";
  EXPECT_EQ(Poll(6, 24), (TPairs{{101, 2000}}));
  EXPECT_EQ(Poll(6, 4), TPairs{});
  EXPECT_EQ(cache->SpisokSndEvent_CountRec(), 0);
}

TEST_F(SoundLinks, ALatePollGetsNothingAndDropsTheEntry) {
  ASSERT_TRUE(Link(100, 5, 4));
  ASSERT_TRUE(cache->GetLinksSound_GetAllProfileByEvent(100, 1000));
  KrnAdvanceClock(29999);
  EXPECT_EQ(Poll(5, 4), (TPairs{{100, 1000}}));
  ASSERT_TRUE(cache->GetLinksSound_GetAllProfileByEvent(100, 1000));
  KrnAdvanceClock(30000);
  EXPECT_EQ(Poll(5, 4), TPairs{});
  EXPECT_EQ(cache->SpisokSndEvent_CountRec(), 0);
  EXPECT_EQ(Poll(5, 4), TPairs{});
}

TEST_F(SoundLinks, AnEventWithoutLinksAddsNothing) {
  EXPECT_FALSE(cache->GetLinksSound_GetAllProfileByEvent(100, 1)) << "an empty table";
  ASSERT_TRUE(Link(100, 5, 4));
  EXPECT_FALSE(cache->GetLinksSound_GetAllProfileByEvent(99, 1));
  EXPECT_FALSE(cache->GetLinksSound_GetAllProfileByEvent(101, 1));
  EXPECT_EQ(cache->SpisokSndEvent_CountRec(), 0);
}

TEST_F(SoundLinks, DeletingAProfilesProgramRemovesAllItsLinks) {
  for (const std::int32_t event : {10, 11, 12}) {
    ASSERT_TRUE(Link(event, 5, 4));
    ASSERT_TRUE(Link(event, 5, 24));
    ASSERT_TRUE(Link(event, 6, 4));
  }
  ASSERT_TRUE(Link(11, 5, 3));
  const std::uint32_t version = cache->SoundLinks().LinksSoundsVersion();
  ASSERT_TRUE(Link(11, 5, 3));
  EXPECT_EQ(cache->SoundLinks().LinksCount(), 10) << "an equal triple is stored once";
  EXPECT_EQ(cache->SoundLinks().LinksSoundsVersion(), version + 1);
  EXPECT_TRUE(cache->LinksSound_DeleteLinkInfo(5, 4));
  EXPECT_FALSE(cache->LinksSound_DeleteLinkInfo(5, 4));
  EXPECT_EQ(cache->SoundLinks().LinksSoundsVersion(), version + 4);
  std::vector<std::int32_t> left;
  for (const TLinksSoundsByProfileTableRec& r : cache->SoundLinks().LinksSound_All()) {
    EXPECT_FALSE(r.ID_PROFILE == 5 && r.ID_PROG == 4);
    left.push_back(r.ID_EVENT * 1000 + r.ID_PROFILE * 100 + r.ID_PROG);
  }
  EXPECT_EQ(left, (std::vector<std::int32_t>{10524, 10604, 11503, 11524, 11604, 12524, 12604}));
  cache->LinksSound_ClearTable();
  EXPECT_EQ(cache->SoundLinks().LinksCount(), 0);
  EXPECT_EQ(cache->SoundLinks().LinksSoundsVersion(), version + 4) << "a clear keeps the version";
}

TEST_F(SoundLinks, TablesGrowPastTheirFirstRoom) {
  for (std::int32_t op = 1; op <= 2100; ++op) ASSERT_TRUE(Link(100, op, 4));
  EXPECT_EQ(cache->SoundLinks().LinksCapacity(), 2048 + 256);
  ASSERT_TRUE(cache->GetLinksSound_GetAllProfileByEvent(100, 77));
  EXPECT_EQ(cache->SpisokSndEvent_CountRec(), 2100);
  EXPECT_EQ(cache->SoundLinks().EventsCapacity(), 4096);
  EXPECT_EQ(Poll(1, 4), (TPairs{{100, 77}}));
  EXPECT_EQ(Poll(2100, 4), (TPairs{{100, 77}}));
  EXPECT_TRUE(cache->SpisokSndEvent_DeleteInfoRec(2000, 4, 0, 0, 0));
  EXPECT_FALSE(cache->SpisokSndEvent_DeleteInfoRec(2000, 4, 100, 77, 0));
  EXPECT_EQ(cache->SpisokSndEvent_CountRec(), 2097);
}

}  // namespace
}  // namespace qardoa::krn::testing
