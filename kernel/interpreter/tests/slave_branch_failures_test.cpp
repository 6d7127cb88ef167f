// Codes 36 to 39, 41, 42, 48, 89, 90 and 321: slave, zone, branch and responder failures.
#include <gtest/gtest.h>

#include "kernel/globals/branch_event_level.h"
#include "kernel/interpreter/slave_branch_failures.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

void* FailureAer(std::uint32_t Value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value)); }

TEST(FailureTexts, DeviceFaultCodeShowsTheBytesItsFirstByteAsksFor) {
  const struct {
    std::uint64_t pin;
    const char* text;
  } cases[] = {
      {0x0504030290, "Code=90 02 03 04 05"},
      {0x0504030270, "Code=70 02 03 04 05"},
      {0xFF0504030204, "Code=04 02 03 04 05"},
      {0x050403020C, "Code=0C 02 03"},
      {0x0D, "Code=0D 00 00"},
      {0x0504030233, "33"},
      {0x8000000000000001, "01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DeviceFaultCodeText(static_cast<std::int64_t>(c.pin)), c.text) << std::hex << c.pin;
  EXPECT_EQ(SlaveControllerText(0x07035F, true), "Code=03 Type=07");
  EXPECT_EQ(SlaveControllerText(0x07035F, false), "Type=07");
  EXPECT_EQ(SlaveControllerText(0x07035E, true), "");
}

class FailureTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    savedLevel = KrnBranchEventLevel.load();
    KrnBranchEventLevel.store(0);
  }
  void TearDown() override {
    KrnBranchEventLevel.store(savedLevel);
    ArmingTest::TearDown();
  }
  static std::vector<TArgs> StatesOf(const std::vector<TPendingCall>& Calls) {
    std::vector<TArgs> states;
    for (const TPendingCall& call : CallsOf(Calls, "xUpdateDeviceState")) states.push_back(call.Args);
    return states;
  }
  static TKrnMsgHandlerRec Branch(std::int32_t Code) {
    return MhrBuilder(Code).Op(kDevice).Cust(kDeviceCard).With([](auto& r) { r.IsBranchCard = true; }).Build();
  }

  std::int32_t savedLevel = 0;
};

TEST_F(FailureTest, BranchFailureOfACardWithoutItsOwnDirectionIsReenteredAsArmingFailureOrStart) {
  CatchReEntries({9, 33});
  const struct {
    std::int32_t qardoType;
    std::int32_t subtype;
    std::int32_t code;
  } cases[] = {{30, 103, 9}, {0, 5, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ReEnteredCalls().clear();
    TKrnMsgHandlerRec rec = MhrBuilder(41).Op(kDevice).OpKind(157, c.subtype).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
    rec.QardoType = c.qardoType;
    const auto calls = RunAndTake(rec);
    ASSERT_EQ(ReEnteredCalls().size(), 1u);
    EXPECT_EQ(ReEnteredCalls()[0].Code, c.code);
    EXPECT_EQ(ReEnteredCalls()[0].PrevPmCode, 41);
    EXPECT_TRUE(EventCodes(calls).empty());
    EXPECT_TRUE(StatesOf(calls).empty());
    EXPECT_EQ(+rec.ShleifId, -1);
    EXPECT_EQ(+rec.cust_id, kDeviceCard);
  }
  // The device start that takes its place writes its own event.
  SetMsgDispatchTable(nullptr);
  TKrnMsgHandlerRec rec = MhrBuilder(41).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  EXPECT_EQ(EventCodes(RunAndTake(rec)), (std::vector<std::int64_t>{573}));
}

TEST_F(FailureTest, BranchFailureOnABranchCard) {
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    std::int32_t level;
    std::vector<std::int64_t> events;
    std::string text;
    std::vector<TArgs> states;
    std::int32_t eventCode;
  };
  const auto gprs = [] {
    TKrnMsgHandlerRec r = Branch(41);
    r.Is_GPRS_Device = true;
    r.AER = FailureAer(0x0100007F);
    return r;
  };
  const auto inactive = [] {
    TKrnMsgHandlerRec r = Branch(41);
    r.EventCode = 650;
    return r;
  };
  const auto written = [] {
    TKrnMsgHandlerRec r = Branch(321);
    r.EventId = 5;
    return r;
  };
  const Case cases[] = {
      {"direction failed", Branch(41), 0, {}, "", {{kDevice, 7, -1, 30}}, 610},
      {"direction failed, events on", Branch(41), 2, {610}, "Авария направления", {{kDevice, 7, -1, 30}}, 610},
      {"inactive channel", inactive(), 2, {650}, "", {}, 650},
      {"session timeout, events off", Branch(321), 1, {}, "", {}, 590},
      {"session timeout, events on", Branch(321), 2, {590}, "Таймаут сеанса", {}, 590},
      {"session timeout after an event", written(), 2, {}, "", {}, 590},
      {"GPRS device", gprs(), 2, {301}, "127.0.0.1", {{kDevice, -1, -1, 69}}, 301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KrnBranchEventLevel.store(c.level);
    TKrnMsgHandlerRec rec = c.rec;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), c.events);
    const auto events = CallsOf(calls, "xLogEvent");
    if (!events.empty()) {
      EXPECT_EQ(events[0].Args[0], kDevice);
      EXPECT_EQ(events[0].Args[3], InternalEventMsgId);  // written with message id -1
      EXPECT_EQ(events[0].Text, c.text);
    }
    EXPECT_EQ(StatesOf(calls), c.states);
    EXPECT_EQ(+rec.EventCode, c.eventCode);
  }
}

TEST_F(FailureTest, SlaveFailureShowsTheDeviceFaultCode) {
  const struct {
    std::uint64_t pin;
    const char* text;
  } cases[] = {{0x0504030290, "Code=90 02 03 04 05"}, {0x050403020C, "Code=0C 02 03"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TKrnMsgHandlerRec rec = MhrBuilder(36).Op(kDevice).Cust(kDeviceCard)
                                .With([&](auto& r) { r.AER = FailureAer(110); r.PINCode = static_cast<std::int64_t>(c.pin); })
                                .Build();
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 576);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kDevice, 7, 110, 7}}));
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
}

TEST_F(FailureTest, SlaveControllerFailureRaisesAndRecoveryDropsTheEquipmentAlarm) {
  TKrnMsgHandlerRec failed = MhrBuilder(90).Op(kDevice).Slave(kLoop2).Cust(kDeviceCard).Pin(0x07035F).Build();
  auto calls = RunAndTake(failed);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kLoop2);
  EXPECT_EQ(events[0].Args[2], 137);
  EXPECT_EQ(events[0].Text, "Code=03 Type=07");
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop2, 7, 92, 7}}));
  ASSERT_EQ(StandingAlarms().size(), 1u);
  EXPECT_EQ(StandingAlarms()[0].id_Glass, 14);
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());

  TKrnMsgHandlerRec back = MhrBuilder(89).Op(kDevice).Cust(kDeviceCard).Build();
  calls = RunAndTake(back);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{136}));
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kDevice, 2, 0, 2}}));
  EXPECT_TRUE(StandingAlarms().empty());
}

TEST_F(FailureTest, UnknownLoopNumberOfAZoneFailureOrRecoveryChangesNoState) {
  const struct {
    std::int32_t code;
    std::int64_t event;
  } cases[] = {{37, 135}, {39, 134}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TKrnMsgHandlerRec rec = MhrBuilder(c.code).Op(kDevice).Loop(0, 4).Cust(kDeviceCard).Build();
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Text, "4");
    EXPECT_TRUE(StatesOf(calls).empty());
    EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  }
  TKrnMsgHandlerRec rec = MhrBuilder(37).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{577}));
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop1, 7, 30, 7}, {kLoop1, -1, 91, 0}}));
}

TEST_F(FailureTest, BranchRecoveryOfAGprsGroupDeviceIsAConnectionRecovery) {
  AddAll({Node(420).Par(kComp).Type(157).Sub(412).Cust(520)});
  NodeOf(420)->isActive = 1;
  struct Case {
    std::int32_t device;
    std::int32_t card;
    std::int32_t msgCode;
    TArgs state;
  };
  const Case cases[] = {{420, 520, 211, {420, -1, -1, 2}}, {kDevice, kDeviceCard, 42, {kDevice, 2, 0, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    TKrnMsgHandlerRec rec = MhrBuilder(42).Op(c.device).Cust(c.card).Build();
    const auto calls = RunAndTake(rec);
    EXPECT_TRUE(EventCodes(calls).empty());
    EXPECT_EQ(+rec.MsgCode, c.msgCode);
    EXPECT_EQ(+rec.EventCode, 591);
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{c.state}));
    const auto examined = CallsOf(calls, "xExamineCustStatus3");
    ASSERT_EQ(examined.size(), 1u);
    EXPECT_EQ(examined[0].Args[0], c.msgCode);
  }
}

TEST_F(FailureTest, LostConcentratorTouchesOnlyTheCardsAfterTheMessagesCard) {
  constexpr std::int32_t kConcentrator = 430;
  AddAll({Node(kConcentrator).Par(kComp).Type(157).Sub(358).Cust(530),
          Node(431).Par(kConcentrator).Type(162).Sub(1).La(1).Cust(531),
          Node(432).Par(kConcentrator).Type(162).Sub(1).La(2).Cust(532),
          Node(433).Par(kConcentrator).Type(162).Sub(1).La(3).Cust(533)});
  for (const std::int32_t id : {kConcentrator, 431, 432, 433}) NodeOf(id)->isActive = 1;
  for (const std::int32_t card : {531, 532, 533}) {
    AddCard(card, [&](TKrnCustRec& c) { c.CustNum = card - 530; });
    cocked.PendingCmds[card] = 1;
  }
  TKrnMsgHandlerRec rec = MhrBuilder(48).Op(kConcentrator).Loop(431, 1).Cust(531).Build();
  rec.cust_num = 1;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(cocked.CardDrops, (std::vector<std::int32_t>{532, 533}));
  const auto states = StatesOf(calls);
  EXPECT_NE(std::find(states.begin(), states.end(), TArgs{432, -1, -1, 7}), states.end());
  EXPECT_NE(std::find(states.begin(), states.end(), TArgs{433, -1, -1, 7}), states.end());
  EXPECT_EQ(std::find(states.begin(), states.end(), TArgs{431, -1, -1, 7}), states.end());
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{302}));
  EXPECT_EQ(+rec.EventCode, 614);
}

TEST_F(FailureTest, LostResponderBehindAMasterSpreadsOverItsChildrenAndStops) {
  CatchReEntries({41});
  AddAll({Node(440).Par(kComp).Type(158).Sub(2).Cust(540), Node(441).Par(440).Type(157).Sub(5).La(1).Cust(541),
          Node(442).Par(440).Type(157).Sub(5).La(2).Cust(542)});
  for (const std::int32_t id : {440, 441, 442}) NodeOf(id)->isActive = 1;
  TKrnMsgHandlerRec rec = MhrBuilder(48).Op(440).Cust(540).CustState(2, 0).Build();
  rec.MKR_MasterId = 9;
  rec.zoneNum = 255;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{302}));
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{440, 7, 34, 2}}));
  ASSERT_EQ(StandingAlarms().size(), 1u);
  EXPECT_EQ(StandingAlarms()[0].id_Glass, 14);
  EXPECT_EQ(cocked.HwWarnings, (std::vector<std::vector<std::int32_t>>{{440, 0}}));
  ASSERT_EQ(ReEnteredCalls().size(), 2u);
  for (const TReEntered& call : ReEnteredCalls()) {
    EXPECT_EQ(call.Code, 41);
    EXPECT_EQ(call.PrevPmCode, 48);
  }
  // It stops without the common tail.
  EXPECT_TRUE(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").empty());
}

}  // namespace
}  // namespace qardoa::krn::testing
