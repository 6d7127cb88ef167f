// Codes 40, 46, 47, 50 and 51: the controller branches.
#include <gtest/gtest.h>

#include <algorithm>

#include "kernel/globals/kernel_clock.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/interpreter/controller_messages.h"
#include "kernel/interpreter/tests/reentry_recorder.h"
#include "platform/ravix/tests/devhost_fixture.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

constexpr std::int32_t kCtlServer = 900;  // the communication device the controller is reached through
constexpr std::int32_t kCtlController = 910;  // a controller of the program kind (159/7)
constexpr std::int32_t kCtlPanel = 920;
constexpr std::int32_t kCtlPanelCard = 950;

TEST(DataLossReasons, TextOfTheReasonBits) {
  const struct {
    std::uint8_t bits;
    const char* text;
    bool powerOn;
  } cases[] = {
      {0x09, "Включение питания Сторож.таймер ", true},
      {0x02, "Сброс ", false},
      {0x84, "Нестаб.пит. Заверш.реж.конф. ", false},
      {0x70, "", false},
  };
  for (const auto& c : cases) {
    bool powerOn = !c.powerOn;
    EXPECT_EQ(DataLossReasonsText(c.bits, powerOn), c.text) << +c.bits;
    EXPECT_EQ(powerOn, c.powerOn) << +c.bits;
  }
}

class ControllerMessagesTest : public LoopWalkTest {
 protected:
  void SetUp() override {
    LoopWalkTest::SetUp();
    AddActive(Node(kCtlServer).Par(kComp).Type(152).Sub(1));
    AddActive(Node(kCtlController).Par(kCtlServer).Type(159).Sub(7));
    AddActive(Node(kCtlPanel).Par(kComp).Type(157).Sub(5).Cust(kCtlPanelCard));
    savedCalls = RavixCalls();
  }
  void TearDown() override {
    RavixCalls() = savedCalls;
    LoopWalkTest::TearDown();
  }
  TKrnMsgHandlerRec ControllerRec(std::int32_t Code) {
    return MhrBuilder(Code).Op(kCtlPanel).Cust(kCtlPanelCard).ComDev(kCtlServer, 152, 1)
        .With([](auto& r) { r.OK_id = kCtlController; }).Build();
  }
  TKrnMsgHandlerRec PanelRec(std::int32_t Code) {
    return MhrBuilder(Code).Op(kCtlPanel).OpKind(157, 5).Cust(kCtlPanelCard).Build();
  }
  static std::vector<TAlarmRec> EquipmentAlarms() {
    std::vector<TAlarmRec> found;
    for (const TAlarmRec& a : StandingAlarms())
      if (a.id_Glass == 13) found.push_back(a);
    return found;
  }

  TRavixCalls savedCalls;
};

TEST_F(ControllerMessagesTest, ResetProbesTheProgramFlagThroughTheDeviceLibrary) {
  KrnUseSystemClock();
  RavixCalls() = RavixLibraryCalls();
  ravix::test::devhost_runtime runtime;
  ASSERT_TRUE(runtime.start());
  ravix::test::runtime_port port(runtime.address());
  ASSERT_TRUE(port.wait_up());
  ravix::test::simulator sim(port.handle());
  NodeOf(kCtlServer)->ObjInfo.ravixport = port.handle();
  const ravix_addr_t device = ravix::test::device_address(7);
  addr_t chain{};
  chain.size = device.count;
  for (std::uint16_t i = 0; i < device.count; ++i) chain.address[i] = device.node[i];
  NodeOf(kCtlController)->ObjInfo.ChainAddress = chain;

  struct Case {
    std::uint8_t flag;
    TArgs state;
    bool alarm;
  } cases[] = {{0, {kCtlController, 108, 0, 108}, false}, {1, {kCtlController, 109, 0, 109}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(+c.flag);
    FreeLocalAlarmsTable();
    ASSERT_TRUE(InitLocalAlarmsTable());
    cocked.HwWarnings.clear();
    NodeOf(kCtlController)->ObjInfo.LastSentCmdResult = 5;
    ASSERT_EQ(sim.answer(0, false, c.flag), 0);
    TKrnMsgHandlerRec rec = ControllerRec(46);
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 586);
    EXPECT_EQ(events[0].Args[5], -1);  // booked on the controller alone
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{c.state}));
    EXPECT_EQ(+NodeOf(kCtlController)->ObjInfo.LastSentCmdResult, 0);
    const auto alarms = EquipmentAlarms();
    ASSERT_EQ(alarms.size(), c.alarm ? 1u : 0u);
    if (c.alarm) {
      EXPECT_EQ(alarms[0].ObjId, kCtlController);
      EXPECT_EQ(alarms[0].AlarmStatus, 586);
      EXPECT_EQ(cocked.HwWarnings, (std::vector<std::vector<std::int32_t>>{{kCtlController, 0}}));
    }
  }
  // A port that is down counts as a lost program.
  runtime.kill();
  ASSERT_TRUE(ravix::test::wait_until([&] { return ravix_get_port_status(port.handle()) < 1; },
                                      std::chrono::seconds(30)));
  TKrnMsgHandlerRec rec = ControllerRec(46);
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kCtlController, 109, 0, 109}}));
}

TEST_F(ControllerMessagesTest, ResetOfABaseStationOfConnectType18IsOnlyNoted) {
  AddActive(Node(930).Par(kComp).Type(159).Sub(16));
  NodeOf(930)->ObjInfo.BsConnectType = 18;
  TKrnMsgHandlerRec rec = ControllerRec(46);
  rec.ComDevId = 930;
  rec.ComDevType = 159;
  rec.ComDevSubtype = 16;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{586}));
  EXPECT_TRUE(StatesOf(calls).empty());
  EXPECT_TRUE(EquipmentAlarms().empty());
}

TEST_F(ControllerMessagesTest, StopRaisesTheAlarmWithTheResetStatus) {
  TKrnMsgHandlerRec rec = ControllerRec(50);
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{589}));
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kCtlController, 109, 0, 109}}));
  const auto alarms = EquipmentAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].ObjId, kCtlController);
  EXPECT_EQ(alarms[0].AlarmStatus, 586);
}

TEST_F(ControllerMessagesTest, TestAnswersTheAwaitedVersionRequest) {
  for (const std::int32_t command : {8, 5}) {
    SCOPED_TRACE(command);
    cocked.FoundCmd = command;
    cocked.Finds.clear();
    TKrnMsgHandlerRec rec = ControllerRec(51);
    rec.Mask = 0x0703;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(cocked.Finds, (std::vector<std::vector<std::int32_t>>{{kCtlController, 1280, 1}}));
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], kCtlController);
    EXPECT_EQ(events[0].Args[2], 166);
    EXPECT_EQ(events[0].Text, "Т.3 В.7");
    EXPECT_EQ(+rec.QueryCmdCode, command);
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kCtlController, 108, 0, 108}}));
  }
}

TEST_F(ControllerMessagesTest, TestAfterALinkFaultIsARecovery) {
  // A controller that is no tracker: its test is an event.
  AddActive(Node(940).Par(kCtlServer).Type(158).Sub(1));
  struct Case {
    std::int32_t id;
    std::int32_t state, ex;
    std::vector<std::int64_t> events;
  } cases[] = {
      {940, 109, 4, {300}},
      {940, 2, 0, {592}},
      {940, 109, 0, {592}},
      {kCtlController, 2, 0, {}},  // a tracker tests itself all the time
      {kCtlController, 110, 4, {300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id * 1000 + c.state * 10 + c.ex);
    NodeOf(c.id)->State = c.state;
    NodeOf(c.id)->state_ex = c.ex;
    TKrnMsgHandlerRec rec = ControllerRec(51);
    rec.OK_id = c.id;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), c.events);
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{c.id, 108, 0, 108}}));
  }
}

TEST_F(ControllerMessagesTest, DataLossReadsTheVersionOnlyForALongPinCode) {
  CatchRecords({133});
  for (const std::int64_t pin : {65536, 65537}) {
    SCOPED_TRACE(pin);
    EnteredRecords().clear();
    TKrnMsgHandlerRec rec = PanelRec(47);
    rec.PINCode = pin;
    RunAndTake(rec);
    if (pin == 65536) {
      EXPECT_TRUE(EnteredRecords().empty());
    } else {
      ASSERT_EQ(EnteredRecords().size(), 1u);
      EXPECT_EQ(EnteredRecords()[0].PrevPmCode, 0);
      EXPECT_EQ(EnteredRecords()[0].Depth, 0);
      EXPECT_EQ(+rec.MsgCode, 47);
    }
  }
}

TEST_F(ControllerMessagesTest, DataLossAtPowerOnRaisesTheIntrusionAlarm) {
  CatchRecords({133});
  TKrnMsgHandlerRec rec = PanelRec(47);
  rec.PINCode = 65537;
  rec.AER = reinterpret_cast<void*>(std::uintptr_t{0x09});
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 588);
  EXPECT_EQ(events[0].Text, "Включение питания Сторож.таймер ");
  EXPECT_EQ(+rec.AlarmViewParam, 4);
  const auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].id_Glass, 2);
  EXPECT_EQ(alarms[0].ObjId, kCtlPanel);
  EXPECT_EQ(alarms[0].AlarmFact & 0xFF, 4);
  const auto states = StatesOf(calls);
  EXPECT_NE(std::find(states.begin(), states.end(), TArgs{kCtlPanel, 7, 36, 2}), states.end());
}

TEST_F(ControllerMessagesTest, DeviceTestConfirmsOnlyToTheProtocolsThatExpectIt) {
  struct Case {
    std::int16_t sub;
    std::int32_t protocol;
    bool built;
    std::int32_t result;
  } cases[] = {{5, 21, true, 0}, {5, 25, true, 0}, {5, 12, false, 0}, {60, 21, false, 2}, {61, 21, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub * 100 + c.protocol);
    NodeOf(kCtlPanel)->ObjSubtype = c.sub;
    TKrnMsgHandlerRec rec = PanelRec(40);
    rec.OPSubtype = c.sub;
    rec.QardoType = c.protocol;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{582}));
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kCtlPanel, -1, 5, -1}}));
    const auto built = CallsOf(calls, "M7CmdBuilder_Auto");
    EXPECT_EQ(built.size(), c.built ? 1u : 0u);
    if (c.built) EXPECT_EQ(built[0].Args, (TArgs{kCtlPanel, 17}));
    EXPECT_EQ(last, c.result);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
