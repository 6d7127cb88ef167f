// Codes 55 to 62, 66, 76, 78, 80, 81 and 82: the fire loop, alarm and loop branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "kernel/interpreter/fire_loop_messages.h"
#include "kernel/interpreter/tests/reentry_recorder.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

constexpr std::int32_t kFirePanel = 800;
constexpr std::int32_t kFirePanelCard = 850;
constexpr std::int32_t kFireLoop = 801;  // loop 3 of the panel
constexpr std::int32_t kFireLoopCard = 851;
constexpr std::int32_t kFirePanicLoop = 802;  // loop 4, a panic loop

class FireLoopMessagesTest : public LoopWalkTest {
 protected:
  void SetUp() override {
    LoopWalkTest::SetUp();
    AddActive(Node(kFirePanel).Par(kComp).Type(157).Sub(5).Cust(kFirePanelCard));
    AddActive(Node(kFireLoop).Par(kFirePanel).Type(162).Sub(3).La(3).Cust(kFireLoopCard));
    AddActive(Node(kFirePanicLoop).Par(kFirePanel).Type(162).Sub(4).La(4).Cust(852));
  }
  TKrnMsgHandlerRec Rec(std::int32_t Code) {
    return MhrBuilder(Code).Op(kFirePanel).OpKind(157, 5).Cust(kFireLoopCard).Loop(kFireLoop, 3).Build();
  }
};

TEST_F(FireLoopMessagesTest, AutomaticPollAnswerMayResetTheAlarm) {
  struct Case {
    const char* what;
    std::int32_t query;
    std::uint8_t length;
    std::uint8_t bits;
    bool reset;
  } cases[] = {
      {"poll names the loop", 61, 1, 0x04, true},
      {"poll names other loops", 61, 1, 0x03, false},
      {"loop bit beyond the length given", 61, 0, 0x04, false},
      {"no poll", 0, 1, 0x04, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = Rec(59);
    rec.QueryCmdCode = c.query;
    rec.buf256[0] = c.length;
    rec.buf256[1] = c.bits;
    if (c.length == 0) rec.buf256[0] = 0;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{632}));
    EXPECT_EQ(rec.CanResetAlarm, c.reset);
    EXPECT_EQ(rec.IsAutoStateReqAnswer, c.reset);
  }
}

TEST_F(FireLoopMessagesTest, FireLoopArmedWritesTheDeviceOfASingleLoop) {
  for (const std::int32_t count : {1, 2}) {
    SCOPED_TRACE(count);
    TKrnMsgHandlerRec rec = Rec(59);
    rec.ShleifCount = count;
    const auto calls = RunAndTake(rec);
    const auto states = StatesOf(calls);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back()[0], count == 1 ? kFirePanel : kFireLoop);
    EXPECT_EQ(states.back()[3], 2);
  }
}

TEST_F(FireLoopMessagesTest, TroubleAfterAnotherBranchWritesNoSecondEvent) {
  TKrnMsgHandlerRec rec = Rec(66);
  rec.EventId = 55;
  rec.LoggedEventCount = 1;
  const auto calls = RunAndTake(rec);
  EXPECT_TRUE(EventCodes(calls).empty());
  EXPECT_EQ(StatesOf(calls).front(), (TArgs{kFireLoop, 7, -1, 7}));
  EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
}

TEST_F(FireLoopMessagesTest, TroubleNamesTheLoopFault) {
  const struct {
    std::uintptr_t kind;
    const char* text;
  } cases[] = {{136, "ОБ"}, {132, "КЗ"}, {140, "АВ"}, {0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TKrnMsgHandlerRec rec = Rec(66);
    rec.AER = reinterpret_cast<void*>(c.kind);
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 511);
    EXPECT_EQ(events[0].Text, c.text);
  }
}

TEST_F(FireLoopMessagesTest, DisarmRequestWithoutKeyHolderIsAnAlarm) {
  CatchRecords({14});
  TKrnMsgHandlerRec rec = Rec(81);
  rec.Cust_CurrentXoNum = 0;
  RunAndTake(rec);
  ASSERT_EQ(EnteredRecords().size(), 1u);
  EXPECT_EQ(EnteredRecords()[0].PrevPmCode, 81);
  EXPECT_EQ(EnteredRecords()[0].Depth, 1);
}

TEST_F(FireLoopMessagesTest, DisarmRequestByKeyHolderNumber) {
  // An ordinary loop: the request with the holder's number.
  AddActive(Node(803).Par(kFirePanel).Type(162).Sub(1).La(5).Cust(853));
  TKrnMsgHandlerRec rec = Rec(81);
  rec.ShleifId = 803;
  rec.Cust_CurrentXoNum = 3;
  auto calls = RunAndTake(rec);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 504);
  EXPECT_EQ(events[0].Text, "ХО №3");
  EXPECT_EQ(+rec.MsgCode, 4);
  EXPECT_EQ(+rec.cust_id, 853);

  // A panic loop cannot be disarmed by a holder: refused, without the card machine.
  TakeQueuedKrnRequests();
  TKrnMsgHandlerRec panic = Rec(81);
  panic.ShleifId = kFirePanicLoop;
  panic.Cust_CurrentXoNum = 3;
  calls = RunAndTake(panic);
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  const auto queued = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("Нельзя снимать ТС(ПС)"), std::string::npos) << queued[0].Text;
}

TEST_F(FireLoopMessagesTest, LoopBreakSetsOnlyTheHardwareState) {
  TKrnMsgHandlerRec rec = Rec(82);
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{526}));
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kFireLoop, -1, -1, 33}}));
  EXPECT_EQ(rec.MHResult & 0x30000, 0x20000);
}

TEST_F(FireLoopMessagesTest, FireLoopBreakOfARadioModuleIsALinkFault) {
  struct Case {
    std::int16_t sub;
    std::int64_t event;
    const char* text;
    std::int64_t ex;
  } cases[] = {{709, 512, "Авария связи", 146}, {5, 613, "", 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    NodeOf(kFirePanel)->ObjSubtype = c.sub;
    TKrnMsgHandlerRec rec = Rec(55);
    rec.OPSubtype = c.sub;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(StatesOf(calls).front(), (TArgs{kFireLoop, 7, c.ex, 7}));
    EXPECT_EQ(+rec.AlarmViewParam, 4);
  }
}

TEST_F(FireLoopMessagesTest, CodeScanningRaisesAnIntrusionAlarmOnTheDevice) {
  TKrnMsgHandlerRec rec = Rec(76);
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kFirePanel);
  EXPECT_EQ(events[0].Args[2], 602);
  EXPECT_EQ(StatesOf(calls).front(), (TArgs{kFirePanel, 7, 22, -1}));
  const auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].id_Glass, 2);
  EXPECT_EQ(alarms[0].ObjId, kFirePanel);
  EXPECT_EQ(alarms[0].AlarmStatus, 602);
}

TEST_F(FireLoopMessagesTest, PatrolLoopBackToNormal) {
  AddActive(Node(804).Par(kFirePanel).Type(162).Sub(5).La(6).Cust(854));
  TKrnMsgHandlerRec rec = Rec(80);
  rec.ShleifId = 804;
  rec.ShleifNum = 0;
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], 804);
  EXPECT_EQ(events[0].Args[2], 562);
  EXPECT_EQ(events[0].Text, "Шлейф \"Патруль\" в норме");
  EXPECT_EQ(StatesOf(calls).front(), (TArgs{804, 2, 0, 2}));
}

TEST_F(FireLoopMessagesTest, SensorAndRecoveryStates) {
  struct Case {
    std::int32_t code;
    std::int64_t event;
    TArgs state;
  } cases[] = {
      {56, 612, {kFireLoop, 7, 32, 7}},
      {61, 632, {kFireLoop, 2, 0, 2}},
      {62, 488, {kFirePanel, 2, 5, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TakeQueuedKrnRequests();
    TKrnMsgHandlerRec rec = Rec(c.code);
    const auto calls = RunAndTake(rec);
    const auto states = StatesOf(calls);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), c.state);
    auto codes = EventCodes(calls);
    for (const TQueuedKrnRequest& q : RequestsOf(TakeQueuedKrnRequests(), 6))
      if (q.Text.find(std::to_string(c.event)) != std::string::npos) codes.push_back(c.event);
    EXPECT_NE(std::find(codes.begin(), codes.end(), c.event), codes.end());
  }
}

TEST_F(FireLoopMessagesTest, FireDangerTakesTheDevicesTextOrItsOwn) {
  std::string info = "Датчик 7";
  for (std::string* text : {&info, static_cast<std::string*>(nullptr)}) {
    TKrnMsgHandlerRec rec = Rec(60);
    rec.AddInfo = text;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 629);
    EXPECT_EQ(events[0].Text, text ? "Датчик 7" : "Опасность пожара (Внимание)");
    EXPECT_TRUE(StatesOf(calls).empty());
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
