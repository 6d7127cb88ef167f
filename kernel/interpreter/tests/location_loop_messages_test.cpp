// Codes 182 to 185 and 187 to 190: location, fire danger, technical loops and loop checks.
#include "kernel/interpreter/location_loop_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/interpreter/tests/arming_test_kit.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

void* CodeAer(std::uint32_t Value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value)); }

TEST(LocationTexts, ErrorTextsAndTheLocationElement) {
  EXPECT_EQ(LocationErrorText(7), "Превышено время ожидания");
  EXPECT_EQ(LocationErrorText(-5), "Местоположение не определено");
  EXPECT_EQ(LocationErrorText(12), "Неизвестная ошибка(12)");
  TVurERA_Location where(55.7512441, 37.6184229, 0, 0, 0, 0, "");
  EXPECT_EQ(LocationXml(where), "<LOCATION><LATITUDE>55.751244</LATITUDE><LONGITUDE>37.618423</LONGITUDE></LOCATION>");
  // A device's address cannot add elements of its own.
  where.fAddress = "Тверская 1</ADDRESS><X>&";
  EXPECT_EQ(LocationXml(where),
            "<LOCATION><LATITUDE>55.751244</LATITUDE><LONGITUDE>37.618423</LONGITUDE>"
            "<ADDRESS>Тверская 1&lt;/ADDRESS&gt;&lt;X&gt;&amp;</ADDRESS></LOCATION>");
}

class LocationLoopTest : public ArmingTest {
 protected:
  static std::vector<TArgs> StatesOf(const std::vector<TPendingCall>& Calls) {
    std::vector<TArgs> states;
    for (const TPendingCall& call : CallsOf(Calls, "xUpdateDeviceState")) states.push_back(call.Args);
    return states;
  }
  static std::vector<TQueuedKrnRequest> QueuedEvents() { return RequestsOf(TakeQueuedKrnRequests(), 6); }
  TKrnMsgHandlerRec Location(std::int32_t Result, const TVurERA_Location* Where) {
    TKrnMsgHandlerRec rec = MhrBuilder(182).Op(kDevice).Cust(kDeviceCard).ExResult(Result).Build();
    rec.AER = const_cast<TVurERA_Location*>(Where);
    return rec;
  }
};

TEST_F(LocationLoopTest, LocationTakesWholeSecondsInLocalTimeAndAnswersTheWebService) {
  const TVurERA_Location where(55.75, 37.62, 1700000000789, 12.5, 3.0, 90.0, "");
  TKrnMsgHandlerRec rec = Location(1, &where);
  TakeQueuedKrnRequests();
  const auto calls = RunAndTake(rec);
  const TDateTime expected = KrnUTCToLocal(UnixToDateTime(1700000000));
  EXPECT_DOUBLE_EQ(NodeOf(kDevice)->ObjInfo.GPSDATA.DT_LatLon, expected);
  EXPECT_DOUBLE_EQ(NodeOf(kDevice)->ObjInfo.GPSDATA.Latitude, 55.75);
  const auto replies = CallsOf(calls, "WardexLocationReply");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].Args[0], 77);
  EXPECT_EQ(replies[0].Args[1], 55750000);
  EXPECT_EQ(replies[0].Args[3], std::llround(expected * 1e6));
  // Without an address: one event, of the coordinates.
  const auto events = QueuedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].Text.find("198"), std::string::npos) << events[0].Text;
  EXPECT_NE(events[0].Text.find("55.750000, 37.620000"), std::string::npos) << events[0].Text;
  EXPECT_EQ(cocked.Drops.size(), 0u);
}

TEST_F(LocationLoopTest, LocationFailuresAnswerTheWebServiceWithTheError) {
  const struct {
    std::int32_t result;
    bool withRecord;
    std::int64_t replied;
    const char* text;
    std::int32_t mhResult;
  } cases[] = {
      {7, true, 7, "Превышено время ожидания", 0},
      {1, false, -1, "Получены некорректные данные", -1},
  };
  const TVurERA_Location where(1, 2, 0, 0, 0, 0, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TakeQueuedKrnRequests();
    TKrnMsgHandlerRec rec = Location(c.result, c.withRecord ? &where : nullptr);
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(CallsOf(calls, "WardexLocationFailReply").at(0).Args, (TArgs{77, c.replied}));
    EXPECT_TRUE(CallsOf(calls, "WardexLocationReply").empty());
    const auto events = QueuedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].Text.find("720"), std::string::npos) << events[0].Text;
    EXPECT_NE(events[0].Text.find(c.text), std::string::npos) << events[0].Text;
    EXPECT_EQ(+rec.EventCode, 720);
    if (c.mhResult != 0) {
      EXPECT_EQ(+rec.MHResult, c.mhResult);
    }
  }
}

TEST_F(LocationLoopTest, TechLoopViolationOnAlarmLoopAndOnDevice) {
  NodeOf(kLoop1)->ObjInfo.LayoutA.RFU_byte = 0x01;
  TKrnMsgHandlerRec onLoop = MhrBuilder(184).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  auto calls = RunAndTake(onLoop);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kLoop1);
  EXPECT_EQ(events[0].Args[2], 72);
  EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop1, 7, 135, 7}}));

  TKrnMsgHandlerRec onDevice = MhrBuilder(184).Op(kDevice).Cust(kDeviceCard).Build();
  calls = RunAndTake(onDevice);
  events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kDevice);
  EXPECT_EQ(events[0].Args[2], 74);
  EXPECT_TRUE(StatesOf(calls).empty());
}

TEST_F(LocationLoopTest, TechLoopNormalAllowsTheResetForAnArmCommandOrAPlainLoop) {
  NodeOf(kLoop1)->ObjInfo.LayoutA.RFU_byte = 0x01;
  const struct {
    const char* what;
    std::int32_t query;
    bool answer;
    bool reset;
  } cases[] = {
      {"alarm loop, no query", 0, false, false},
      {"alarm loop, arm command", 1, true, true},
      {"alarm loop, other command", 5, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = MhrBuilder(185).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
    rec.IsOperatorCmdAnswer = c.answer;
    rec.QueryCmdCode = c.query;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (TArgs{73}));
    EXPECT_EQ(StatesOf(calls), (std::vector<TArgs>{{kLoop1, 2, 134, 2}}));
    EXPECT_EQ(+rec.CanResetAlarm, c.reset);
  }
  NodeOf(kLoop1)->ObjInfo.LayoutA.RFU_byte = 0;
  TKrnMsgHandlerRec plain = MhrBuilder(185).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
  RunAndTake(plain);
  EXPECT_TRUE(+plain.CanResetAlarm);
}

TEST_F(LocationLoopTest, LoopCheckByUnknownKeyHolderIsRefusedWithCommand190) {
  const struct {
    std::int32_t xoNum;
    std::int64_t pin;
    const char* text;
  } cases[] = {
      {12, 0, "Неизвестный ХО(XO №12)"},
      {0, 0x1A2B, "Неизвестный ХО(0000001A2B)"},
      {0, 0, "Неизвестный ХО"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TKrnMsgHandlerRec rec = MhrBuilder(188).Op(kDevice).Cust(kDeviceCard).Pin(c.pin).Build();
    rec.Cust_CurrentXoNum = c.xoNum;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 247);
    EXPECT_EQ(events[0].Text, c.text);
    const auto commands = CallsOf(calls, "Cmd78_Builder");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].Args[0], kDevice);
    EXPECT_EQ(commands[0].Args[1], 190);
    EXPECT_EQ(commands[0].Args[2], 7);  // the device's LUID
    EXPECT_TRUE(cocked.Added.empty());
    EXPECT_EQ(last, 2);
  }
}

TEST_F(LocationLoopTest, LoopCheckEndWithoutRunningCheckSaysSo) {
  TKrnMsgHandlerRec rec = MhrBuilder(187).Op(kDevice).Cust(kDeviceCard).Xo(33).Build();
  const auto events = CallsOf(RunAndTake(rec), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  TArgs args = events[0].Args;
  args.erase(args.begin() + 3);  // the message id is the tape's own
  EXPECT_EQ(args, (TArgs{kDevice, kAppObjId, 246, 0x2000, kDeviceCard, 33}));
  EXPECT_EQ(events[0].Text, "Проверка уже завершена");
  EXPECT_EQ(last, 2);
}

TEST_F(LocationLoopTest, RefusedCommandOnFaultyLoopPicksTheSoundEvent) {
  const struct {
    std::uint32_t command;
    std::int32_t event;
  } cases[] = {{0x41, 680}, {0x42, 681}, {0x07, 720}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    TKrnMsgHandlerRec rec = MhrBuilder(190).Op(kDevice).Cust(kDeviceCard).Build();
    rec.AER = CodeAer(c.command);
    rec.CanResetAlarm = true;
    EXPECT_TRUE(EventCodes(RunAndTake(rec)).empty());
    EXPECT_EQ(+rec.EventCode, c.event);
    EXPECT_FALSE(+rec.CanResetAlarm);
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
