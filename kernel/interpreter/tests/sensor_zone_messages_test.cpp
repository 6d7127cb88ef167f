// Codes 293 to 315: sensor health, humidity and temperature, zone loop faults,
// technological zones, the two-wire line and the power supply.
#include "kernel/interpreter/sensor_zone_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

void* SensorRawAer(std::uint16_t Value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value)); }

// The sensor's fixed-point reading as the kernel writes it (one hundredth below the raw value).
TEST(SensorReadingText, ReadingNoValueAndZero) {
  EXPECT_EQ(SensorReadingText(0x1980, "% ", "Датчик 3"), "25.49% Датчик 3");
  EXPECT_EQ(SensorReadingText(0x0140, "C ", ""), "1.24C ");
  EXPECT_EQ(SensorReadingText(0x7FFF, "% ", "Датчик 3"), "Нет данных Датчик 3");
  EXPECT_EQ(SensorReadingText(0, "C ", "Датчик 3"), "Датчик 3");
}

class SensorZoneTest : public ArmingTest {
 protected:
  static std::vector<TArgs> StatesOf(const std::vector<TPendingCall>& Calls) {
    std::vector<TArgs> states;
    for (const TPendingCall& call : CallsOf(Calls, "xUpdateDeviceState")) states.push_back(call.Args);
    return states;
  }
  static std::size_t Tails(const std::vector<TPendingCall>& Calls) {
    return CallsOf(Calls, "GetLinksSound_GetAllProfileByEvent").size();
  }
  // The common tails run since the trace was read up to Read: each leaves its closing line.
  static std::size_t TailsSince(std::size_t& Read) {
    const std::string log = test::ReadFile(GetDatedLogFileName("ExtMHl", "log", -1));
    static constexpr std::string_view kTail = "-------xQardoMessageHandler(pmCode=";
    std::size_t n = 0;
    for (std::size_t at = log.find(kTail, Read); at != std::string::npos; at = log.find(kTail, at + 1)) ++n;
    Read = log.size();
    return n;
  }
  // A message of the loop whose card the card machine does not know, so that it refuses.
  static TKrnMsgHandlerRec OnLoop(std::int32_t Code) {
    return MhrBuilder(Code).Op(kDevice).OpKind(157, 5).Loop(kLoop1, 1).Build();
  }
};

TEST_F(SensorZoneTest, ReadingsWriteTheirEventAndTheRefusedZoneState) {
  const struct {
    std::int32_t code;
    std::int64_t event;
    std::int64_t evClass;
    const char* text;
    TArgs state;
  } cases[] = {
      {297, 82, 0x44000, "25.49% зал", {kLoop1, 7, 129, -1}},
      {298, 81, 0x41000, "25.49% зал", {kLoop1, 7, 127, -1}},
      {299, 80, 0x44000, "25.49% зал", {kLoop1, 7, 128, -1}},
      {307, 88, 0x44000, "25.49C зал", {kLoop1, 7, 126, -1}},
      {308, 87, 0x41000, "25.49C зал", {kLoop1, 2, 124, -1}},
      {309, 86, 0x44000, "25.49C зал", {kLoop1, 7, 125, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string info = "зал";
    TKrnMsgHandlerRec rec = OnLoop(c.code);
    rec.AER = SensorRawAer(0x1980);
    rec.AddInfo = &info;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], kLoop1);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Args[4], c.evClass);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(StatesOf(calls), std::vector<TArgs>{c.state});
    EXPECT_EQ(+rec.MHResult & 0x30000, 0x30000);
    EXPECT_EQ(+rec.LoggedEventCount, 1);
  }
}

TEST_F(SensorZoneTest, HumidityWithoutAValueSaysSo) {
  std::string info = "зал";
  TKrnMsgHandlerRec rec = OnLoop(297);
  rec.AER = SensorRawAer(0x7FFF);
  rec.AddInfo = &info;
  const auto events = CallsOf(RunAndTake(rec), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Text, "Нет данных зал");
}

TEST_F(SensorZoneTest, SensorHealthTakesTheCardStateEvenWhenTheCardMachineRefuses) {
  const struct {
    std::int32_t code;
    std::int64_t event;
    std::int64_t evClass;
  } cases[] = {{293, 75, 0x41000}, {294, 75, 0x41000}, {295, 76, 0x42000}, {296, 76, 0x42000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string info = "Т1";
    TKrnMsgHandlerRec rec = OnLoop(c.code);
    rec.Cust_Status = 2;
    rec.Cust_StatusEx = 3;
    rec.AddInfo = &info;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], kLoop1);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Args[4], c.evClass);
    EXPECT_EQ(events[0].Text, "Т1");
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop1, 2, 3, -1}}));
  }
}

TEST_F(SensorZoneTest, HardwareTroublePutsTheLoopOrElseTheDeviceInAlarm) {
  TKrnMsgHandlerRec onLoop = MhrBuilder(302).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  auto calls = RunAndTake(onLoop);
  EXPECT_EQ(EventCodes(calls), (TArgs{511}));
  EXPECT_EQ(StatesOf(calls).front(), (TArgs{kLoop1, 7, -1, 7}));

  TKrnMsgHandlerRec bare = MhrBuilder(302).Op(kDevice).Cust(kDeviceCard).Build();
  calls = RunAndTake(bare);
  EXPECT_EQ(EventCodes(calls), (TArgs{511}));
  EXPECT_EQ(StatesOf(calls).front(), (TArgs{kDevice, 7, -1, 7}));
  // The card machine hears it as a plain alarm ("Сработка").
  EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").at(0).Args, (TArgs{66}));
  EXPECT_EQ(+bare.MsgCode, 66);
}

TEST_F(SensorZoneTest, ZoneFaultsOnAnUnknownZoneStopBeforeTheTail) {
  for (const std::int32_t code : {300, 301, 302}) {
    SCOPED_TRACE(code);
    TKrnMsgHandlerRec rec = MhrBuilder(code).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
    rec.UnknownZone = true;
    const auto calls = RunAndTake(rec);
    EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
    EXPECT_EQ(Tails(calls), 0u);
    EXPECT_TRUE(StatesOf(calls).empty());
  }
  TKrnMsgHandlerRec known = MhrBuilder(300).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  const auto calls = RunAndTake(known);
  EXPECT_EQ(EventCodes(calls), (TArgs{525}));
  EXPECT_EQ(CallsOf(calls, "xLogEvent").at(0).Text, "");
  EXPECT_EQ(Tails(calls), 1u);
}

TEST_F(SensorZoneTest, DeviceEventsOfZonesReadersAndTheLine) {
  const struct {
    std::int32_t code;
    std::int64_t event;
    std::int64_t evClass;
    const char* text;
  } cases[] = {
      {303, 90, 0x44000, ""},      {304, 89, 0x44000, ""},         {305, 92, 0x44000, ""},
      {310, 407, 0x41000, ""},     {311, 254, 0x44000, ""},        {312, 301, 0x44000, "КЗ ДПЛС"},
      {313, 300, 0x41000, "ДПЛС"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string info = "не в событие";
    TKrnMsgHandlerRec rec = MhrBuilder(c.code).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
    rec.AddInfo = &info;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], kDevice);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Args[4], c.evClass);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
}

TEST_F(SensorZoneTest, ZoneSensorNormalArmsTheLoopBeforeTheCardMachine) {
  TKrnMsgHandlerRec rec = MhrBuilder(306).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).OperatorAnswer().Build();
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (TArgs{91}));
  EXPECT_EQ(CallsOf(calls, "xLogEvent").at(0).Args[0], kDevice);
  EXPECT_EQ(StatesOf(calls).front(), (TArgs{kLoop1, 2, -1, 2}));
}

struct TPowerInnerCall {
  std::int32_t code = 0;
  std::int32_t prev = 0;
  std::int32_t depth = 0;
};
std::vector<TPowerInnerCall>& PowerInnerCalls() {
  static std::vector<TPowerInnerCall> calls;
  return calls;
}
TMHEnd PowerNoteAndFinish(TMHFrame& F) {
  PowerInnerCalls().push_back({F.MHR.MsgCode, F.PrevPmCode, F.Depth});
  F.Result = 40 + F.MHR.MsgCode;
  return TMHEnd::Finish;
}

TEST_F(SensorZoneTest, PowerSupplyRunsAsMainsMessageOneDeeperAndTheTailTwice) {
  for (const auto& [code, mains] : {std::pair{314, 29}, std::pair{315, 30}}) {
    SCOPED_TRACE(code);
    PowerInnerCalls().clear();
    dispatch.Set(mains, PowerNoteAndFinish, "caught");
    TKrnMsgHandlerRec rec = MhrBuilder(code).Op(kDevice).Cust(kDeviceCard).Build();
    TakeCallsAndEvents();
    std::size_t read = 0;
    TailsSince(read);
    EXPECT_EQ(Run(rec, 0, 3), 40 + mains);
    const auto calls = TakeCallsAndEvents();
    EXPECT_EQ(TailsSince(read), 2u);
    ASSERT_EQ(PowerInnerCalls().size(), 1u);
    EXPECT_EQ(PowerInnerCalls()[0].code, mains);
    EXPECT_EQ(PowerInnerCalls()[0].prev, 14);
    EXPECT_EQ(PowerInnerCalls()[0].depth, 4);
    EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
