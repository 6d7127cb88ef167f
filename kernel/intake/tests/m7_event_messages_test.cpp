// M7 event messages ($01): the family head, arming and disarming, loop alarms and the zone
// messages with the states of their loops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/custcache/tz_cache.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/intake/tests/m7_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class M7Events : public M7Test {
 protected:
  void SetUp() override {
    M7Test::SetUp();
    parCheckArmedOnLineNoise.store(false);
  }
  void TearDown() override {
    parCheckArmedOnLineNoise.store(false);
    M7Test::TearDown();
  }
};

TEST_F(M7Events, InterferenceNumbersAreTheLineInterferenceForm) {
  struct TCase {
    const char* Name;
    bool Param37;
    std::int32_t Command;
    std::int32_t Pm;
  };
  for (const TCase& c : {TCase{"plain interference", false, 0, 72}, TCase{"checked after noise", true, 0, 149},
                         TCase{"an operator's answer", true, 5, 18}}) {
    M7Handed().clear();
    parCheckArmedOnLineNoise.store(c.Param37);
    awaited.Command = c.Command;
    Decode({0x01, 0x07, 9, 0, 0, 0, 0});
    EXPECT_THAT(Codes(), ElementsAre(c.Pm)) << c.Name;
  }
}

TEST_F(M7Events, RetransmitterMessageIsRepairedAndLogged) {
  TkrnCustsCh* cards = kcusts.load();
  {
    const PKrnCustRec card = cards->Get_CustById(kM7Card);
    const auto lock = cards->LockCard(card);
    card->CustNum = 42;
  }
  TKrnMsgHandlerRec r = Rec();
  r.QardoType = 22;
  Decode(r, {0x01, 0x0C, 12, 0, 0, 0, 5});
  const std::string errors = NewErrors();
  EXPECT_THAT(errors, HasSubstr("TKrnDEVMessageHandler.xM7MsgParser_Auto2(Исправляем сообщение): "));
  EXPECT_THAT(errors, HasSubstr("01 0C 0C 00 00 00 05"));
  EXPECT_THAT(errors, HasSubstr("Требуется обновить прошивку ретранслятора "));
  EXPECT_THAT(errors, HasSubstr("\"\"{Тек.карт.№:42}"));
  // It goes on as sub-code $0C from transmitter 4; until that case is built the tail writes
  // the repaired bytes.
  const auto events = TakeTapeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0].Text, HasSubstr("01 0C 04 00 00 00 05"));
}

TEST_F(M7Events, DisarmedOnAPanelOfKind401TakesByteElevenAsKeyHolder) {
  ProgramTree(401);
  TKrnMsgHandlerRec r = ProgramRec();
  Decode(r, {0x01, 0x00, 0, 2, 1, 0, 0, 0, 0, 0, 0, 7});
  ASSERT_THAT(Codes(), ElementsAre(2));
  EXPECT_EQ(std::int32_t{Last().Cust_CurrentXoNum}, 7);
  EXPECT_EQ(std::int32_t{Last().OP_id}, kOp);
  EXPECT_EQ(std::uint32_t{Last().EventClass}, 0x42000u);
}

TEST_F(M7Events, MultiZoneDisarmWithKeyHolderTellsTheParentItsDirectionWorks) {
  for (const std::int32_t parentState : {3, 2}) {
    // A parent panel with its card in that state, and a zone of kind 210 under it.
    const std::int32_t kParent = 6301 + 10 * parentState;
    const std::int32_t kZone = kParent + 1;
    AddAll({Node(kParent).Par(kM7Comm).Type(157).Sub(5).La(parentState).Cust(kParent + 400),
            Node(kZone).Par(kParent).Type(157).Sub(210).La(1).Cust(kZone + 400)});
    AddCard(kParent + 400, [&](TKrnCustRec& c) { c.CustStatus = parentState; });
    M7Handed().clear();
    TKrnMsgHandlerRec r = Rec();
    r.OP_id = kZone;
    Decode(r, {0x01, 0x00, 0, 0, 0, 0, 1, 2, 3, 9});
    const auto codes = Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 6);
    EXPECT_EQ(std::int32_t{M7Handed().front().Rec.Cust_CurrentXoNum}, 9);
    EXPECT_EQ(std::int32_t{r.cmdCode}, 255);
    // The loop states were applied by the case itself, once.
    EXPECT_THAT(Calls("UpdateComDevChainForMHR"), ::testing::IsEmpty());
    if (parentState == 3) {
      EXPECT_EQ(codes.back(), 42);
      EXPECT_EQ(std::int32_t{Last().OP_id}, kParent);
      EXPECT_EQ(AerValue(Last()), 204);
      EXPECT_TRUE(Last().IsBranchCard);
    } else {
      EXPECT_NE(codes.back(), 42);
    }
  }
}

TEST_F(M7Events, ArmedByKind) {
  struct TCase {
    const char* Name;
    std::int16_t Subtype;
    std::int32_t StateEx;
    std::int32_t Pm;
  };
  for (const TCase& c : {TCase{"panel 411 without its loop", 411, 0, 93},
                         TCase{"RT device at extended state 17", 405, 17, 128},
                         TCase{"RT device at extended state 19", 405, 19, 128},
                         TCase{"plain panel", 5, 17, 1}}) {
    PanelKind(c.Subtype);
    CardState(3, c.StateEx);
    M7Handed().clear();
    Decode({0x01, 0x01, 0, 0, 0, 0, 0});
    EXPECT_THAT(Codes(), ElementsAre(c.Pm)) << c.Name;
  }
}

TEST_F(M7Events, ArmRequestsCarryTheKeyCodeFirstByteHighest) {
  for (const std::uint8_t sub : {0x02, 0x03}) {
    M7Handed().clear();
    Decode({0x01, sub, 0, 0, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F});
    ASSERT_THAT(Codes(), ElementsAre(sub == 0x02 ? 4 : 3));
    EXPECT_EQ(std::int64_t{Last().PINCode}, 0x0A0B0C0D0E0F);
    EXPECT_TRUE(Last().SendCmdFromHandler);
  }
}

TEST_F(M7Events, LoopAlarmEventCodes) {
  struct TCase {
    std::uint8_t Sub;
    std::int32_t Qardo;
    std::int32_t UtSubtype;
    std::int32_t Event;
    std::int32_t Pm;
  };
  for (const TCase& c : {TCase{0x84, 0, 0, 612, 14}, TCase{0x88, 0, 0, 613, 14}, TCase{0x81, 0, 0, 512, 14},
                         TCase{0x8C, 24, 12, 614, 14}, TCase{0x8C, 0, 0, 614, 48}}) {
    M7Handed().clear();
    TKrnMsgHandlerRec r = Rec();
    r.QardoType = c.Qardo;
    r.UTSubtype = c.UtSubtype;
    Decode(r, {0x01, c.Sub, 0, 0, 0, 0, 0});
    ASSERT_THAT(Codes(), ElementsAre(c.Pm)) << int(c.Sub);
    EXPECT_EQ(std::int32_t{Last().EventCode}, c.Event) << int(c.Sub);
    EXPECT_EQ(AerValue(Last()), c.Sub);
  }
}

TEST_F(M7Events, TechnologicalLoopAlarmAndDuress) {
  ProgramTree(5, 22, false);
  TKrnMsgHandlerRec r = ProgramRec();
  Decode(r, {0x01, 0x80, 0, 2, 1, 0, 0});
  ASSERT_THAT(Codes(), ElementsAre(184));
  EXPECT_EQ(std::int32_t{Last().EventCode}, 0);

  // Zone 5 of a panel of kind 406 with four loops: duress.
  NodeOf(kOp)->ObjSubtype = 406;
  M7Handed().clear();
  r = ProgramRec();
  Decode(r, {0x01, 0x80, 0, 5, 1, 0, 0});
  ASSERT_THAT(Codes(), ElementsAre(116));
  EXPECT_EQ(std::int32_t{Last().EventCode}, 604);
}

class M7Zones : public M7Events {
 protected:
  // The loops' state writes and events, and the zone's.
  std::vector<std::vector<std::int64_t>> Writes() {
    std::vector<std::vector<std::int64_t>> found;
    for (const TPendingCall& w : TakeStateWrites()) found.push_back(w.Args);
    return found;
  }
  std::vector<std::vector<std::int64_t>> Events() {
    std::vector<std::vector<std::int64_t>> found;
    for (const TPendingCall& e : TakeTapeEvents()) found.push_back({e.Args[0], e.Args[2], e.Args[4]});
    return found;
  }
  std::vector<std::int32_t> Examined() {
    std::vector<std::int32_t> codes;
    for (const TPendingCall& c : TakeExaminedCards()) codes.push_back(static_cast<std::int32_t>(c.Args[0]));
    return codes;
  }
};

TEST_F(M7Zones, DisarmedZoneWritesItsLoopsAndTellsTheCardMachine) {
  AddLoop(1, 1);
  AddLoop(2, 1);
  TakeExaminedCards();
  Decode({0x01, 0xD6, 0, 0, 0, 0, 6, 6});
  const auto events = Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_THAT(std::vector(events.begin(), events.begin() + 3),
              ElementsAre(ElementsAre(kM7Panel, 565, 0x42000), ElementsAre(kM7Panel + 1, 502, 0x42000),
                          ElementsAre(kM7Panel + 2, 502, 0x42000)));
  const auto writes = Writes();
  ASSERT_GE(writes.size(), 4u);
  EXPECT_THAT(std::vector(writes.begin(), writes.begin() + 3),
              ElementsAre(ElementsAre(kM7Panel, 3, 0, 3), ElementsAre(kM7Panel + 1, 3, 0, 3),
                          ElementsAre(kM7Panel + 2, 3, 0, 3)));
  EXPECT_EQ(writes.back()[0], kM7Panel);
  EXPECT_EQ(writes.back()[3], -1);
  const auto examined = Examined();
  ASSERT_FALSE(examined.empty());
  EXPECT_EQ(examined.front(), 2);
}

TEST_F(M7Zones, FireLoopOfAnArmedZoneNamesThatLoop) {
  const std::int32_t loop = AddLoop(1, 1);
  TakeExaminedCards();
  TKrnMsgHandlerRec r = Rec();
  Decode(r, {0x01, 0xD5, 0, 0, 0, 0, 32});
  const auto writes = Writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_THAT(writes[1], ElementsAre(loop, 7, 21, 21));
  const auto events = Events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_THAT(events[0], ElementsAre(kM7Panel, 564, 0x41000));
  EXPECT_THAT(events[1], ElementsAre(loop, 601, 0x44000));
  EXPECT_EQ(std::int32_t{r.ShleifId}, loop);
  EXPECT_EQ(std::int32_t{r.EventCode}, 601);
  const auto examined = Examined();
  ASSERT_FALSE(examined.empty());
  EXPECT_EQ(examined.front(), 14);
}

TEST_F(M7Zones, PlainAlarmOfACardWithCallBackDelayIsATrigger) {
  constexpr std::int32_t kTroubleTz = 77;
  TimeZoneHolds(kTroubleTz, false);
  AddLoop(1, 1);
  struct TCase {
    const char* Name;
    std::int32_t CallWait;
    std::int32_t StateEx;
    std::int32_t Pm;
    std::int32_t SecsForCall;
  };
  for (const TCase& c : {TCase{"call-back delay", 30, 0, 66, 30}, TCase{"recent trouble", 0, 50, 66, 120},
                         TCase{"neither", 0, 0, 14, 0}}) {
    {
      TkrnCustsCh* cards = kcusts.load();
      const PKrnCustRec card = cards->Get_CustById(kM7Card);
      const auto lock = cards->LockCard(card);
      card->CustTimeCallWait = c.CallWait;
      card->CustTZTrouble_Id = kTroubleTz;
      card->CustStatus = 3;
      card->CustStatusEx = c.StateEx;
      card->CustStatusUpdateDT = KrnNow();
    }
    TakeExaminedCards();
    TKrnMsgHandlerRec r = Rec();
    Decode(r, {0x01, 0xD5, 0, 0, 0, 0, 7});
    const auto examined = Examined();
    ASSERT_FALSE(examined.empty()) << c.Name;
    EXPECT_EQ(examined.front(), c.Pm) << c.Name;
    if (c.Pm == 66) EXPECT_EQ(std::int32_t{r.Cust_SecsForCall}, c.SecsForCall) << c.Name;
    NodeOf(kM7Panel + 1)->State = 0;
    NodeOf(kM7Panel + 1)->state_ex = 0;
    NodeOf(kM7Panel + 1)->state_hw = 0;
  }
}

TEST_F(M7Zones, LoopWhoseStateBytePassesTheMessageIsLeftAlone) {
  AddLoop(1, 1);
  AddLoop(2, 1);
  TKrnMsgHandlerRec r = Rec();
  // Loop 2's byte would be at offset 7, past the message; the buffer holds a stale 5 there.
  Decode(r, {0x01, 0xD6, 0, 0, 0, 0, 6}, false, {5});
  for (const auto& w : Writes()) EXPECT_NE(w[0], kM7Panel + 2);
  for (const auto& e : Events()) EXPECT_NE(e[0], kM7Panel + 2);
}

TEST_F(M7Zones, UnknownZoneLeavesAtOnce) {
  ProgramTree(406, 1, false);
  TKrnMsgHandlerRec r = ProgramRec();
  EXPECT_EQ(Decode(r, {0x01, 0xD6, 0, 5, 1, 0, 6}), 2);
  EXPECT_EQ(UnknownEvents(), 0u);
  EXPECT_EQ(ClosingLines(), 0u);
  EXPECT_THAT(Codes(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn::testing
