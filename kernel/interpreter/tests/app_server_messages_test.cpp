// Codes 333 to 339, 341 and 399: applications, the work log, the server connection, loop
// states and prepared events.
#include "kernel/interpreter/app_server_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dbops/alarm_lookups.h"
#include "kernel/interpreter/tests/arming_test_kit.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

std::array<std::uint8_t, 256> StateBytes(std::initializer_list<std::uint8_t> Bytes) {
  std::array<std::uint8_t, 256> buf{};
  buf[0] = static_cast<std::uint8_t>(Bytes.size());
  std::size_t i = 1;
  for (const std::uint8_t b : Bytes) buf[i++] = b;
  return buf;
}

TEST(LoopPhysStates, NibblesLowFirstAndTheAnswerBlock) {
  const auto states = DecodeLoopPhysStates(StateBytes({0xE2, 0x40}));
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[0].State, 2);
  EXPECT_EQ(states[1].State, 14);
  EXPECT_EQ(states[2].State, 0);
  EXPECT_EQ(states[3].State, 4);
  EXPECT_FALSE(AllLoopsNormal(states));
  EXPECT_TRUE(AllLoopsNormal(DecodeLoopPhysStates(StateBytes({0xE2, 0x22}))));
  EXPECT_TRUE(DecodeLoopPhysStates(StateBytes({})).empty());
  // A full count reads the last byte of the buffer and no further.
  std::array<std::uint8_t, 256> full{};
  full.fill(0x22);
  full[0] = 255;
  EXPECT_EQ(DecodeLoopPhysStates(full).size(), 510u);

  EXPECT_EQ(LoopPhysStatesBlock(100, 500, {}),
            (std::vector<std::uint8_t>{100, 0, 0, 0, 0xF4, 1, 0, 0, 0, 0, 0, 0}));
  const auto block = LoopPhysStatesBlock(-1, 7, {{0x0102, 2}, {-1, 14}});
  ASSERT_EQ(block.size(), 28u);
  EXPECT_EQ((std::vector<std::uint8_t>(block.begin(), block.begin() + 12)),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ((std::vector<std::uint8_t>(block.begin() + 12, block.end())),
            (std::vector<std::uint8_t>{2, 1, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 14, 0, 0, 0}));
}

TEST(PreparedEventTermText, EventNameThenTheText) {
  EXPECT_EQ(PreparedEventTermText(301, "канал 2"), KrnEventCodeToStr(301) + " канал 2");
}

class AppServerTest : public ArmingTest {
 protected:
  static constexpr std::int32_t kServer = 160;
  static constexpr std::int32_t kLinkDevice = 161;

  void SetUp() override {
    ArmingTest::SetUp();
    AddAll({Node(kServer).Par(kComp).Type(156).Sub(3).Flags(1).Label("Сервер связи"),
            Node(kLinkDevice).Par(kComp).Type(159).Sub(16).Flags(1)});
    TakeQueuedKrnRequests();
  }
  static std::vector<TQueuedKrnRequest> Queued(std::int32_t Code) { return RequestsOf(TakeQueuedKrnRequests(), Code); }
  static std::size_t ServerAlarms(std::int32_t Obj) {
    std::size_t n = 0;
    for (const TAlarmRec& a : StandingAlarms())
      if (a.ObjId == Obj && a.id_Glass == 13) ++n;
    return n;
  }
  TKrnMsgHandlerRec Server(std::int32_t Code, std::string* Info) {
    TKrnMsgHandlerRec rec = MhrBuilder(Code).Op(kServer).OpKind(156, 3).Build();
    rec.AddInfo = Info;
    return rec;
  }
};

TEST_F(AppServerTest, LoopStatesWriteEventsOfZonedLoopsAndCountEveryBadState) {
  TKrnMsgHandlerRec rec = MhrBuilder(341).Op(kDevice).Cust(kDeviceCard).Build();
  rec.buf256 = StateBytes({0xE2});
  auto calls = RunAndTake(rec);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kLoop1);
  EXPECT_EQ(events[0].Args[2], 671);
  EXPECT_EQ(events[0].Args[4], 0x41000);
  EXPECT_EQ(events[0].Text, "");
  EXPECT_EQ(+rec.ShleifId, -1);
  EXPECT_EQ(+rec.EventClass, 0x40000u);
  EXPECT_EQ(rec.AddInfo, nullptr);

  // Loop 1 open: event 679 without text; loop 2 has no zone object, so no event.
  TKrnMsgHandlerRec open = MhrBuilder(341).Op(kDevice).Cust(kDeviceCard).Build();
  open.buf256 = StateBytes({0x04 | 0x70});
  open.AppCode = 27;
  open.Head.reqid = 9;
  calls = RunAndTake(open);
  events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 679);
  EXPECT_EQ(events[0].Args[4], 0x44000);
  EXPECT_EQ(events[0].Text, "");
  const auto answers = CallsOf(calls, "SendLoopStatesToWebClient");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].Args, (TArgs{0, 9, 2, kLoop1, 4, -1, 7}));
}

TEST_F(AppServerTest, LoopStateTextsGoIntoTheEvent) {
  TKrnMsgHandlerRec rec = MhrBuilder(341).Op(kDevice).Cust(kDeviceCard).Build();
  rec.buf256 = StateBytes({0x0A});
  const auto events = CallsOf(RunAndTake(rec), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 674);
  EXPECT_EQ(events[0].Text, "Авария/взят");
}

TEST_F(AppServerTest, WorkLogAlarmStandsOnTheCommunicatingDevice) {
  TKrnMsgHandlerRec stopped = MhrBuilder(336).Op(kDevice).Cust(kDeviceCard).ComDev(kServer).Build();
  auto calls = RunAndTake(stopped);
  EXPECT_EQ(EventCodes(calls), (TArgs{2027}));
  EXPECT_EQ(ServerAlarms(kServer), 1u);
  EXPECT_EQ(ServerAlarms(kDevice), 0u);
  EXPECT_NE(xGetAlarmIdByOpIDAndTag(DM, kServer, 13, 255, false), 0u);

  TKrnMsgHandlerRec restored = MhrBuilder(337).Op(kDevice).Cust(kDeviceCard).ComDev(kServer).Build();
  calls = RunAndTake(restored);
  EXPECT_EQ(EventCodes(calls), (TArgs{2028}));
  EXPECT_EQ(ServerAlarms(kServer), 0u);
}

TEST_F(AppServerTest, ServerLossRaisesOnceAndTheRestorationDropsIt) {
  std::string info = "сервер 2";
  TKrnMsgHandlerRec lost = Server(339, &info);
  auto calls = RunAndTake(lost);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[1], kAppObjId);
  EXPECT_EQ(events[0].Args[2], 301);
  EXPECT_EQ(events[0].Text, "сервер 2");
  EXPECT_EQ(ServerAlarms(kServer), 1u);
  EXPECT_EQ(+NodeOf(kServer)->state_hw, 105);

  TKrnMsgHandlerRec again = Server(339, &info);
  EXPECT_TRUE(CallsOf(RunAndTake(again), "xLogEvent").empty());
  EXPECT_EQ(ServerAlarms(kServer), 1u);

  TKrnMsgHandlerRec back = Server(338, &info);
  events = CallsOf(RunAndTake(back), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 300);
  EXPECT_EQ(ServerAlarms(kServer), 0u);
  EXPECT_EQ(+NodeOf(kServer)->state_hw, 104);

  // Without a standing alarm the restoration writes nothing, except on a (159, 16) device.
  TKrnMsgHandlerRec quiet = Server(338, &info);
  EXPECT_TRUE(CallsOf(RunAndTake(quiet), "xLogEvent").empty());
  TKrnMsgHandlerRec link = MhrBuilder(338).Op(kLinkDevice).OpKind(159, 16).Build();
  link.AddInfo = &info;
  EXPECT_EQ(EventCodes(RunAndTake(link)), (TArgs{300}));
}

TEST_F(AppServerTest, QueuedServerEventsGoThroughTheRequestQueue) {
  std::string info = "узел";
  TKrnMsgHandlerRec back = Server(338, &info);
  back.UseQueue = true;
  auto calls = RunAndTake(back);
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  const auto requests = TakeQueuedKrnRequests();
  const auto events = RequestsOf(requests, 6);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].Text.find("300"), std::string::npos) << events[0].Text;
  const auto drops = RequestsOf(requests, 7);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].Text, "<OBJ_ID>160</OBJ_ID><GlassId>13</GlassId><AlarmId>0</AlarmId><CustId>-1</CustId>");

  TKrnMsgHandlerRec lost = Server(339, &info);
  lost.UseQueue = true;
  RunAndTake(lost);
  const auto raised = Queued(1);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_NE(raised[0].Text.find("301"), std::string::npos) << raised[0].Text;
}

TEST_F(AppServerTest, ServerUserIsTheConnectionDeviceOfItsKind) {
  std::string info;
  TKrnMsgHandlerRec lost = Server(339, &info);
  lost.ComDevId = kLinkDevice;
  lost.ComDevType = 177;
  lost.ComDevSubtype = 4;
  const auto events = CallsOf(RunAndTake(lost), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[1], kLinkDevice);
}

TEST_F(AppServerTest, DeviceMessagesAndPreparedEventsAreQueued) {
  std::string info = "текст";
  TKrnMsgHandlerRec free = MhrBuilder(333).Op(kDevice).Cust(kDeviceCard).Build();
  free.AddInfo = &info;
  RunAndTake(free);
  auto queued = Queued(6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("482"), std::string::npos) << queued[0].Text;
  EXPECT_NE(queued[0].Text.find("текст"), std::string::npos) << queued[0].Text;

  TKrnMsgHandlerRec prepared = MhrBuilder(399).Op(kDevice).Cust(kDeviceCard).Event(655, 0x42000).Build();
  prepared.AddInfo = &info;
  prepared.SpecMode = 256;
  RunAndTake(prepared);
  queued = Queued(6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("655"), std::string::npos) << queued[0].Text;
}

TEST_F(AppServerTest, ApplicationStartAndCloseAreWritten) {
  for (const auto& [code, event] : {std::pair{334, 2025}, std::pair{335, 2026}}) {
    SCOPED_TRACE(code);
    std::string info = "Пульт";
    TKrnMsgHandlerRec rec = MhrBuilder(code).Op(kDevice).Cust(kDeviceCard).Build();
    rec.AddInfo = &info;
    const auto events = CallsOf(RunAndTake(rec), "xLogEvent");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].Args[2], event);
    EXPECT_EQ(events[0].Text, "Пульт");
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
