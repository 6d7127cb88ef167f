#include "kernel/interpreter/message_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "kernel/interpreter/tests/interpreter_test_kit.h"

namespace qardoa::krn::testing {
namespace {

// A channel table that records which rows the interpreter asked for.
class RecordingTrelxTable : public TTrelxConTable {
 public:
  bool GetRowFromTrelxConTable(std::int32_t ObjId, TTrelxConTableRec&, std::string_view,
                               bool) override {
    if (Fail) throw std::runtime_error("таблица недоступна");
    Rows.push_back(ObjId);
    return false;
  }
  std::vector<std::int32_t> Rows;
  bool Fail = false;
};

class MessageHandlerTest : public InterpreterTest {
 protected:
  void SetUp() override {
    auto table = std::make_unique<RecordingTrelxTable>();
    trelx = table.get();
    TObjCacheParts parts;
    parts.TrelxConTable = std::move(table);
    SetUpCache(std::move(parts));
  }

  std::size_t SoundCalls(const std::vector<TPendingCall>& Calls) {
    return CallsOf(Calls, "GetLinksSound_GetAllProfileByEvent").size();
  }

  RecordingTrelxTable* trelx = nullptr;
};

// Exits and dispatch of the frame, one message each.
TEST_F(MessageHandlerTest, ExitsAndDispatch) {
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    std::int32_t depth;
    std::int32_t result;
    bool tail;  // the sound entry of the common tail ran
    bool counted;  // the repeat filter counted the message
    bool trelx;  // the communication-device table was asked
  };
  const Case cases[] = {
      {"result 4 ends after the trace", MhrBuilder(14).Op(kDevice).ExResult(4).Build(), 0, 0, false,
       false, false},
      {"result 3 stops before the handler",
       MhrBuilder(14).Op(kDevice).ComDev(kComp).ExResult(3).Build(), 0, 0, false, true, true},
      {"code 7 has no handler", MhrBuilder(7).Op(kDevice).Event(77).Build(), 0, 0, true, true, true},
      {"code 0 is not interpreted", MhrBuilder(0).Op(kDevice).Build(), 0, -1, true, true, true},
      {"code 400 runs the tail only", MhrBuilder(400).Op(kDevice).Build(), 0, 0, true, true, true},
      {"a negative code runs the tail only", MhrBuilder(-3).Op(kDevice).Build(), 0, 0, true, true,
       true},
      {"depth 30 still runs", MhrBuilder(7).Op(kDevice).Build(), 30, 0, true, true, true},
      {"depth 31 is refused", MhrBuilder(7).Op(kDevice).Build(), 31, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeOf(kDevice)->LastPMCodeCount = 0;
    NodeOf(kDevice)->LastPmCode = -1;
    trelx->Rows.clear();
    TKrnMsgHandlerRec rec = c.rec;
    EXPECT_EQ(Run(rec, 0, c.depth), c.result);
    const auto calls = TakeCallsAndEvents();
    EXPECT_EQ(SoundCalls(calls) == 1, c.tail);
    EXPECT_EQ(NodeOf(kDevice)->LastPMCodeCount == 1, c.counted);
    EXPECT_EQ(!trelx->Rows.empty(), c.trelx);
    EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
    if (c.rec.MHExResult != 4 && c.depth < kMHRecursionLimit) {
      EXPECT_EQ(+rec.OPType, 157);
      EXPECT_EQ(+rec.OPSubtype, 5);
    }
  }
}

TEST_F(MessageHandlerTest, SoundStepUsesTheChannelsEventCode) {
  TKrnMsgHandlerRec rec = MhrBuilder(7).Op(kDevice).Cust(kDeviceCard).Event(345).Build();
  Run(rec);
  const auto sound = CallsOf(TakeCallsAndEvents(), "GetLinksSound_GetAllProfileByEvent");
  ASSERT_EQ(sound.size(), 1u);
  EXPECT_EQ(sound[0].Args, (std::vector<std::int64_t>{345, kDeviceCard}));
}

TEST_F(MessageHandlerTest, RefusedDepthLogsTheRecursionLine) {
  TKrnMsgHandlerRec rec = MhrBuilder(14).Op(kDevice).Cust(kDeviceCard).Build();
  EXPECT_EQ(Run(rec, 12, 31), 0);
  EXPECT_NE(ErrorLog().find("xQardoMessageHandler: ОШИБКА! ГЛУБОКАЯ РЕКУРСИЯ !!! pmCode=14,OP_Id=100,"
                            "Cust_Id=500,PrevPmCode=12"),
            std::string::npos);
  EXPECT_TRUE(+rec.CanDropGZAction);
}

TEST(ReEntryArgs, FollowTheHandlersTable) {
  TKrnMsgHandlerRec rec{};
  TDM_44 dm("", "", "", "test");
  const TZoneStates zones{};
  struct Case {
    std::int32_t code, prev, depth;
  };
  const Case cases[] = {{2, 2, 0},     {6, 2, 0},     {196, 2, 0},   {197, 2, 0},
                        {31, 31, 1},   {47, 0, 0},    {72, 0, 0},    {77, 0, 0},
                        {174, 174, 0}, {177, 177, 0}, {189, 189, 0}, {212, 212, 9},
                        {314, 14, 10}, {315, 14, 10}, {14, 14, 10},  {218, 218, 10}};
  for (const Case& c : cases) {
    TMHFrame frame(dm, rec, 0, 9, &zones);
    frame.Code = c.code;
    const TReEntryArgs args = ReEntryArgsFor(frame);
    EXPECT_EQ(args.PrevPmCode, c.prev) << c.code;
    EXPECT_EQ(args.Depth, c.depth) << c.code;
    EXPECT_EQ(args.ZoneStates, c.code == 212 ? &zones : nullptr) << c.code;
  }
}

// Handlers of the test's own for the re-entry tests.
struct Seen {
  std::int32_t depth = -1;
  std::int32_t prev = -1;
  std::int32_t calls = 0;
};
Seen seen;

TMHEnd ReEnterAs32(TMHFrame& F) {
  F.Result = ReEnter(F, F.MHR, 32);
  return TMHEnd::Stop;
}

TMHEnd Note32(TMHFrame& F) {
  seen.depth = F.Depth;
  seen.prev = F.PrevPmCode;
  F.Result = 5;
  return TMHEnd::Finish;
}

TMHEnd ReEnterSame(TMHFrame& F) {
  ++seen.calls;
  F.Result = ReEnter(F, F.MHR, F.Code);
  return TMHEnd::Stop;
}

TEST_F(MessageHandlerTest, Code31ReEntersAs32WithDepthOne) {
  ScopedDispatch dispatch;
  dispatch.Set(31, ReEnterAs32, "pmAccumFail");
  dispatch.Set(32, Note32, "pmAccumRecovery");
  seen = {};
  TKrnMsgHandlerRec rec = MhrBuilder(31).Op(kDevice).Build();
  EXPECT_EQ(Run(rec, 0, 20), 5);
  EXPECT_EQ(seen.depth, 1);
  EXPECT_EQ(seen.prev, 31);
  // The inner call ran the tail; the outer one stopped.
  EXPECT_EQ(SoundCalls(TakeCallsAndEvents()), 1u);
}

TEST_F(MessageHandlerTest, ChainAddingOneStopsAtTheDepthLimit) {
  ScopedDispatch dispatch;
  dispatch.Set(14, ReEnterSame, "pmAlarm");
  seen = {};
  TKrnMsgHandlerRec rec = MhrBuilder(14).Op(kDevice).Cust(kDeviceCard).Build();
  EXPECT_EQ(Run(rec), 0);
  EXPECT_EQ(seen.calls, kMHRecursionLimit);
  const auto calls = TakeCallsAndEvents();
  EXPECT_EQ(SoundCalls(calls), 0u);
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  EXPECT_NE(ErrorLog().find("PrevPmCode=14"), std::string::npos);
}

// Code 2 re-enters with depth 0 each time: only the per-thread nesting bound ends it.
TEST_F(MessageHandlerTest, ReEntryCycleThatRestartsDepthEndsAtTheNestingLimit) {
  ScopedDispatch dispatch;
  dispatch.Set(2, ReEnterSame, "pmDisarmed");
  seen = {};
  TKrnMsgHandlerRec rec = MhrBuilder(2).Op(kDevice).Cust(kDeviceCard).Build();
  EXPECT_EQ(Run(rec), 0);
  EXPECT_EQ(seen.calls, kMHNestingLimit);
  EXPECT_NE(ErrorLog().find("pmCode=2,OP_Id=100,Cust_Id=500,PrevPmCode=2"), std::string::npos);
  // Once the chain unwound the thread interprets normally again.
  TKrnMsgHandlerRec next = MhrBuilder(0).Op(kDevice).Build();
  EXPECT_EQ(Run(next), -1);
}

TMHEnd Throws(TMHFrame& F) {
  F.Result = 3;
  throw std::runtime_error("сбой обработчика");
}

TEST_F(MessageHandlerTest, FailingNamedHandlerIsLoggedAndTheTailRuns) {
  ScopedDispatch dispatch;
  dispatch.Set(192, Throws, "pmRIPFail");
  TKrnMsgHandlerRec rec = MhrBuilder(192).Op(kDevice).Build();
  EXPECT_EQ(Run(rec), 3);
  EXPECT_NE(ErrorLog().find("xQardoMessageHandler: pmRIPFail сбой обработчика"), std::string::npos);
  EXPECT_EQ(SoundCalls(TakeCallsAndEvents()), 1u);
}

TEST_F(MessageHandlerTest, FailureOutsideAHandlersLayerEndsTheCall) {
  ScopedDispatch dispatch;
  dispatch.Set(36, Throws, "");
  TKrnMsgHandlerRec rec = MhrBuilder(36).Op(kDevice).Build();
  EXPECT_EQ(Run(rec), 3);
  EXPECT_NE(ErrorLog().find("xQardoMessageHandler сбой обработчика"), std::string::npos);
  EXPECT_EQ(SoundCalls(TakeCallsAndEvents()), 0u);
}

TEST_F(MessageHandlerTest, FailureInTheFrameSkipsTheTail) {
  trelx->Fail = true;
  TKrnMsgHandlerRec rec = MhrBuilder(7).Op(kDevice).Build();
  EXPECT_EQ(Run(rec), 0);
  EXPECT_NE(ErrorLog().find("xQardoMessageHandler таблица недоступна"), std::string::npos);
  EXPECT_EQ(SoundCalls(TakeCallsAndEvents()), 0u);
}

TEST_F(MessageHandlerTest, MissingNodesLeaveTheRecordAsItWas) {
  TKrnMsgHandlerRec rec = MhrBuilder(14).Op(4242).Cust(77).Build();
  const TKrnMsgHandlerRec before = rec;
  EXPECT_EQ(Run(rec), 0);
  EXPECT_EQ(+rec.OPType, +before.OPType);
  EXPECT_EQ(+rec.OPSubtype, +before.OPSubtype);
  EXPECT_EQ(+rec.cust_id, +before.cust_id);
  EXPECT_TRUE(+rec.CanDropGZAction);
}

}  // namespace
}  // namespace qardoa::krn::testing
