// Responder state snapshots and the small card writes, on the real object and card caches
// and a module on a copy of the creation-script database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/otv_snapshots.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/trackers/obj_params_cache.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn::responder_snapshots_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::MakeRec;
using testing::Node;
using testing::NodeSpec;

constexpr std::int32_t kPanel = 30;  // 157/210, a responder
constexpr std::int32_t kLoop1 = 31;
constexpr std::int32_t kLoop2 = 32;
constexpr std::int32_t kPlain = 40;  // 157/5, no responder
constexpr std::int32_t kPlainLoop = 41;
constexpr std::int32_t kCard = 12;
constexpr std::int32_t kPlainCard = 13;
constexpr std::uint64_t kLink = 0x1000000001ULL;
constexpr std::uint64_t kOtherLink = 0x2000000002ULL;

struct TStates {
  std::int32_t State;
  std::int32_t Ex;
  std::int32_t Hw;
  bool operator==(const TStates&) const = default;
};

class ResponderSnapshots : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module("thr1");
    fCache = std::make_unique<TkrnObjCh>(64, TObjCacheParts{});
    kc.store(fCache.get());
    Add(Node(1).Type(152));
    Add(Node(kPanel).Par(1).Type(157).Sub(210).Cust(kCard).Flags(1));
    Add(Node(kLoop1).Par(kPanel).Type(162).Sub(1).La(1).Flags(1));
    Add(Node(kLoop2).Par(kPanel).Type(162).Sub(1).La(2).Flags(1));
    Add(Node(kPlain).Par(1).Type(157).Sub(5).Cust(kPlainCard).Flags(1));
    Add(Node(kPlainLoop).Par(kPlain).Type(162).Sub(1).La(1).Flags(1));
    InitKrnCustsCache(16, 1);
    for (const std::int32_t id : {kCard, kPlainCard}) {
      TKrnCustRec card{};
      card.ID_CUST = id;
      card.CustStatus = 3;
      card.CustStatusEx = 1;
      card.LastCmdCode = 5;
      ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    }
    TkrnOtvSnapshots::Create();
    TakeQueuedKrnQueries();
    TakePendingCalls();
  }
  void TearDown() override {
    TkrnOtvSnapshots::Destroy();
    DoneKrnCustsCache();
    kc.store(nullptr);
    TakeQueuedKrnQueries();
    TakePendingCalls();
    DataModuleTest::TearDown();
  }

  void Add(const NodeSpec& Spec) { ASSERT_NE(fCache->iAddObject(*MakeRec(Spec), "test"), nullptr); }
  void Set(std::int32_t Id, TStates S) {
    PKrnConfigTreeNodeRec2 node = fCache->Get_ObjectById(Id, "test");
    node->State = S.State;
    node->state_ex = S.Ex;
    node->state_hw = static_cast<std::int16_t>(S.Hw);
  }
  TStates Of(std::int32_t Id) {
    TKrnConfigTreeNodeRec2 node{};
    fCache->Get_ObjectById2(Id, &node, "test");
    return {node.State, node.state_ex, node.state_hw};
  }
  bool Saved(std::int32_t Id, std::uint64_t Link, TStates* S = nullptr) {
    TStates got{};
    const bool found = TkrnOtvSnapshots::GetDeviceInfo(Id, Link, got.State, got.Ex, got.Hw, false);
    if (S != nullptr) *S = got;
    return found;
  }
  TKrnCustRec Card(std::int32_t Id) {
    TKrnCustRec card{};
    kcusts.load()->Get_KrnCustRecById(Id, &card);
    return card;
  }
  std::vector<std::string> CardWrites() {
    std::vector<std::string> writes;
    for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries())
      if (q.Sql.rfind("update AnotherCust", 0) == 0) writes.push_back(q.Sql);
    return writes;
  }
  std::int32_t Restore(std::int32_t NewState, std::int32_t& NewEx, std::uint64_t Link = kLink) {
    std::int32_t hw = -1;
    return fDm->xTryToSetOtvetchikStates(kPanel, NewState, NewEx, hw, Link, false);
  }

  std::unique_ptr<TDM_44> fDm;
  std::unique_ptr<TkrnObjCh> fCache;
};

TEST_F(ResponderSnapshots, NonResponderIsNeitherSavedNorRestored) {
  Set(kPlain, {7, 3, 7});
  fDm->xStashOtvetchikStates(kPlain, kLink);
  EXPECT_FALSE(Saved(kPlain, kLink));
  EXPECT_FALSE(Saved(kPlainLoop, kLink));
  std::int32_t ex = 4;
  std::int32_t hw = -1;
  EXPECT_EQ(fDm->xTryToSetOtvetchikStates(kPlain, 2, ex, hw, kLink, false), 0);
  fDm->xDropOtvetchikStatesSnapshot(kPlain, kLink);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  EXPECT_EQ(Card(kPlainCard).CustStatus, 3);
  EXPECT_EQ(Card(kPlainCard).LastCmdCode, 5);
  // A missing node is skipped the same way.
  fDm->xStashOtvetchikStates(999, kLink);
  EXPECT_EQ(fDm->xTryToSetOtvetchikStates(999, 2, ex, hw, kLink, false), 0);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
}

TEST_F(ResponderSnapshots, RestoreWithoutSnapshotWritesTheCallersStates) {
  std::int32_t ex = 4;
  EXPECT_EQ(Restore(2, ex), 0);
  EXPECT_EQ(ex, 4);
  const std::vector<std::string> writes = CardWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_THAT(writes[0], HasSubstr("CUSTSTATUS=2,CUSTSTATUSEX=4"));
  EXPECT_THAT(writes[0], HasSubstr("where id_cust=12"));
  EXPECT_EQ(Card(kCard).CustStatus, 2);
  EXPECT_EQ(Card(kCard).CustStatusEx, 4);
  EXPECT_EQ(Card(kCard).LastCmdCode, -1);  // the alarm reaction was reset
}

TEST_F(ResponderSnapshots, SavedStatesComeBackOnTheNodes) {
  Set(kPanel, {3, 1, 2});
  Set(kLoop1, {3, 0, 2});
  Set(kLoop2, {2, 5, 2});
  fDm->xStashOtvetchikStates(kPanel, kLink);
  TStates saved{};
  ASSERT_TRUE(Saved(kLoop2, kLink, &saved));
  EXPECT_EQ(saved, (TStates{2, 5, 2}));
  // The poll changes what the kernel shows.
  Set(kPanel, {0, 0, 0});
  Set(kLoop1, {0, 0, 0});
  Set(kLoop2, {0, 0, 0});
  std::int32_t ex = 9;
  EXPECT_EQ(Restore(3, ex), 0);
  EXPECT_EQ(Of(kPanel), (TStates{3, 1, 2}));
  EXPECT_EQ(Of(kLoop1), (TStates{3, 0, 2}));
  EXPECT_EQ(Of(kLoop2), (TStates{2, 5, 2}));
  // Taken: nothing is left for the link.
  EXPECT_FALSE(Saved(kPanel, kLink));
  EXPECT_FALSE(Saved(kLoop1, kLink));
}

// The result and the card's extended state by the saved states of panel and loops.
struct TRestoreCase {
  const char* Name;
  TStates Panel;
  TStates Loop1;
  TStates Loop2;
  std::int32_t Result;
  std::int32_t CardState;
  std::int32_t CardEx;
};

class RestoreCases : public ResponderSnapshots, public ::testing::WithParamInterface<TRestoreCase> {};

TEST_P(RestoreCases, ResultAndCardStates) {
  const TRestoreCase& c = GetParam();
  Set(kPanel, c.Panel);
  Set(kLoop1, c.Loop1);
  Set(kLoop2, c.Loop2);
  fDm->xStashOtvetchikStates(kPanel, kLink);
  std::int32_t ex = 4;
  EXPECT_EQ(Restore(2, ex), c.Result);
  EXPECT_EQ(ex, c.CardEx);
  EXPECT_EQ(Card(kCard).CustStatus, c.CardState);
  EXPECT_EQ(Card(kCard).CustStatusEx, c.CardEx);
}

INSTANTIATE_TEST_SUITE_P(
    Responder, RestoreCases,
    ::testing::Values(TRestoreCase{"PanelInAlarm", {7, 3, 2}, {2, 0, 2}, {2, 0, 2}, 7, 7, 4},
                      TRestoreCase{"OneLoopInAlarm", {2, 0, 2}, {7, 12, 2}, {2, 0, 2}, 7, 7, 12},
                      TRestoreCase{"TwoLoopsInAlarm", {2, 0, 2}, {7, 12, 2}, {7, 13, 2}, 7, 7, 4},
                      TRestoreCase{"LoopHardwareAlarm", {2, 0, 2}, {2, 12, 7}, {2, 0, 2}, 7, 7, 4},
                      TRestoreCase{"NoAlarm", {2, 0, 2}, {2, 12, 2}, {3, 0, 2}, 0, 2, 4}),
    [](const ::testing::TestParamInfo<TRestoreCase>& Info) { return Info.param.Name; });

TEST_F(ResponderSnapshots, DropForgetsThisLinkOnlyAndResetsTheReaction) {
  Set(kPanel, {7, 3, 2});
  fDm->xStashOtvetchikStates(kPanel, kLink);
  fDm->xStashOtvetchikStates(kPanel, kOtherLink);
  TakeQueuedKrnQueries();
  fDm->xDropOtvetchikStatesSnapshot(kPanel, kLink);
  EXPECT_FALSE(Saved(kPanel, kLink));
  EXPECT_FALSE(Saved(kLoop1, kLink));
  EXPECT_TRUE(Saved(kPanel, kOtherLink));
  EXPECT_TRUE(Saved(kLoop1, kOtherLink));
  // States -1 leave the card as it was; the reaction is reset.
  EXPECT_TRUE(CardWrites().empty());
  EXPECT_EQ(Card(kCard).CustStatus, 3);
  EXPECT_EQ(Card(kCard).CustStatusEx, 1);
  EXPECT_EQ(Card(kCard).LastCmdCode, -1);
  // The other link still gets its states.
  Set(kPanel, {0, 0, 0});
  std::int32_t ex = 4;
  EXPECT_EQ(Restore(2, ex, kOtherLink), 7);
  EXPECT_EQ(Of(kPanel), (TStates{7, 3, 2}));
}

TEST_F(ResponderSnapshots, LastOperatorActionGoesToCacheAndQueue) {
  fDm->xUpdateAnothercustLastEI(4711, kCard);
  EXPECT_EQ(Card(kCard).Lastoperactionid, 4711);
  const std::vector<TQueuedKrnQuery> queued = TakeQueuedKrnQueries();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].Sql, "update ANOTHERCUST set LASTOPERACTIONID=4711 where ID_CUST=12");
}

class SoftwareArm : public ResponderSnapshots {
 protected:
  void SetUp() override {
    ResponderSnapshots::SetUp();
    Add(Node(kCar).Par(1).Type(159).Sub(12).Flags(1));
    for (std::int32_t n = 1; n <= 5; ++n) Add(Node(kCar + n).Par(kCar).Type(169).La(n).Flags(1));
    SetObjectParamsAnswer(kCar, {});
  }
  void SetMask(std::uint64_t Mask) {
    TKrnObjParamsRec rec;
    rec.ID_OBJECT = kCar;
    rec.Par_TYPE = 46;
    rec.Par_VALUE = static_cast<std::int64_t>(Mask);
    SetObjectParamsAnswer(kCar, {rec});
  }
  std::uint64_t Mask() { return static_cast<std::uint64_t>(Get_ParamValue(kCar, 46)); }
  static constexpr std::int32_t kCar = 50;
};

TEST_F(SoftwareArm, ArmingSetsOnlyTheInputsBit) {
  SetMask(0);
  fDm->xSoftwareArm(kCar, 9, 2);
  EXPECT_EQ(Mask(), 0x80u);
  const std::vector<TPendingCall> calls = TakePendingCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Name, "UpdObjParam");
  EXPECT_THAT(calls[0].Args, ElementsAre(kCar, 46, 0x80));
  EXPECT_EQ(calls[1].Name, "i_SendClientsParamsList");
  EXPECT_THAT(calls[1].Args, ElementsAre(kCar, 0, 1));
  fDm->xSoftwareArm(kCar, 44, -1);
  EXPECT_EQ(Mask(), 0x88888u);
}

TEST_F(SoftwareArm, DisarmingKeepsAlwaysGuardedInputs) {
  fCache->Get_ObjectById(kCar + 3, "test")->ObjInfo.GPSSensorSettings.LayoutA.IsAlwaysGuarded = true;
  SetMask(0xFFFFFFu);
  fDm->xSoftwareArm(kCar, 10, -1);
  EXPECT_EQ(Mask(), 0xF77F77u);
  // A single input is cleared alone.
  SetMask(0x88888u);
  fDm->xSoftwareArm(kCar, 0, 5);
  EXPECT_EQ(Mask(), 0x08888u);
}

TEST_F(SoftwareArm, MissingParameterStartsWithAllBitsSet) {
  fDm->xSoftwareArm(kCar, 1, 1);
  EXPECT_EQ(Mask(), ~std::uint64_t{8});
}

TEST_F(ResponderSnapshots, GroupLabelOfABaseCard) {
  ASSERT_TRUE(fDm->xExecSQL("insert into GROUPTABLE (ID_GROUP, ID_BASECUST, LABEL) values (3, 12, 'Склады')", "", "T"));
  EXPECT_EQ(fDm->IsParentForGroup(12, "test"), "Склады");
  EXPECT_EQ(fDm->IsParentForGroup(13, "test"), "");
}

}  // namespace
}  // namespace qardoa::krn::responder_snapshots_test
