// Codes 1 and 5: the armed branch.
#include <gtest/gtest.h>

#include "kernel/custcache/customer_cache.h"
#include "kernel/interpreter/armed_messages.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

constexpr std::int32_t kTechLoop = 103;
constexpr std::int32_t kTechLoopCard = 503;
constexpr std::int32_t kPanicLoop = 104;
constexpr std::int32_t kPanicLoopCard = 504;

class ArmedMessagesTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    AddAll({Node(kTechLoop).Par(kDevice).Type(162).Sub(22).La(3).Cust(kTechLoopCard),
            Node(kPanicLoop).Par(kDevice).Type(162).Sub(4).La(4).Cust(kPanicLoopCard)});
    for (const std::int32_t id : {kTechLoop, kPanicLoop}) NodeOf(id)->isActive = 1;
  }

  static TKrnMsgHandlerRec Armed(std::int32_t Code) {
    return MhrBuilder(Code).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(3, 0).Build();
  }
};

TEST_F(ArmedMessagesTest, EventCodeByOriginOfTheArming) {
  ASSERT_TRUE(cache->Strings_AddString(kTechLoop, 1, "<NAME>Датчик</NAME><msg_normal>Давление в норме</msg_normal>"));
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    std::int64_t code;
    std::int64_t object;
    std::string text;
  };
  const Case cases[] = {
      {"code 5 without an operator answer", Armed(5), 505, kLoop1, ""},
      {"code 1", Armed(1), 501, kLoop1, ""},
      {"answer to an automatic zone poll", MhrBuilder(1).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card)
           .With([](auto& r) { r.InitMsgCode = 340; }).Build(), 529, kLoop1, ""},
      {"poll answer on a technological loop", MhrBuilder(1).Op(kDevice).Loop(kTechLoop, 3).Cust(kTechLoopCard)
           .With([](auto& r) { r.InitMsgCode = 340; }).Build(), 671, kTechLoop, "Давление в норме"},
      {"code 5 by key holder number", MhrBuilder(5).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card)
           .With([](auto& r) { r.Cust_CurrentXoNum = 7; }).Build(), 505, kLoop1, "ХО №7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = c.rec;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], c.object);
    EXPECT_EQ(events[0].Args[2], c.code);
    EXPECT_EQ(events[0].Args[4], 0x41000);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
    EXPECT_EQ(+rec.MHResult & 0x30000, 0x30000);
  }
}

TEST_F(ArmedMessagesTest, ArmBeforeLeavingIsRedispatchedAsCode128) {
  CatchReEntries({128});
  TKrnMsgHandlerRec rec = MhrBuilder(5).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(3, 17).Build();
  const auto calls = RunAndTake(rec, 0);
  ASSERT_EQ(ReEnteredCalls().size(), 1u);
  EXPECT_EQ(ReEnteredCalls()[0].Code, 128);
  EXPECT_EQ(ReEnteredCalls()[0].PrevPmCode, 1);
  EXPECT_EQ(ReEnteredCalls()[0].Depth, 1);
  EXPECT_EQ(last, 1128);
  EXPECT_TRUE(EventCodes(calls).empty());
}

TEST_F(ArmedMessagesTest, ModeBit2WritesNoRowButStatesAndStateMachine) {
  TKrnMsgHandlerRec rec = Armed(1);
  rec.Mode = 0x2;
  const auto calls = RunAndTake(rec);
  EXPECT_TRUE(EventCodes(calls).empty());
  EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  EXPECT_FALSE(CallsOf(calls, "xUpdateDeviceState").empty());
}

TEST_F(ArmedMessagesTest, ConfirmedAutomaticTechnicalCheckWritesOnly593) {
  NodeOf(kDevice)->ObjSubtype = 602;
  cocked.AutoCheckMode = 1;
  TKrnMsgHandlerRec rec = MhrBuilder(1).Op(kDevice).OpKind(157, 602).Loop(kPanicLoop, 4).Cust(kPanicLoopCard).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(last, 2);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 593);
  EXPECT_EQ(events[0].Text, "Автомат");
  const auto builder = CallsOf(calls, "Cmd78_Builder");
  ASSERT_EQ(builder.size(), 1u);
  EXPECT_EQ(builder[0].Args[1], 189);
  EXPECT_EQ(CallsOf(calls, "xUpdateDeviceState")[0].Args, (std::vector<std::int64_t>{kPanicLoop, 2, 0, 2}));
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
}

TEST_F(ArmedMessagesTest, PanicLoopInAlarmStaysUnlessTheArmingIsConfirmed) {
  struct Case {
    const char* what;
    bool confirmed;
    std::vector<std::int64_t> loop;
  };
  const Case cases[] = {
      {"unconfirmed", false, {kPanicLoop, 7, 96, 2, 0}},
      {"operator's arm command", true, {kPanicLoop, 2, 0, 2, 1}},
  };
  // The loops of other cards on the device lie in zones of their own, so the zone step
  // keeps the panic loop and its card.
  NodeOf(kLoop1)->ZONE_ID = 301;
  NodeOf(kPanicLoop)->ZONE_ID = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = MhrBuilder(1).Op(kDevice).Loop(kPanicLoop, 4).Cust(kPanicLoopCard).CustState(7, 96)
                                .With([&](auto& r) {
                                  r.zoneId = 300;
                                  r.IsTCShleif = true;
                                  r.IsOperatorCmdAnswer = c.confirmed;
                                  r.QueryCmdCode = c.confirmed ? 1 : 0;
                                })
                                .Build();
    const auto calls = RunAndTake(rec);
    const PKrnConfigTreeNodeRec2 loop = NodeOf(kPanicLoop);
    EXPECT_EQ(loop->State, c.loop[1]);
    EXPECT_EQ(loop->state_ex, c.loop[2]);
    EXPECT_EQ(loop->state_hw, c.loop[3]);
    // The loop is the target itself: its device recounts its loops, and a device outside
    // the subtype group 200 is left as it was.
    for (const TPendingCall& w : CallsOf(calls, "xUpdateDeviceState")) EXPECT_NE(w.Args[0], kDevice);
    EXPECT_EQ(rec.CanResetAlarm, c.confirmed);
  }
}

TEST_F(ArmedMessagesTest, MissingLoopAnswersMinus2WithoutEvent) {
  TKrnMsgHandlerRec rec = MhrBuilder(1).Op(kDevice).Loop(4444, 9).Cust(kLoop1Card).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(last, -2);
  EXPECT_TRUE(EventCodes(calls).empty());
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
}

TEST_F(ArmedMessagesTest, DisabledZoneGetsOnlyTheRefusalAndNoTail) {
  TKrnMsgHandlerRec rec = MhrBuilder(1).Op(kDevice).Loop(kLoop2, 2).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_TRUE(EventCodes(calls).empty());
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  EXPECT_TRUE(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").empty());
}

// A card armed out of alarm on a device that asks for it gets a new password, which goes
// to the card and to no journal.
TEST_F(ArmedMessagesTest, ArmingOutOfAlarmStoresAFreshPassword) {
  AddCard(kLoop1Card);
  parSinglePassDay.store(true);
  SetPendingAnswer("GetOneDayPass", 1, "Сова-1234");
  NodeOf(kDevice)->ObjInfo.LayoutA.NMTWS = 0x2000;
  NodeOf(kDevice)->state_hw = 3;
  TKrnMsgHandlerRec rec = Armed(1);
  rec.IsOperatorCmdAnswer = true;
  rec.QueryCmdCode = 1;
  rec.Cust_CurrentXoId = 12;
  const auto calls = RunAndTake(rec);
  // The fresh password is the card's; the key holder is not stored with it.
  EXPECT_EQ(kcusts.load()->Get_Password(kLoop1Card), "Сова-1234");
  EXPECT_NE(kcusts.load()->Get_XO_Id(kLoop1Card), 12);
  // The statement binds it as a value; it never becomes statement text.
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) EXPECT_EQ(q.Sql.find("Сова-1234"), std::string::npos) << q.Sql;
}

}  // namespace
}  // namespace qardoa::krn::testing
