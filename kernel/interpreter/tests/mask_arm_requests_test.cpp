// Codes 138 to 141, 147 and 148: requests by loop mask and by key-holder number.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>

#include "kernel/globals/sorted_arrays.h"
#include "kernel/interpreter/mask_arm_requests.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

constexpr std::int32_t kMaskDev = 300;
constexpr std::int32_t kMaskDevCard = 600;
constexpr std::int32_t kTechnician = -12345;

// What the arm or disarm request of one loop (by its number) answers.
struct TLoopAnswer {
  std::int32_t Result = 1;
  std::int32_t Cmd = 1;
  std::int32_t Secs = 0;
  std::int32_t XoId = 0;
};

std::map<std::int32_t, TLoopAnswer>& LoopAnswers() {
  static std::map<std::int32_t, TLoopAnswer> answers;
  return answers;
}

// Each loop handling entered: "code/PrevPmCode@loop".
std::vector<std::string>& LoopCalls() {
  static std::vector<std::string> calls;
  return calls;
}

TMHEnd AnswerLoop(TMHFrame& F) {
  TKrnMsgHandlerRec& r = F.MHR;
  LoopCalls().push_back(std::to_string(r.MsgCode) + "/" + std::to_string(F.PrevPmCode) + "@" +
                        std::to_string(r.ShleifNum) + (r.SendCmdFromHandler ? "!" : ""));
  const std::int32_t loop = r.ShleifNum;
  const auto found = LoopAnswers().find(loop);
  const TLoopAnswer a = found == LoopAnswers().end() ? TLoopAnswer{} : found->second;
  r.cmdCode = a.Cmd;
  r.Cust_SecsForExit = a.Secs;
  if (a.XoId != 0) r.Cust_CurrentXoId = a.XoId;
  F.Result = a.Result;
  return TMHEnd::Stop;
}

std::string MaskHex(std::int64_t V) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIX64, static_cast<std::uint64_t>(V));
  return text;
}

// The commands asked for: "set:code:loops:exit time", "auto:code:mask" and
// "run:card:object:code:mask:text", codes and masks in hexadecimal.
std::vector<std::string> MaskCommands(const std::vector<TPendingCall>& Calls) {
  std::vector<std::string> found;
  for (const TPendingCall& c : Calls) {
    if (c.Name == "KrnBuildAndRunCommand4")
      found.push_back("set:" + MaskHex(c.Args[2]) + ":" + c.Text + ":" + std::to_string(c.Args[5]));
    else if (c.Name == "M7CmdBuilder_Auto2")
      found.push_back("auto:" + MaskHex(c.Args[1]) + ":" + MaskHex(c.Args[2]));
    else if (c.Name == "KrnBuildAndRunCommand")
      found.push_back("run:" + std::to_string(c.Args[0]) + ":" + std::to_string(c.Args[1]) + ":" + MaskHex(c.Args[2]) +
                      ":" + MaskHex(c.Args[4]) + ":" + c.Text);
  }
  return found;
}

class MaskRequestTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    AddAll({Node(kMaskDev).Par(kComp).Type(157).Sub(5).Cust(kMaskDevCard).Luid(9),
            Node(301).Par(kMaskDev).Type(162).La(1).Cust(601), Node(302).Par(kMaskDev).Type(162).La(2).Cust(602),
            Node(303).Par(kMaskDev).Type(162).La(3).Cust(603), Node(332).Par(kMaskDev).Type(162).La(32).Cust(632)});
    LoopAnswers().clear();
    LoopCalls().clear();
    for (const std::int32_t code : {3, 4, 9, 49}) dispatch.Set(code, AnswerLoop, "");
    CatchReEntries({223});
    savedDelayFlag = parAutoCmdsWhileInAlarm.load();
  }
  void TearDown() override {
    parAutoCmdsWhileInAlarm.store(savedDelayFlag);
    ArmingTest::TearDown();
  }
  bool savedDelayFlag = false;
};

TEST_F(MaskRequestTest, FanOutAndCommands) {
  struct Case {
    const char* what;
    std::int32_t code;
    std::int16_t subtype;
    std::uint32_t mask;
    std::vector<std::int32_t> loopSet;  // a loop set instead of the mask when not empty
    std::int32_t relNum;
    std::map<std::int32_t, TLoopAnswer> answers;
    std::vector<std::string> loops;
    std::vector<std::string> commands;
    std::int32_t result;
    std::vector<std::int32_t> mismatch;  // event code and PrevPmCode of the mask mismatch
  };
  const TLoopAnswer refused{0, 1, 0, 0};
  const TLoopAnswer delayed{1, 24, 30, 0};
  const Case cases[] = {
      {"138 reports loops 1 and 32, the last bit ends the walk", 138, 5, 0x80000001, {}, 0, {},
       {"9/138@1", "9/138@32"}, {}, 0, {}},
      {"139 reports to the not-disarmed handling", 139, 5, 0x5, {}, 0, {}, {"49/139@1", "49/139@3"}, {}, 0, {}},
      {"140 set, every loop with hardware delay", 140, 5, 0, {1, 2, 3}, 0,
       {{1, delayed}, {2, {1, 24, 45, 0}}, {3, delayed}},
       {"3/140@1", "3/140@2", "3/140@3"}, {"set:18:1,2,3:45"}, 2, {}},
      {"140 set, plain, after exit and flagged loops", 140, 5, 0, {1, 2, 3}, 0,
       {{2, {1, 3, 0, 0}}, {3, {1, 0x08000001, 20, 0}}},
       {"3/140@1", "3/140@2", "3/140@3"}, {"set:38:1,2,3:20"}, 2, {}},
      {"140 set, flagged loops only", 140, 5, 0, {2, 32}, 0, {{2, {1, 0x08000001, 20, 0}}, {32, {1, 0x08000001, 25, 0}}},
       {"3/140@2", "3/140@32"}, {"set:8000036:2,32:25"}, 2, {}},
      {"140 set, nothing accepted", 140, 5, 0, {1, 2}, 0, {{1, refused}, {2, refused}},
       {"3/140@1", "3/140@2"}, {}, 0, {}},
      {"140 set naming no loop with a card", 140, 5, 0, {5}, 0, {}, {}, {}, 0, {503, 140}},
      {"141 set, nothing accepted", 141, 5, 0, {1, 2}, 0, {{1, refused}, {2, refused}},
       {"4/141@1", "4/141@2"}, {}, 2, {}},
      {"141 set, two loops accepted", 141, 5, 0, {1, 2, 3}, 0, {{2, refused}},
       {"4/141@1", "4/141@2", "4/141@3"}, {"set:37:1,3:0"}, 2, {}},
      {"140 mask, per-loop device, all accepted", 140, 8, 0x7, {}, 0, {},
       {"3/140@1", "3/140@2", "3/140@3"}, {"auto:12:7"}, 2, {}},
      {"140 mask, per-loop device, all accepted, one after exit", 140, 8, 0x3, {}, 0, {{2, {1, 3, 0, 0}}},
       {"3/140@1", "3/140@2"}, {"auto:14:3"}, 2, {}},
      {"140 mask, per-loop device, one refused", 140, 601, 0x7, {}, 0, {{2, refused}},
       {"3/140@1", "3/140@2", "3/140@3"}, {"run:601:301:1:0:", "run:603:303:1:0:"}, 0, {}},
      {"140 mask, only hardware-delay loops", 140, 5, 0x3, {}, 0, {{1, delayed}, {2, delayed}},
       {"3/140@1", "3/140@2"}, {}, 0, {}},
      {"140 mask, plain, flagged and delayed loops", 140, 5, 0x7, {}, 0,
       {{2, {1, 0x08000001, 20, 0}}, {3, {1, 24, 40, 0}}},
       {"3/140@1", "3/140@2", "3/140@3"},
       {"auto:1:1", "run:600:300:8000001:2:40", "run:600:300:18:4:40"}, 2, {}},
      {"140 mask on a 157/45 device after exit", 140, 45, 0x1, {}, 0, {{1, {1, 3, 0, 0}}}, {"3/140@1"},
       {"auto:38:1"}, 2, {}},
      {"140 mask on a subtype 60 device", 140, 60, 0x2, {}, 0, {}, {"3/140@2"}, {"run:600:300:1:2:"}, 0, {}},
      {"141 mask on an ordinary device", 141, 5, 0x5, {}, 0, {}, {"4/141@1", "4/141@3"}, {"auto:2:5"}, 2, {}},
      {"141 mask, per-loop device, all accepted", 141, 8, 0x3, {}, 0, {}, {"4/141@1", "4/141@2"}, {"auto:13:3"}, 2, {}},
      {"140 with an empty mask", 140, 5, 0, {}, 0, {}, {}, {}, 0, {503, 140}},
      {"141 with an empty mask", 141, 5, 0, {}, 0, {}, {}, {}, 0, {504, 141}},
      {"technician's key ends the walk, accepted loops are commanded", 140, 5, 0x7, {}, 0,
       {{2, {1, 1, 0, kTechnician}}}, {"3/140@1", "3/140@2"}, {"auto:1:1"}, 2, {}},
      {"148 arm by number becomes a masked arm request", 148, 5, 0x1, {}, 3, {}, {"3/148@1"}, {"auto:1:1"}, 0, {}},
      {"148 disarm by number becomes a masked disarm request", 148, 5, 0x1, {}, 2, {}, {"4/148@1"}, {"auto:2:1"}, 0,
       {}},
      {"147 arm by number becomes an arm request", 147, 5, 0, {}, 5, {}, {"3/147@0"}, {}, 0, {}},
      {"147 disarm by number becomes a disarm request", 147, 5, 0, {}, 4, {}, {"4/147@0"}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeOf(kMaskDev)->ObjSubtype = c.subtype;
    LoopAnswers() = c.answers;
    LoopCalls().clear();
    ReEnteredCalls().clear();
    TLoopSet set{};
    for (const std::int32_t n : c.loopSet) SetBitInPackedSet(set.data(), n);
    TKrnMsgHandlerRec rec = MhrBuilder(c.code).Op(kMaskDev).OpKind(157, c.subtype).Cust(kMaskDevCard).With([&](auto& r) {
      r.Mask = c.mask;
      r.RelNum = c.relNum;
      if (!c.loopSet.empty()) r.AER = set.data();
    }).Build();
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(LoopCalls(), c.loops);
    EXPECT_EQ(MaskCommands(calls), c.commands);
    if (c.code == 140 || c.code == 141) {
      EXPECT_EQ(last, c.result);
    }
    std::vector<std::int32_t> mismatch;
    for (const TReEntered& r : ReEnteredCalls()) mismatch = {r.EventCode, r.PrevPmCode};
    EXPECT_EQ(mismatch, c.mismatch);
  }
}

TEST_F(MaskRequestTest, ReportedLoopsGetTheirOwnCardAndTheRequestsKey) {
  TKrnMsgHandlerRec rec = MhrBuilder(140).Op(kMaskDev).OpKind(157, 5).Cust(kMaskDevCard).Pin(0x55).Build();
  rec.Mask = 0x4;
  std::vector<TKrnMsgHandlerRec> seen;
  static std::vector<TKrnMsgHandlerRec>* sink = nullptr;
  sink = &seen;
  dispatch.Set(3, [](TMHFrame& F) {
    sink->push_back(F.MHR);
    F.Result = 0;
    return TMHEnd::Stop;
  }, "");
  RunAndTake(rec);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(+seen[0].ShleifId, 303);
  EXPECT_EQ(+seen[0].ShleifNum, 3);
  EXPECT_EQ(+seen[0].cust_id, 603);
  EXPECT_EQ(+seen[0].PINCode, 0x55);
  EXPECT_EQ(+seen[0].Mask, 0u);
  EXPECT_FALSE(seen[0].SendCmdFromHandler);
  sink = nullptr;
}

TEST_F(MaskRequestTest, ArmByNumberWithALoopSetHandsTheHolderNumberOn) {
  TLoopSet set{};
  SetBitInPackedSet(set.data(), 1);
  TKrnMsgHandlerRec rec = MhrBuilder(140).Op(kMaskDev).OpKind(157, 5).Cust(kMaskDevCard).With([&](auto& r) {
    r.AER = set.data();
    r.Cust_CurrentXoNum = 12;
    r.Cust_CurrentXoId = 99;
  }).Build();
  static std::vector<std::pair<std::int32_t, std::int32_t>> holders;
  holders.clear();
  dispatch.Set(3, [](TMHFrame& F) {
    holders.emplace_back(+F.MHR.Cust_CurrentXoNum, +F.MHR.Cust_CurrentXoId);
    F.Result = 0;
    return TMHEnd::Stop;
  }, "");
  RunAndTake(rec);
  EXPECT_EQ(holders, (std::vector<std::pair<std::int32_t, std::int32_t>>{{12, -1}}));
}

TEST_F(MaskRequestTest, DelayFlagJoinsPerLoopCommands) {
  parAutoCmdsWhileInAlarm.store(true);
  LoopAnswers() = {{2, {0, 1, 0, 0}}};
  TKrnMsgHandlerRec rec = MhrBuilder(140).Op(kMaskDev).OpKind(157, 8).Cust(kMaskDevCard).Build();
  NodeOf(kMaskDev)->ObjSubtype = 8;
  rec.Mask = 0x3;
  EXPECT_EQ(MaskCommands(RunAndTake(rec)), (std::vector<std::string>{"run:601:301:2000001:0:"}));
}

TEST_F(MaskRequestTest, AcceptedArmRequestGoesIntoTheGlassWhenTheDeviceAsks) {
  parPutArmRequestsIntoGlass.store(true);
  NodeOf(kMaskDev)->ObjInfo.LayoutA.NMTWS = 0x40;
  TKrnMsgHandlerRec rec = MhrBuilder(140).Op(kMaskDev).OpKind(157, 5).Cust(kMaskDevCard).Build();
  rec.Mask = 0x1;
  RunAndTake(rec);
  EXPECT_TRUE(cocked.TimerOn);
}

TEST(LoopSet, IsReadWithinItsLengthByte) {
  TLoopSet set{};
  set[0] = 1;
  set[1] = 0x81;  // loops 1 and 8
  set[2] = 0xFF;  // beyond the length byte
  EXPECT_TRUE(IsLoopInSet(set.data(), 1));
  EXPECT_TRUE(IsLoopInSet(set.data(), 8));
  EXPECT_FALSE(IsLoopInSet(set.data(), 9));
  EXPECT_FALSE(IsLoopInSet(set.data(), 0));
  EXPECT_FALSE(IsLoopInSet(nullptr, 1));
  set[0] = 255;
  set[255] = 0x80;
  EXPECT_TRUE(IsLoopInSet(set.data(), kLoopSetMaxLoop));
  EXPECT_FALSE(IsLoopInSet(set.data(), kLoopSetMaxLoop + 1));
}

}  // namespace
}  // namespace qardoa::krn::testing
