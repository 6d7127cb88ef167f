// Codes 29 to 35: the power and device start branches.
#include <gtest/gtest.h>

#include <algorithm>

#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/interpreter/power_messages.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

constexpr std::int32_t kPowerPanel = 600;  // a panel of the control-panel family
constexpr std::int32_t kPowerPanelCard = 650;
constexpr std::int32_t kPowerRadio = 610;  // a radio device of kind 169/13
constexpr std::int32_t kPowerRadioCard = 660;

TEST(PowerTexts, BatteryReasons) {
  using enum TAccumReason::TKind;
  for (const std::uint32_t v : {0u, 6u}) EXPECT_EQ(AccumFailReason(v).Kind, Recovery) << v;
  EXPECT_EQ(AccumFailReason(10).EventCode, 647);
  for (const std::uint32_t v : {17u, 20u, 21u}) EXPECT_EQ(AccumFailReason(v).Kind, ChargerFault) << v;
  EXPECT_EQ(AccumFailReason(20).Text, "Перезаряд батареи");
  EXPECT_EQ(AccumFailReason(1).Text, "Нет заряда АКБ в течение 24 часов");
  EXPECT_EQ(AccumFailReason(23).EventCode, 648);
  for (const std::uint32_t v : {7u, 16u, 22u, 31u}) {
    EXPECT_EQ(AccumFailReason(v).Kind, BatteryFault) << v;
    EXPECT_EQ(AccumFailReason(v).Text, "") << v;
  }
}

TEST(PowerTexts, StartReasonsAndSubstitutionCode) {
  EXPECT_EQ(OpStartReasonsText(0x21), "Включение питания; По команде ПЦН");
  EXPECT_EQ(OpStartReasonsText(0x10), "4");
  EXPECT_EQ(OpStartReasonsText(0), "");
  EXPECT_EQ(OpStartReasonsText(0xC0), "USB-прогр.; Изменение параметров");
  EXPECT_EQ(DeviceSubstitutedText(0x7000, 0), "70");
  EXPECT_EQ(DeviceSubstitutedText(0x7D00, 0x12), "7D");
  EXPECT_EQ(DeviceSubstitutedText(0x7001, 0x3A), "3A");
  EXPECT_EQ(DeviceSubstitutedText(0x6600, 0x05), "05");
  EXPECT_EQ(DeviceSubstitutedText(0x6600, 0), "");
}

class PowerMessagesTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    AddAll({Node(kPowerPanel).Par(kComp).Type(157).Sub(603).Cust(kPowerPanelCard), Node(kPowerRadio).Par(kComp).Type(169).Sub(13).Cust(kPowerRadioCard)});
    for (const std::int32_t id : {kPowerPanel, kPowerRadio}) NodeOf(id)->isActive = 1;
    savedFlags = KrnOptionFlags.load();
  }
  void TearDown() override {
    KrnOptionFlags.store(savedFlags);
    ArmingTest::TearDown();
  }

  static std::vector<TArgs> StatesOf(const std::vector<TPendingCall>& Calls) {
    std::vector<TArgs> states;
    for (const TPendingCall& call : CallsOf(Calls, "xUpdateDeviceState")) states.push_back(call.Args);
    return states;
  }
  static TKrnMsgHandlerRec Battery(std::uint32_t Mask) {
    return MhrBuilder(31).Op(kPowerPanel).Cust(kPowerPanelCard).With([&](auto& r) { r.Mask = Mask; }).Build();
  }
  std::uint8_t Iss(std::int32_t Id) { return NodeOf(Id)->ObjInfo.LayoutA.IntOPSensors; }

  std::uint32_t savedFlags = 0;
};

TEST_F(PowerMessagesTest, BatteryReportOfADeviceWithAReasonByte) {
  struct Case {
    const char* what;
    std::uint32_t mask;
    std::vector<std::int64_t> events;
    std::uint32_t evClass;
    std::string text;
    bool fault;  // state, sensor flag and alarm of a battery fault
  };
  const Case cases[] = {
      {"battery normal", 0, {581}, 0x41000, "", false},
      {"battery normal, other value", 6, {581}, 0x41000, "", false},
      {"battery connected", 10, {647}, 0x41000, "", false},
      {"charger overvoltage", 17, {128}, 0x40000, "Превышение питания зарядника", false},
      {"overcharge", 20, {128}, 0x40000, "Перезаряд батареи", false},
      {"charger overheat", 21, {128}, 0x40000, "Перегрев зарядника", false},
      {"no charge for a day", 1, {580}, 0x44000, "Нет заряда АКБ в течение 24 часов", true},
      {"battery disconnected", 23, {648}, 0x44000, "", true},
      {"no reason byte", 255, {580}, 0x44000, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeOf(kPowerPanel)->ObjInfo.LayoutA.IntOPSensors = 0;
    NodeOf(kPowerPanel)->state_ex = 0;
    FreeLocalAlarmsTable();
    ASSERT_TRUE(InitLocalAlarmsTable());
    TKrnMsgHandlerRec rec = Battery(c.mask);
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), c.events);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].Args[4], c.evClass);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(Iss(kPowerPanel) & 0x04, c.fault ? 0x04 : 0);
    const auto alarms = StandingAlarms();
    if (c.fault) {
      EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kPowerPanel, -1, 98, -1}}));
      ASSERT_EQ(alarms.size(), 1u);
      EXPECT_EQ(alarms[0].id_Glass, 7);
      EXPECT_EQ(alarms[0].AlarmFact & 0xFF0000, 0x40000);
    } else {
      EXPECT_TRUE(StatesOf(calls).empty());
      EXPECT_TRUE(alarms.empty());
    }
  }
}

TEST_F(PowerMessagesTest, RepeatedBatteryFaultOfARadioDeviceWritesNothing) {
  const struct {
    const char* what;
    std::vector<std::int64_t> events;
  } runs[] = {{"first", {580}}, {"repeated", {}}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    std::string info = "Датчик 3";
    TKrnMsgHandlerRec rec = MhrBuilder(31).Op(kPowerRadio).Cust(kPowerRadioCard)
                                .With([&](auto& r) { r.Mask = 255; r.AddInfo = &info; }).Build();
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), run.events);
    if (!run.events.empty()) EXPECT_EQ(CallsOf(calls, "xLogEvent")[0].Text, "Датчик 3");
    EXPECT_TRUE(StandingAlarms().empty());
  }
}

TEST_F(PowerMessagesTest, MainsFailureAndReturnKeepStateFlagsAndAlarmInStep) {
  StateUpdateProbe stateUpdates;
  TKrnMsgHandlerRec fail = MhrBuilder(29).Op(kPowerPanel).Cust(kPowerPanelCard).Build();
  auto calls = RunAndTake(fail);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{571}));
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kPowerPanel, -1, 68, -1}}));
  EXPECT_EQ(Iss(kPowerPanel) & 0x81, 0x81);
  const auto pushed = stateUpdates.Take();
  EXPECT_TRUE(std::any_of(pushed.begin(), pushed.end(),
                          [](const TUpdateQueueRec& r) { return r.ObjId == kPowerPanel && r.Tag_ == 1; }));
  auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].id_Glass, 7);
  EXPECT_EQ(alarms[0].AlarmFact & 0xFF0000, 0x10000);

  TKrnMsgHandlerRec back = MhrBuilder(30).Op(kPowerPanel).Cust(kPowerPanelCard).Build();
  calls = RunAndTake(back);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{572}));
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kPowerPanel, -1, 0, -1}}));
  EXPECT_EQ(Iss(kPowerPanel) & 0x81, 0x80);
  EXPECT_TRUE(StandingAlarms().empty());
}

TEST_F(PowerMessagesTest, MessageOfNeitherDeviceNorCardIsOnlyNoted) {
  for (const std::int32_t code : {29, 31}) {
    SCOPED_TRACE(code);
    TKrnMsgHandlerRec rec = MhrBuilder(code).With([](auto& r) { r.RelNum = 0x0305; }).Build();
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Text, "Нет в конфигурации(НН=3,НЗ=5)");
    EXPECT_TRUE(StatesOf(calls).empty());
    EXPECT_TRUE(StandingAlarms().empty());
    EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  }
}

TEST_F(PowerMessagesTest, StartAndSubstitutionTexts) {
  TKrnMsgHandlerRec start = MhrBuilder(33).Op(kPowerPanel).Cust(kPowerPanelCard)
                                .With([](auto& r) { r.AER = reinterpret_cast<void*>(0x21); }).Build();
  auto calls = RunAndTake(start);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 573);
  EXPECT_EQ(events[0].Text, "Включение питания; По команде ПЦН");
  EXPECT_EQ(+start.LoggedEventCount, 2);

  TKrnMsgHandlerRec swapped = MhrBuilder(35).Op(kPowerPanel).Cust(kPowerPanelCard)
                                  .With([](auto& r) { r.AER = reinterpret_cast<void*>(0x7000); }).Build();
  calls = RunAndTake(swapped);
  events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 575);
  EXPECT_EQ(events[0].Text, "70");
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kPowerPanel, 7, 28, 7}}));
}

TEST_F(PowerMessagesTest, SynchronisationAlarmOfADisarmedDeviceFollowsTheOptionBit) {
  const struct {
    std::uint32_t flags;
    std::int64_t armed;
    bool alarm;
  } cases[] = {{0, 0, true}, {1, 0, false}, {1, 1, true}};
  // The panel is armed through the card of its loop.
  Add(Node(601).Par(kPowerPanel).Type(162).Sub(1).La(1).Cust(651));
  NodeOf(601)->isActive = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags * 10 + c.armed);
    FreeLocalAlarmsTable();
    ASSERT_TRUE(InitLocalAlarmsTable());
    KrnOptionFlags.store(c.flags);
    AddCard(651, [&](TKrnCustRec& card) { card.CustStatus = c.armed != 0 ? 2 : 3; });
    TKrnMsgHandlerRec rec = MhrBuilder(34).Op(kPowerPanel).Cust(kPowerPanelCard).Build();
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{574}));
    const auto alarms = StandingAlarms();
    ASSERT_EQ(alarms.size(), c.alarm ? 1u : 0u);
    if (c.alarm) EXPECT_EQ(alarms[0].id_Glass, 3);
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
