// The executor cache and the alarm-link cache.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/alarms/reaction_link_cache.h"
#include "kernel/alarms/tests/reaction_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ReactExecLink : public testing::ReactTest {};

TEST_F(ReactExecLink, AddingAnExistingExecutorReplacesItAndEmptiesStateAndKit) {
  ASSERT_TRUE(Execs().Add(280, 11, 1, "Экипаж 1"));
  ASSERT_TRUE(Execs().UpdateState(11, "на выезде"));
  ASSERT_TRUE(Execs().UpdateYxolIdent(11, "KIT-7"));
  ASSERT_TRUE(Execs().Add(360, 11, 0, "Организация"));
  const auto rec = Execs().Get(11);
  ASSERT_TRUE(rec);
  EXPECT_EQ(+rec->execType, 360);
  EXPECT_EQ(rec->GetName(), "Организация");
  EXPECT_EQ(rec->GetState(), "");
  EXPECT_EQ(rec->GetYxolIdent(), "");
  EXPECT_EQ(+rec->isActive, 0);
  EXPECT_EQ(Execs().Count(), 1);
}

TEST_F(ReactExecLink, NamesAreCutAtTheFieldEdge) {
  const std::string longName(150, 'N');
  ASSERT_TRUE(Execs().Add(280, 11, 1, longName));
  EXPECT_EQ(Execs().GetName(11), std::string(100, 'N'));
  ASSERT_TRUE(Execs().UpdateState(11, std::string(90, 'S')));
  EXPECT_EQ(Execs().Get(11)->GetState(), std::string(64, 'S'));
  EXPECT_EQ(Execs().GetName(12), "");
}

TEST_F(ReactExecLink, UpdatesAnswerWhetherTheExecutorExistsAndNegativeActiveIsIgnored) {
  ASSERT_TRUE(Execs().Add(280, 11, 1, "Экипаж"));
  EXPECT_FALSE(Execs().UpdateIsActive(11, -1));
  EXPECT_EQ(+Execs().Get(11)->isActive, 1);
  EXPECT_TRUE(Execs().UpdateIsActive(11, 0));
  EXPECT_EQ(+Execs().Get(11)->isActive, 0);
  EXPECT_FALSE(Execs().UpdateName(99, "нет"));
  EXPECT_FALSE(Execs().UpdateState(99, "нет"));
  EXPECT_TRUE(Execs().ContainsExec(11));
  EXPECT_FALSE(Execs().ContainsExec(99));
}

TEST_F(ReactExecLink, DeleteTellsWhetherTheExecutorHadAStateText) {
  ASSERT_TRUE(Execs().Add(280, 11, 1, "a"));
  ASSERT_TRUE(Execs().Add(280, 12, 1, "b"));
  Execs().UpdateState(12, "занят");
  bool had = true;
  EXPECT_TRUE(Execs().Del(11, had));
  EXPECT_FALSE(had);
  EXPECT_TRUE(Execs().Del(12, had));
  EXPECT_TRUE(had);
  EXPECT_TRUE(Execs().Del(13, had));
  EXPECT_FALSE(had);
  EXPECT_EQ(Execs().Count(), 0);
}

TEST_F(ReactExecLink, KitSearchFindsCrewsOnlyAndNothingForAnEmptyKit) {
  Execs().Add(280, 11, 1, "crew");
  Execs().Add(360, 12, 1, "org");
  Execs().Add(280, 13, 1, "crew2");
  Execs().UpdateYxolIdent(11, "K1");
  Execs().UpdateYxolIdent(12, "K1");
  Execs().UpdateYxolIdent(13, "k1");
  EXPECT_THAT(Execs().GetAllReactByYxolIdent("K1"), ElementsAre(11));
  EXPECT_THAT(Execs().GetAllReactByYxolIdent(""), IsEmpty());
  EXPECT_THAT(Execs().GetAllReactByType(280), ElementsAre(11, 13));
}

TEST_F(ReactExecLink, RefreshOnlineStoresOnlyAChangeOfOrganisationsOrMasks) {
  const std::vector<TExecOnline> orgs = {{21, {{1, 5}, {2, 6}}}, {22, {}}};
  EXPECT_TRUE(Execs().RefreshOnline(orgs, {1, 2}));
  EXPECT_FALSE(Execs().RefreshOnline(orgs, {3}));
  EXPECT_TRUE(Execs().RefreshUser(1));
  EXPECT_FALSE(Execs().RefreshUser(3));
  std::vector<TExecOnline> masks = orgs;
  masks[0].users[1].mask = 7;
  EXPECT_TRUE(Execs().RefreshOnline(masks, {3}));
  EXPECT_TRUE(Execs().RefreshUser(3));
  EXPECT_FALSE(Execs().RefreshUser(1));
}

TEST_F(ReactExecLink, ExecutorCapacityEndsAtItsLimitButReplacingStillWorks) {
  std::int32_t stored = 0;
  for (std::int32_t id = 1; id <= TKrnCacheReactexec::kMaxCapacity; ++id) {
    if (!Execs().Add(280, id, 1, "")) break;
    ++stored;
  }
  EXPECT_EQ(stored, TKrnCacheReactexec::kMaxCapacity - 1);
  EXPECT_FALSE(Execs().Add(280, 999999, 1, ""));
  EXPECT_FALSE(Execs().ContainsExec(999999));
  EXPECT_TRUE(Execs().Add(360, 5, 1, "replaced"));
  EXPECT_EQ(Execs().Count(), stored);
}

TEST_F(ReactExecLink, LinkAddWithTheSameStateAnswersFalseAndAnotherStateKeepsTheCallTime) {
  EXPECT_TRUE(Links().Add(11, 100, 200, 5000, 0x0001, 46000.5, 180));
  EXPECT_FALSE(Links().Add(11, 100, 200, 5000, 0x0001, 46001.5, 0));
  EXPECT_TRUE(Links().Add(11, 100, 200, 5000, 0x0005, 46002.5, 60));
  const auto link = Links().Get(11, 100, 200, 5000);
  ASSERT_TRUE(link);
  EXPECT_EQ(+link->state, 0x0005);
  EXPECT_EQ(+link->dtCall, 46000.5);
  EXPECT_EQ(+link->dtOffset, 180);
}

TEST_F(ReactExecLink, CardLinksIgnoreTheDeviceMobileObjectLinksDoNot) {
  EXPECT_TRUE(Links().Add(11, 100, 200, 5000, 1, 1, 0));
  EXPECT_FALSE(Links().Add(11, 100, 201, 5000, 1, 1, 0));  // the same card link
  EXPECT_TRUE(Links().Get(11, 100, 999, 5000));
  EXPECT_TRUE(Links().Add(11, kMobileObjectCard, 300, 5000, 1, 1, 0));
  EXPECT_TRUE(Links().Add(11, kMobileObjectCard, 301, 5000, 1, 1, 0));
  EXPECT_FALSE(Links().Get(11, kMobileObjectCard, 302, 5000));
  EXPECT_EQ(Links().Count(), 3);
  TArrReactInfoAlarm got;
  EXPECT_EQ(Links().Get(11, kMobileObjectCard, 301, got), 1);
  EXPECT_EQ(Links().Get(11, 100, 12345, got), 1);
  EXPECT_TRUE(Links().Del(11, 100, 777, 5000));
  EXPECT_FALSE(Links().Del(11, 100, 200, 5000));
}

TEST_F(ReactExecLink, LinksOfAnExecutorComeSortedByCardDeviceOfMobileObjectsThenAlarm) {
  Links().Add(11, 300, 1, 7, 1, 1, 0);
  Links().Add(11, kMobileObjectCard, 9, 8, 1, 1, 0);
  Links().Add(11, 100, 5, 9, 1, 1, 0);
  Links().Add(11, kMobileObjectCard, 4, 10, 1, 1, 0);
  Links().Add(11, 100, 6, 2, 1, 1, 0);
  Links().Add(12, 100, 6, 1, 1, 1, 0);
  Links().Add(10, 100, 6, 1, 1, 1, 0);
  TArrReactInfoAlarm got;
  ASSERT_EQ(Links().Get(11, got), 5);
  std::vector<std::tuple<std::int32_t, std::int32_t, std::uint32_t>> keys;
  for (const auto& l : got) keys.emplace_back(+l.idCust, +l.idDevice, +l.idAlarm);
  EXPECT_THAT(keys, ElementsAre(std::make_tuple(kMobileObjectCard, 4, 10u), std::make_tuple(kMobileObjectCard, 9, 8u),
                                std::make_tuple(100, 6, 2u), std::make_tuple(100, 5, 9u), std::make_tuple(300, 1, 7u)));
  EXPECT_EQ(Links().Get(11, 100, 0, got), 2);
  EXPECT_EQ(+got[0].idAlarm, 2u);
  EXPECT_EQ(Links().Get(13, got), 0);
}

TEST_F(ReactExecLink, LinkCapacityEndsAtItsLimit) {
  std::int32_t stored = 0;
  for (std::uint32_t alarm = 1; alarm <= TKrnCacheReactLinkAlarm::kMaxCapacity; ++alarm) {
    if (!Links().Add(11, 100, 200, alarm, 1, 1, 0)) break;
    ++stored;
  }
  EXPECT_EQ(stored, TKrnCacheReactLinkAlarm::kMaxCapacity - 1);
  EXPECT_FALSE(Links().Add(12, 100, 200, 1, 1, 1, 0));
  EXPECT_FALSE(Links().Get(12, 100, 200, 1));
  EXPECT_FALSE(Links().Add(11, 100, 200, 1, 1, 1, 0));  // existing, state unchanged
  EXPECT_TRUE(Links().Add(11, 100, 200, 1, 2, 1, 0));   // existing, state changed
}

TEST_F(ReactExecLink, CacheLogCarriesTheSpecifiedLines) {
  CacheReactLogOn = true;
  Execs().Add(280, 11, 1, "x");
  Links().Add(11, 100, 200, 5000, 1, 1, 0);
  Links().Del(11, 100, 200, 5000);
  const std::string text = test::ReadFile(GetDatedLogFileName("cache_react", "log", Now()));
  EXPECT_THAT(text, ::testing::HasSubstr("  Добавили/Обновили в кэш cacheReactexec запись с typeOwner = 280; idExec = 11"));
  EXPECT_THAT(text, ::testing::HasSubstr(
                        "  Пытаемся добавить в кэш cacheReactLinkAlarm запись с idExec = 11; idCust = 100; "
                        "idDevice = 200; idAlarm = 5000"));
  EXPECT_THAT(text, ::testing::HasSubstr(
                        "  Удалили из кэша cacheReactLinkAlarm запись с idExec = 11; idCust = 100; idDevice =200; "
                        "idAlarm = 5000"));
}

}  // namespace
}  // namespace qardoa::krn

namespace qardoa::krn {
namespace {

TEST_F(ReactExecLink, LockTraceNamesEachLockWithItsOperationNumbers) {
  KrnLogTMRSWS = true;
  Execs().Add(280, 11, 1, "x");
  bool had = false;
  Execs().Del(11, had);
  Links().Add(11, 100, 200, 5000, 1, 1, 0);
  TArrReactInfoAlarm got;
  Links().Get(11, got);
  Alarms().Get(5000);
  KrnLogTMRSWS = false;
  const std::string text = test::ReadFile(GetDatedLogFileName("TMRSWSWritings", "log", Now()));
  for (const char* line :
       {"TKrnCacheReactexec.mutex-->>>(1)", "TKrnCacheReactexec.mutex<<<--(1)", "TKrnCacheReactexec.mutex-->>>(4)",
        "TKrnCacheReactexec.mutex<<<--(5)", "TKrnCacheReactLinkAlarm.mutex-->>>(1)",
        "TKrnCacheReactLinkAlarm.mutex<<<--(2)", "TKrnCacheReactLinkAlarm.mutex-->>>(7)",
        "TKrnCacheAlarmreact.mutex-->>>(1)", "TKrnCacheAlarmreact.mutex<<<--(1)"})
    EXPECT_THAT(text, ::testing::HasSubstr(line)) << line;
}

}  // namespace
}  // namespace qardoa::krn
