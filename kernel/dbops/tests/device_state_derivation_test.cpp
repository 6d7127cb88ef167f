#include "kernel/dbops/device_state_derivation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbops/tests/dbops_time_fixture.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn::device_state_derivation_test {
namespace {

using testing::Node;

constexpr std::int32_t kPanel = 40;

struct TLoop {
  std::int16_t Subtype;
  std::int32_t State;
  std::int32_t StateEx = 0;
  std::int16_t StateHw = 0;
};

struct TSingleZoneCase {
  const char* Name;
  std::vector<TLoop> Loops;
  std::int32_t CurState;
  bool CanResetAlarm;
  bool UseHw;
  bool Result;
  std::int32_t State, StateEx, Hw;
};

class SingleZonePanel : public testing::TimeFixture, public ::testing::WithParamInterface<TSingleZoneCase> {};

TEST_P(SingleZonePanel, TakesItsStateFromItsLoops) {
  const TSingleZoneCase& c = GetParam();
  ASSERT_NE(AddWith(Node(kPanel).Flags(1), [](TKrnConfigTreeNodeRec2& R) { R.state_hw = 0; }), nullptr);
  std::int32_t id = kPanel;
  for (const TLoop& l : c.Loops) {
    ASSERT_NE(AddWith(Node(++id).Par(kPanel).Type(162).Sub(l.Subtype).Flags(1),
                      [&](TKrnConfigTreeNodeRec2& R) {
                        R.State = l.State;
                        R.state_ex = l.StateEx;
                        R.state_hw = l.StateHw;
                      }),
              nullptr);
  }
  std::int32_t state = -100, ex = -100, hw = -100;
  EXPECT_EQ(xGetMSlSZNewState(dm, kPanel, c.CurState, state, ex, hw, c.UseHw, c.CanResetAlarm), c.Result);
  EXPECT_EQ(state, c.State);
  EXPECT_EQ(ex, c.StateEx);
  EXPECT_EQ(hw, c.Hw);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleZonePanel,
    ::testing::Values(
        // Loops of subtype 5 count nothing, so none is armed.
        TSingleZoneCase{"UncountedLoops", {{5, 2}, {5, 2}}, 2, true, false, true, 3, 0, 3},
        TSingleZoneCase{"ArmedAgainKeepsAlarm", {{1, 2}, {14, 2}}, 7, false, false, true, 7, 49, 7},
        TSingleZoneCase{"DisarmedKeepsAlarm", {{1, 3}}, 7, false, false, true, 7, 48, 7},
        TSingleZoneCase{"ArmedAgainResets", {{1, 2}}, 7, true, false, true, 2, 0, 2},
        TSingleZoneCase{"LoopInAlarm", {{2, 2}, {9, 7, 6}}, 2, true, false, true, 7, 6, 7},
        // A disarmed fire loop is not counted; the guard loop decides.
        TSingleZoneCase{"DisarmedFireLoop", {{3, 3}, {1, 2}}, 3, true, false, true, 2, 0, 2},
        TSingleZoneCase{"DisarmedGuardLoop", {{3, 2}, {1, 3}}, 2, true, false, true, 3, 0, 3},
        TSingleZoneCase{"HardwareStates", {{1, 2, 0, 3}}, 2, true, true, true, 3, 0, 3},
        TSingleZoneCase{"NoLoops", {}, 2, true, false, false, -100, -100, 2}),
    [](const ::testing::TestParamInfo<TSingleZoneCase>& I) { return std::string(I.param.Name); });

class RadioEndDevice : public testing::TimeFixture {
 protected:
  static constexpr std::int32_t kPanelCard = 30;
  void SetUp() override {
    TimeFixture::SetUp();
    ASSERT_NE(AddWith(Node(kPanel).Cust(kPanelCard).Flags(1), [](TKrnConfigTreeNodeRec2& R) { R.State = 2; }),
              nullptr);
    Card(kPanelCard, [](TKrnCustRec& C) {
      C.CustStatus = 2;
      C.CustStatusUpdateDT = testing::Dec(14, 9, 0);
    });
  }
  void Loop(std::int32_t Id, std::int32_t State, std::int32_t StateEx = 0, TDateTime At = testing::Dec(14, 8, 0)) {
    ASSERT_NE(Add(Node(Id).Par(kPanel).Type(162).Sub(1).Cust(Id + 100).Flags(1)), nullptr);
    Card(Id + 100, [&](TKrnCustRec& C) {
      C.CustStatus = State;
      C.CustStatusEx = StateEx;
      C.CustStatusUpdateDT = At;
    });
  }
  std::int32_t Run(bool CanDropAlarm) {
    state = ex = hw = -100;
    return IsSarnixYOStateNormalized(dm, kPanel, state, ex, hw, CanDropAlarm);
  }
  void SetPanelCard(std::int32_t State) { kcusts.load()->Get_CustById(kPanelCard)->CustStatus = State; }
  std::int32_t state = 0, ex = 0, hw = 0;
};

TEST_F(RadioEndDevice, ALoopInAlarmMovesCardAndDevice) {
  Loop(41, 2);
  Loop(42, 7, 6);
  EXPECT_EQ(Run(false), 3);
  EXPECT_EQ(state, 7);
  EXPECT_EQ(ex, 6);
  EXPECT_EQ(hw, 7);
}

TEST_F(RadioEndDevice, MatchingStatesChangeNothing) {
  Loop(41, 2);
  Loop(42, 2);
  EXPECT_EQ(Run(false), 0);
  EXPECT_EQ(hw, -1);
}

// A card in alarm leaves it only when asked, or when a loop changed after the card did.
TEST_F(RadioEndDevice, ACardInAlarmStaysUnlessDroppedOrANewerLoop) {
  SetPanelCard(7);
  cache->iGet_ObjectById(kPanel)->State = 7;
  Loop(41, 3);
  EXPECT_EQ(Run(false), 0);
  EXPECT_EQ(Run(true), 3);
  EXPECT_EQ(state, 3);
  kcusts.load()->Get_CustById(141)->CustStatusUpdateDT = testing::Dec(14, 9, 30);
  EXPECT_EQ(Run(false), 3);
}

TEST_F(RadioEndDevice, OnlyTheDeviceDiffers) {
  cache->iGet_ObjectById(kPanel)->State = 3;
  Loop(41, 2);
  EXPECT_EQ(Run(false), 1);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(hw, 2);
}

TEST_F(RadioEndDevice, InactiveOrForeignDevicesAreLeftAlone) {
  Loop(41, 7, 6);
  EXPECT_EQ(IsSarnixYOStateNormalized(dm, 41, state, ex, hw, true), 0);
  cache->iGet_ObjectById(kPanel)->isActive = 0;
  EXPECT_EQ(Run(true), 0);
}

class RepeatCounter : public testing::TimeFixture {};

TEST_F(RepeatCounter, CountsARunOfOneCodeAndQueuesTheRow) {
  ASSERT_NE(Add(Node(kPanel).Flags(1)), nullptr);
  TakeQueuedKrnQueries();
  EXPECT_EQ(xGetPMCodeCount(dm, kPanel, 5), 1);
  for (int i = 2; i <= 100; ++i) ASSERT_EQ(xGetPMCodeCount(dm, kPanel, 5), i);
  TakeQueuedKrnQueries();
  EXPECT_EQ(xGetPMCodeCount(dm, kPanel, 5), 101);
  std::vector<TQueuedKrnQuery> queued = TakeQueuedKrnQueries();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].Sql, "update objects_states set LastPMCode=5,PMCodeRepeatCount=101 where id=40");
  // Another code starts again.
  EXPECT_EQ(xGetPMCodeCount(dm, kPanel, 0), 1);
  EXPECT_EQ(xGetPMCodeCount(dm, kPanel, 5), 1);
}

TEST_F(RepeatCounter, AnUncachedDeviceHasNoCount) {
  TakeQueuedKrnQueries();
  EXPECT_EQ(xGetPMCodeCount(dm, 999, 5), -1);
  EXPECT_EQ(xGetPMCodeCount(dm, 0, 5), -1);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
}

class PanelProtocol : public testing::DataModuleTest {
 protected:
  void Property(std::int32_t Id, const std::string& Xml) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute("insert into OBJECTS_PROPERTIES (ID, DATA) values (?, ?)", {TFbValue(Id), TFbValue(Xml)});
    tra.Commit();
  }
};

TEST_F(PanelProtocol, ReadsThePropertyNumber) {
  Property(40, "<PROPS><PROTOCOL>2</PROTOCOL></PROPS>");
  Property(41, "<PROPS><PROTOCOL>1</PROTOCOL></PROPS>");
  Property(42, "<PROPS><PROTOCOL>x1</PROTOCOL></PROPS>");
  Property(43, "<PROPS/>");
  auto dm = Module();
  struct {
    std::int32_t Id;
    bool Result;
    std::int32_t Protocol;
  } cases[] = {{40, false, 2}, {41, true, 1}, {42, false, -1}, {43, false, -1}, {44, false, -1}};
  for (const auto& c : cases) {
    std::int32_t protocol = -100;
    EXPECT_EQ(xIsNewPPK(*dm, c.Id, protocol), c.Result) << c.Id;
    EXPECT_EQ(protocol, c.Protocol) << c.Id;
  }
}

}  // namespace
}  // namespace qardoa::krn::device_state_derivation_test
