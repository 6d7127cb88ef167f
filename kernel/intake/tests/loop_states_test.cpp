// Multi-loop state reports on the real object cache: what each state byte writes to its
// loop and which message code the report sums up to; the M7 form and its bounds; the
// validity test of M7 state bytes; the loop recount of a device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/intake/loop_states.h"
#include "kernel/intake/tests/intake_fixture.h"
#include "kernel/intake/tests/state_update_probe.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::int32_t kPanel = 800;
constexpr std::int32_t kPanelCard = 850;

class LoopStates : public IntakeTest {
 protected:
  void SetUp() override {
    IntakeTest::SetUp();
    AddAll({Node(kPanel).Par(kComp).Type(157).Sub(603).Cust(kPanelCard)});
    NodeOf(kPanel)->isActive = 1;
    AddCard(kPanelCard, [](TKrnCustRec& c) { c.CustStatus = 3; });
  }

  // Loop kPanel + La at address La, active unless said.
  void Loop(std::int32_t La, std::int16_t Subtype, bool Active = true, std::int32_t State = 0,
            std::int32_t StateEx = 0, std::int16_t Hw = 0) {
    const std::int32_t id = kPanel + La;
    Add(Node(id).Par(kPanel).Type(162).Sub(Subtype).La(La).Label("Ш" + std::to_string(La)));
    PKrnConfigTreeNodeRec2 n = NodeOf(id);
    n->isActive = Active ? 1 : 0;
    n->State = State;
    n->state_ex = StateEx;
    n->state_hw = Hw;
  }

  TKrnMsgHandlerRec Report(std::int32_t Code = 77) {
    return MhrBuilder(Code).Op(kPanel).OpKind(157, 603).Cust(kPanelCard).CustState(3, 0).Build();
  }

  // The loops' state writes (object, state, extended, hardware) and events (object, code,
  // class), in order.
  std::vector<std::vector<std::int64_t>> LoopWrites() {
    std::vector<std::vector<std::int64_t>> found;
    for (const TPendingCall& w : TakeStateWrites())
      if (w.Args[0] > kPanel && w.Args[0] < kPanel + 20) found.push_back({w.Args[0], w.Args[1], w.Args[2], w.Args[3]});
    return found;
  }
  std::vector<std::vector<std::int64_t>> LoopEvents() {
    std::vector<std::vector<std::int64_t>> found;
    for (const TPendingCall& e : TakeTapeEvents())
      if (e.Args[0] > kPanel && e.Args[0] < kPanel + 20) found.push_back({e.Args[0], e.Args[2], e.Args[4]});
    return found;
  }
};

TEST_F(LoopStates, CountLimitsTheLoopsTaken) {
  for (std::int32_t la = 1; la <= 4; ++la) Loop(la, 1);
  const std::vector<std::uint8_t> states{5, 5, 5, 5};
  TKrnMsgHandlerRec r = Report();
  EXPECT_EQ(handler->ParseShlStates(r, 3, states, 6, false), 3);
  EXPECT_THAT(LoopWrites(), ElementsAre(ElementsAre(801, 2, 0, 2), ElementsAre(802, 2, 0, 2), ElementsAre(803, 2, 0, 2)));
  EXPECT_THAT(LoopEvents(), ElementsAre(ElementsAre(801, 501, 0x41000), ElementsAre(802, 501, 0x41000),
                                        ElementsAre(803, 501, 0x41000)));
}

TEST_F(LoopStates, ZeroByteDisabledInactiveAndMissingBytesLeaveLoopsAlone) {
  Loop(1, 1);
  Loop(2, 7);
  Loop(3, 1, false);
  Loop(4, 1);
  Loop(5, 1);  // its byte lies past the report
  const std::vector<std::uint8_t> states{0, 5, 5, 20};
  TKrnMsgHandlerRec r = Report();
  handler->ParseShlStates(r, 8, states, 6, false);
  // 20 is no state: the default (6, disarmed) takes its place.
  EXPECT_THAT(LoopWrites(), ElementsAre(ElementsAre(804, 3, 0, 3)));
  EXPECT_THAT(LoopEvents(), ElementsAre(ElementsAre(804, 502, 0x42000)));
  EXPECT_EQ(std::int32_t{r.MsgCode}, 2);
}

TEST_F(LoopStates, TwoCodedAlarmsChooseTheFirstLoop) {
  Loop(1, 1);
  Loop(2, 1);
  Loop(3, 1);
  const std::vector<std::uint8_t> states{5, 2, 2};
  TKrnMsgHandlerRec r = Report();
  handler->ParseShlStates(r, 3, states, 6, false);
  EXPECT_EQ(std::int32_t{r.MsgCode}, 56);
  EXPECT_EQ(std::int32_t{r.ShleifId}, 802);
  EXPECT_EQ(std::int32_t{r.ShleifNum}, 2);
  // The report's own events come first; the fire-loop alarm it turned into follows them.
  const auto events = LoopEvents();
  ASSERT_GE(events.size(), 3u);
  EXPECT_THAT(std::vector(events.begin(), events.begin() + 3),
              ElementsAre(ElementsAre(801, 501, 0x41000), ElementsAre(802, 612, 0x44000),
                          ElementsAre(803, 612, 0x44000)));
}

TEST_F(LoopStates, TechnologicalAlarmOfVekraPanels) {
  Loop(1, 1);
  const std::vector<std::uint8_t> states{12};
  TKrnMsgHandlerRec r = Report();
  handler->ParseShlStates(r, 1, states, 6, false);
  EXPECT_THAT(LoopWrites(), ElementsAre(ElementsAre(801, 7, 135, 7)));
  EXPECT_THAT(LoopEvents(), ElementsAre(ElementsAre(801, 74, 0x44000)));
  EXPECT_EQ(std::int32_t{r.MsgCode}, 184);
}

TEST_F(LoopStates, UnchangedStatesAreWrittenAgainWithoutEvent) {
  Loop(1, 1, true, 2, 0, 2);
  Loop(2, 1, true, 3, 0, 3);
  const std::vector<std::uint8_t> states{5, 5};
  TKrnMsgHandlerRec r = Report();
  handler->ParseShlStates(r, 2, states, 6, false);
  EXPECT_THAT(LoopWrites(), ElementsAre(ElementsAre(801, 2, 0, 2), ElementsAre(802, 2, 0, 2)));
  EXPECT_THAT(LoopEvents(), ElementsAre(ElementsAre(802, 501, 0x41000)));
}

TEST_F(LoopStates, OneArmedOneDisarmedIsDisarmed) {
  Loop(1, 1);
  Loop(2, 1);
  const std::vector<std::uint8_t> states{5, 6};
  TKrnMsgHandlerRec r = Report();
  handler->ParseShlStates(r, 2, states, 6, false);
  EXPECT_EQ(std::int32_t{r.MsgCode}, 2);
  EXPECT_EQ(std::int32_t{r.EventCode}, 502);
}

TEST_F(LoopStates, M7ReportTreatsZeroAsUnknownAndStaysInsideTheMessage) {
  Loop(1, 1);
  Loop(2, 1);
  Loop(3, 1);
  // data[6] and data[7] for loops 1 and 2; loop 3's byte would be data[8], past the end.
  const std::uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 5};
  TKrnMsgHandlerRec r = Report(0);
  EXPECT_EQ(handler->MultiShleifStates(r, data, 8, 6), 2);
  EXPECT_THAT(LoopWrites(), ElementsAre(ElementsAre(801, 3, 0, 3), ElementsAre(802, 2, 0, 2)));
}

TEST_F(LoopStates, M7RoundTheClockAlarmRunsTheCardMachineAtOnce) {
  Loop(1, 21);
  DevTraceOn.store(true);
  const std::size_t from = test::ReadFile(GetDatedLogFileName("ExtMHl", "log", -1)).size();
  const std::uint8_t data[7] = {0, 0, 0, 0, 0, 0, 7};
  TKrnMsgHandlerRec r = Report(0);
  EXPECT_EQ(handler->MultiShleifStates(r, data, 7, 6), 2);
  DevTraceOn.store(false);
  EXPECT_EQ(std::int32_t{r.MsgCode}, 14);
  EXPECT_TRUE(bool{r.IsTCShleif});
  EXPECT_THAT(LoopWrites(), ElementsAre(ElementsAre(801, 7, 31, 7)));
  EXPECT_THAT(LoopEvents(), ElementsAre(ElementsAre(801, 611, 0x44000)));
  const std::string ext = test::ReadFile(GetDatedLogFileName("ExtMHl", "log", -1)).substr(from);
  EXPECT_THAT(ext, HasSubstr("xExamineCustStatus3(PMCode=" + KrnMsgCodeToStr(14) + ")"));
}

TEST(LoopStateBytes, AllValidNeedsEightUsableBytes) {
  std::uint8_t data[14] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 6, 7, 8, 16};
  EXPECT_TRUE(AllLoopStatesValid(data, 14));
  EXPECT_FALSE(AllLoopStatesValid(data, 12));
  EXPECT_FALSE(AllLoopStatesValid(data, 10));
  data[9] = 4;
  EXPECT_FALSE(AllLoopStatesValid(data, 14));
  data[9] = 32;
  EXPECT_TRUE(AllLoopStatesValid(data, 14));
}

TEST(LoopStateBytes, TableHoldsEachCodeOnce) {
  EXPECT_EQ(LoopStateCodes().size(), 11u);
  for (const TLoopStateCode& row : LoopStateCodes())
    EXPECT_EQ(std::count_if(LoopStateCodes().begin(), LoopStateCodes().end(),
                            [&](const TLoopStateCode& r) { return r.Code == row.Code; }),
              1);
  EXPECT_EQ(FindLoopStateCode(12, false), nullptr);
  ASSERT_NE(FindLoopStateCode(12, true), nullptr);
  EXPECT_EQ(FindLoopStateCode(32, false)->EvCode, 601);
}

class AcceptingCockedEvents : public RecordingCockedEvents {
 public:
  bool WeTakeTS(std::int32_t CustId) override {
    Asked.push_back(CustId);
    return true;
  }
  std::vector<std::int32_t> Asked;
};

TEST_F(LoopStates, ResettableFireLoopGoesBackToArmed) {
  Add(Node(820).Par(kComp).Type(157).Sub(205).Cust(821));
  NodeOf(820)->isActive = 1;
  Add(Node(822).Par(820).Type(162).Sub(3).La(1).Cust(823));
  PKrnConfigTreeNodeRec2 fire = NodeOf(822);
  fire->isActive = 1;
  fire->State = 7;
  fire->state_ex = 70;
  fire->state_hw = 7;
  ASSERT_TRUE(IsDevSubtypeGroup200(157, 205)) << "a device of the group 200 is needed";
  AcceptingCockedEvents cocked;
  KrnCockedEvents.store(&cocked);
  TKrnMsgHandlerRec r = MhrBuilder(1).Op(820).OpKind(157, 205).Cust(821).Build();
  r.CanResetAlarm = true;
  EXPECT_TRUE(UpdateLoopStatesOfDevice(r, DM));
  KrnCockedEvents.store(nullptr);
  const auto writes = TakeStateWrites();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes[0].Args, (std::vector<std::int64_t>{822, 2, 0, 2}));
  const auto events = TakeTapeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], 822);
  EXPECT_EQ(events[0].Args[2], 561);
  EXPECT_EQ(events[0].Args[4] & 0x4F000, 0x41000);
  EXPECT_THAT(cocked.Asked, ElementsAre(823));

  TKrnMsgHandlerRec other = MhrBuilder(1).Op(kPanel).OpKind(157, 603).Build();
  EXPECT_FALSE(UpdateLoopStatesOfDevice(other, DM));
}

}  // namespace
}  // namespace qardoa::krn::testing
