// Codes 215 to 223: missing zones, devices and states, extension modules, dual-stage loops.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dbops/alarm_lookups.h"
#include "kernel/interpreter/tests/reentry_recorder.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

constexpr std::int32_t kBranch = 150;
constexpr std::int32_t kBranchCard = 650;

void* MismatchAer(std::uint32_t Value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value)); }

class ConfigMismatchTest : public LoopWalkTest {
 protected:
  static std::vector<TPendingCall> Events(const std::vector<TPendingCall>& Calls) { return CallsOf(Calls, "xLogEvent"); }
};

TEST_F(ConfigMismatchTest, MissingZoneAsksTheAwaitedAnswerOnlyWithoutAnOperatorAnswer) {
  const struct {
    const char* what;
    std::int32_t loopNum;
    bool operatorAnswer;
    const char* text;
    std::size_t finds;
  } cases[] = {
      {"no number, no operator answer", 0, false, "", 1},
      {"numbered, operator answer", 4, true, "#4", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cocked.Finds.clear();
    TKrnMsgHandlerRec rec = MhrBuilder(215).Op(kDevice).Cust(kDeviceCard).Build();
    rec.ShleifNum = c.loopNum;
    rec.IsOperatorCmdAnswer = c.operatorAnswer;
    rec.QueryCmdCode = 50;
    const auto events = Events(RunAndTake(rec));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 147);
    EXPECT_EQ(events[0].Text, c.text);
    ASSERT_EQ(cocked.Finds.size(), c.finds);
    if (c.finds) {
      EXPECT_EQ(cocked.Finds[0], (std::vector<std::int32_t>{kDevice, 1280, 1}));
    }
  }
  // A loop is the target of the awaited answer, and its command is taken.
  cocked.Finds.clear();
  cocked.FoundCmd = 50;
  TKrnMsgHandlerRec rec = MhrBuilder(215).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  RunAndTake(rec);
  ASSERT_EQ(cocked.Finds.size(), 1u);
  EXPECT_EQ(cocked.Finds[0][0], kLoop1);
  EXPECT_EQ(+rec.QueryCmdCode, 50);
}

TEST_F(ConfigMismatchTest, UnknownStateNamesItsBytes) {
  TKrnMsgHandlerRec rec = MhrBuilder(217).Op(kDevice).Loop(kLoop1, 3).Cust(kLoop1Card).Build();
  rec.AER = MismatchAer(0x1F0A);
  const auto events = Events(RunAndTake(rec));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 146);
  EXPECT_EQ(events[0].Text, "#3,b1:A,b2:1F");
}

TEST_F(ConfigMismatchTest, ModuleFailureRaisesItsTaggedAlarmAndRecoveryRemovesIt) {
  for (const std::int32_t module : {153, 5}) {
    SCOPED_TRACE(module);
    TKrnMsgHandlerRec fail = MhrBuilder(218).Op(kDevice).Cust(kDeviceCard).Build();
    fail.SlaveNum = module;
    const auto events = Events(RunAndTake(fail));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 305);
    // The module's view with the mark of a new alarm.
    EXPECT_EQ(+fail.AlarmViewParam, (module * 0x10000 + 0x10400) | 4);
    EXPECT_NE(xGetAlarmIdByOpIDAndTag(DM, kDevice, 14, module + 1, false), 0u);
  }
  TKrnMsgHandlerRec back = MhrBuilder(219).Op(kDevice).Cust(kDeviceCard).Build();
  back.SlaveNum = 5;
  const auto events = Events(RunAndTake(back));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 306);
  EXPECT_EQ(+back.AlarmViewParam, 0x60400);
  EXPECT_EQ(xGetAlarmIdByOpIDAndTag(DM, kDevice, 14, 6, false), 0u);
  EXPECT_NE(xGetAlarmIdByOpIDAndTag(DM, kDevice, 14, 154, false), 0u);
}

TEST_F(ConfigMismatchTest, ContactIdModuleFailureIsTheBranchLostLink) {
  Add(Node(kBranch).Par(kDevice).Type(157).Sub(411).La(9).Cust(kBranchCard).Flags(1));
  CatchRecords({48});
  TKrnMsgHandlerRec fail = MhrBuilder(218).Op(kDevice).Cust(kDeviceCard).Build();
  fail.SlaveNum = 153;
  const auto calls = RunAndTake(fail);
  ASSERT_EQ(EnteredRecords().size(), 1u);
  const TEnteredRec& e = EnteredRecords()[0];
  EXPECT_EQ(+e.Rec.OP_id, kBranch);
  EXPECT_EQ(+e.Rec.OPSubtype, 411);
  EXPECT_EQ(+e.Rec.Master_id, kDevice);
  EXPECT_EQ(+e.Rec.ShleifId, kBranch);
  EXPECT_EQ(+e.Rec.ShleifNum, 9);
  EXPECT_EQ(+e.Rec.cust_id, kBranchCard);
  EXPECT_TRUE(e.Rec.IsBranchCard);
  EXPECT_EQ(e.PrevPmCode, 218);
  EXPECT_EQ(e.Depth, 1);
  EXPECT_TRUE(StandingAlarms().empty());
  // The outer message keeps its own device.
  EXPECT_EQ(+fail.OP_id, kDevice);
}

TEST_F(ConfigMismatchTest, ZoneMaskMismatchKeepsTheChannelsEventCode) {
  for (const std::int32_t preset : {0, 590}) {
    TKrnMsgHandlerRec rec = MhrBuilder(223).Op(kDevice).Cust(kDeviceCard).Event(preset).Build();
    const auto events = Events(RunAndTake(rec));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], preset == 0 ? 147 : preset);
    EXPECT_EQ(events[0].Text, "Запрос по зонам, которых нет в конфигурации!");
  }
}

TEST_F(ConfigMismatchTest, DualStageLoopPutsTheLoopInAlarmUnlessTheZoneIsUnknown) {
  TKrnMsgHandlerRec stage = MhrBuilder(221).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  auto calls = RunAndTake(stage);
  EXPECT_EQ(+stage.EventCode, 322);
  const auto states = StatesOf(calls);
  bool alarm = false;
  for (const auto& s : states)
    if (s[0] == kLoop1 && s[1] == 7 && s[3] == 7) alarm = true;
  EXPECT_TRUE(alarm);

  TKrnMsgHandlerRec unknown = MhrBuilder(220).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  unknown.UnknownZone = true;
  calls = RunAndTake(unknown);
  for (const auto& s : StatesOf(calls)) EXPECT_NE(s[0], kLoop1);
}

}  // namespace
}  // namespace qardoa::krn::testing
