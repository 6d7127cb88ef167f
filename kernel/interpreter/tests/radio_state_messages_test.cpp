// Codes 330 and 331: radio device and radio system states.
#include "kernel/interpreter/radio_state_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/interpreter/tests/arming_test_kit.h"
#include "kernel/types/device_texts.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

TEST(RadioSources, BySelectorBytes) {
  EXPECT_EQ(RadioDeviceSources(4, 0), (std::array<std::int32_t, 4>{24, 25, 26, 27}));
  EXPECT_EQ(RadioDeviceSources(6, 2), (std::array<std::int32_t, 4>{48, 49, 50, 51}));
  EXPECT_EQ(RadioDeviceSources(6, 3), (std::array<std::int32_t, 4>{56, 57, 58, 59}));
  EXPECT_EQ(RadioDeviceSources(6, 4), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(RadioDeviceSources(5, 2), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(RadioSystemSource(3, 9), 17);
  EXPECT_EQ(RadioSystemSource(5, 2), 32);
  EXPECT_EQ(RadioSystemSource(5, 3), 40);
  EXPECT_EQ(RadioSystemSource(6, 3), 56);
  EXPECT_EQ(RadioSystemSource(5, 4), 0);
  EXPECT_EQ(RadioSystemSource(6, 2), 0);
}

class RadioStateTest : public ArmingTest {
 protected:
  static constexpr std::int32_t kRadioUnit = 150;
  static constexpr std::int32_t kRadioUnitCard = 550;
  static constexpr std::int32_t kRadioZone = 151;
  static constexpr std::int32_t kRadioZoneCard = 551;
  static constexpr std::uint8_t kDeviceType = 96;

  void SetUp() override {
    ArmingTest::SetUp();
    AddAll({Node(kRadioUnit).Par(kComp).Type(157).Sub(705).Cust(kRadioUnitCard).Flags(1).Label("Радиоблок"),
            Node(kRadioZone).Par(kRadioUnit).Type(162).Sub(1).La(3).Cust(kRadioZoneCard).Flags(1)});
  }
  static TKrnMsgHandlerRec DeviceState(std::uint8_t State, std::uint8_t Value = 0, std::uint8_t Family = 4,
                                       std::int32_t Slave = kRadioZone, std::uint8_t Zone = 3) {
    TKrnMsgHandlerRec rec = MhrBuilder(330).Op(kRadioUnit).OpKind(157, 705).Cust(kRadioUnitCard).Slave(Slave).Build();
    rec.buf256[1] = Family;
    rec.buf256[3] = 0;
    rec.buf256[4] = State;
    rec.buf256[5] = kDeviceType;
    rec.buf256[6] = Zone;
    rec.buf256[7] = Value;
    rec.buf256[8] = 61;
    return rec;
  }
  static TKrnMsgHandlerRec SystemState(std::uint8_t Kind, std::uint8_t SubKind, std::uint8_t State) {
    TKrnMsgHandlerRec rec = MhrBuilder(331).Op(kRadioUnit).OpKind(157, 705).Cust(kRadioUnitCard).Build();
    rec.Mask = Kind | (SubKind << 16) | (static_cast<std::uint32_t>(State) << 24);
    return rec;
  }
  static std::vector<std::pair<std::int64_t, std::string>> Events(const std::vector<TPendingCall>& Calls) {
    std::vector<std::pair<std::int64_t, std::string>> events;
    for (const TPendingCall& e : CallsOf(Calls, "xLogEvent")) events.emplace_back(e.Args[2], e.Text);
    return events;
  }
  static TArgs Examined(const std::vector<TPendingCall>& Calls) {
    TArgs codes;
    for (const TPendingCall& c : CallsOf(Calls, "xExamineCustStatus3")) codes.push_back(c.Args[0]);
    return codes;
  }
};

TEST_F(RadioStateTest, ClearedCaseBitStillForwardsTheCaseClosedOfTheDevice) {
  const std::string device = KrnRadioSourceToStr(24, kDeviceType);
  TKrnMsgHandlerRec opened = DeviceState(0x40);
  auto calls = RunAndTake(opened);
  EXPECT_EQ(Events(calls), (std::vector<std::pair<std::int64_t, std::string>>{
                               {655, "Состояние = 0x40 (" + device + ")"}, {290, device}}));
  TKrnMsgHandlerRec closed = DeviceState(0x00);
  calls = RunAndTake(closed);
  EXPECT_EQ(Events(calls), (std::vector<std::pair<std::int64_t, std::string>>{
                               {655, "Состояние = 0x0 (" + device + ")"}, {291, device}}));
  EXPECT_EQ(+closed.LoggedEventCount, 2);
  // Nothing set now or before: nothing more is forwarded.
  TKrnMsgHandlerRec quiet = DeviceState(0x00);
  EXPECT_EQ(CallsOf(RunAndTake(quiet), "xLogEvent").size(), 1u);
}

TEST_F(RadioStateTest, SmokeAndTemperatureFromTheSameByteAndTheSignalLevel) {
  const std::string src = KrnRadioSourceToStr(24, kDeviceType);
  TKrnMsgHandlerRec rec = DeviceState(0x07, 23);
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(Events(calls), (std::vector<std::pair<std::int64_t, std::string>>{
                               {655, "Состояние = 0x7 (" + src + ")"},
                               {110, "23°C (" + src + ")"},
                               {192, "23% (" + src + ")"},
                               {655, "Уровень сигнала = 61 (" + src + ")"}}));
}

TEST_F(RadioStateTest, BatteryAndZoneBitsGoToTheCardMachineUnderTheirSources) {
  TKrnMsgHandlerRec rec = DeviceState(0x90);
  const auto calls = RunAndTake(rec);
  // Bit 4 (battery low) and bit 7 (zone failure).
  EXPECT_EQ(Examined(calls), (TArgs{31, 37}));
}

TEST_F(RadioStateTest, DeviceWithoutZoneWritesOnlyTheRefusedStateEvent) {
  TKrnMsgHandlerRec rec = DeviceState(0x40, 0, 4, 0, 9);
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 191);
  EXPECT_EQ(events[0].Args[4], 0x42000);
  // The event store squeezes the blanks of a long text; the prefix comes first.
  EXPECT_EQ(events[0].Text.rfind("(Зона 9 - нет в", 0), 0u) << events[0].Text;
  EXPECT_NE(events[0].Text.find("0x40"), std::string::npos) << events[0].Text;
  EXPECT_TRUE(Examined(calls).empty());
  // The missing zone's refusal marks travel back to the record.
  EXPECT_EQ(+rec.MHExResult, -4);
  EXPECT_EQ(+rec.MHResult, -2);
}

TEST_F(RadioStateTest, UnknownFamilyWritesNothing) {
  TKrnMsgHandlerRec rec = DeviceState(0x40, 0, 5);
  EXPECT_TRUE(CallsOf(RunAndTake(rec), "xLogEvent").empty());
}

TEST_F(RadioStateTest, PowerBitIsABatteryOfTheReceiverButATextForOtherUnits) {
  TKrnMsgHandlerRec on = SystemState(5, 2, 0x08);
  auto calls = RunAndTake(on);
  EXPECT_EQ(Examined(calls), (TArgs{31}));
  TKrnMsgHandlerRec off = SystemState(5, 2, 0x00);
  calls = RunAndTake(off);
  EXPECT_EQ(Examined(calls), (TArgs{32}));

  const std::string src = KrnRadioSourceToStr(40, 0);
  TKrnMsgHandlerRec low = SystemState(5, 3, 0x08);
  calls = RunAndTake(low);
  EXPECT_TRUE(Examined(calls).empty());
  EXPECT_EQ(Events(calls), (std::vector<std::pair<std::int64_t, std::string>>{
                               {655, "Состояние = 0x8 (" + src + ")"}, {655, "Общее понижение питания (" + src + ")"}}));
}

TEST_F(RadioStateTest, NetworkErrorIsWrittenOnEveryMessage) {
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TKrnMsgHandlerRec rec = SystemState(6, 3, 0x02);
    const auto events = Events(RunAndTake(rec));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].second, "Общая ошибка радиосети (" + KrnRadioSourceToStr(56, 0) + ")");
  }
}

TEST_F(RadioStateTest, UnknownSystemKindStoresTheSensorByteAndWritesNothing) {
  TKrnMsgHandlerRec rec = SystemState(5, 4, 0x21);
  const auto calls = RunAndTake(rec);
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  EXPECT_EQ(+NodeOf(kRadioUnit)->ObjInfo.LayoutA.IntOPSensors, 0x21);
  EXPECT_EQ(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").size(), 1u);
}

}  // namespace
}  // namespace qardoa::krn::testing
