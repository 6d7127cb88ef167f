// The repeat filter and the automatic unit check of the interpreter's frame.
#include <gtest/gtest.h>

#include "kernel/alarms/alarm_table.h"
#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/interpreter/tests/interpreter_test_kit.h"

namespace qardoa::krn::testing {
namespace {

class RepeatFilterTest : public InterpreterTest {
 protected:
  // Sends the same message Count times; the calls noted by the last one.
  std::vector<TPendingCall> SendTimes(const TKrnMsgHandlerRec& Rec, std::int32_t Count,
                                      std::int32_t PrevPmCode = 0) {
    std::vector<TPendingCall> last;
    for (std::int32_t i = 0; i < Count; ++i) {
      TKrnMsgHandlerRec rec = Rec;
      Run(rec, PrevPmCode);
      last = TakeCallsAndEvents();
    }
    return last;
  }

  // Code 7 has no handler: only the frame acts on it.
  TKrnMsgHandlerRec Alarm() { return MhrBuilder(7).Op(kDevice).Cust(kDeviceCard).Build(); }
};

TEST_F(RepeatFilterTest, The101stRepeatRaisesTheFilterAlarmAndRestartsTheCount) {
  EXPECT_TRUE(CallsOf(SendTimes(Alarm(), 100), "xLogEvent").empty());
  EXPECT_EQ(NodeOf(kDevice)->LastPMCodeCount, 100);

  TKrnMsgHandlerRec rec = Alarm();
  Run(rec);
  const auto calls = TakeCallsAndEvents();
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args,
            (std::vector<std::int64_t>{kDevice, kAppObjId, 527, InternalEventMsgId, 0x84400, kDeviceCard, -1}));
  EXPECT_EQ(events[0].Text, "101 : Сработал фильтр повторяющихся сообщений");
  const auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].ObjId, kDevice);
  EXPECT_EQ(alarms[0].CustId, kDeviceCard);
  EXPECT_EQ(alarms[0].id, +rec.EventId);
  EXPECT_EQ(alarms[0].id_Glass, 14);
  EXPECT_EQ(alarms[0].MsgId, 77);
  EXPECT_EQ(alarms[0].AlarmStatus, 527);
  EXPECT_EQ(alarms[0].AlarmFact, 4);
  // The message is still interpreted, and the device's count starts again.
  EXPECT_EQ(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").size(), 1u);
  TKrnMsgHandlerRec next = Alarm();
  Run(next);
  EXPECT_EQ(NodeOf(kDevice)->LastPMCodeCount, 1);
}

TEST_F(RepeatFilterTest, ExemptMessagesAreNotCounted) {
  SendTimes(MhrBuilder(213).Op(kDevice).Build(), 3);
  EXPECT_EQ(NodeOf(kDevice)->LastPMCodeCount, 0);
  SendTimes(Alarm(), 3, 140);
  EXPECT_EQ(NodeOf(kDevice)->LastPMCodeCount, 0);
  SendTimes(Alarm(), 3);
  EXPECT_EQ(NodeOf(kDevice)->LastPMCodeCount, 3);
}

TEST_F(RepeatFilterTest, OperatorAnswerAtTheLimitWritesNothingButRestartsTheCount) {
  TKrnMsgHandlerRec answer = MhrBuilder(7).Op(kDevice).Cust(kDeviceCard).OperatorAnswer().Build();
  const auto calls = SendTimes(answer, 101);
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  EXPECT_TRUE(CallsOf(calls, "xSmartUpdateAlarmWithStatusTecCode").empty());
  SendTimes(answer, 1);
  EXPECT_EQ(NodeOf(kDevice)->LastPMCodeCount, 1);
}

TEST_F(RepeatFilterTest, StandingFilterAlarmSuppressesTheEvent) {
  TAlarmRec standing{};
  standing.id = 4711;
  standing.id_Glass = 14;
  standing.ObjId = kDevice;
  standing.CustId = kDeviceCard;
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(standing));
  const auto calls = SendTimes(Alarm(), 101);
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  EXPECT_TRUE(CallsOf(calls, "xSmartUpdateAlarmWithStatusTecCode").empty());
  SendTimes(Alarm(), 1);
  EXPECT_EQ(NodeOf(kDevice)->LastPMCodeCount, 1);
}

TEST_F(RepeatFilterTest, RequestThreadSettingQueuesRequest2AndCountsNothingHere) {
  KrnUseStateUpdQueue.store(true);
  TKrnMsgHandlerRec rec = MhrBuilder(7).Op(kDevice).OperatorAnswer().Build();
  Run(rec);
  EXPECT_EQ(NodeOf(kDevice)->LastPMCodeCount, 0);
  const auto queued = RequestsOf(TakeQueuedKrnRequests(), 2);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].Text, "<ID>100</ID><MSG>7</MSG><Answer>1</Answer>");
}

// Handlers of codes 1 and 2 that note they ran.
std::int32_t handlerRuns = 0;
TMHEnd NoteRun(TMHFrame&) {
  ++handlerRuns;
  return TMHEnd::Finish;
}

class UnitCheckTest : public RepeatFilterTest {
 protected:
  void SetUp() override {
    RepeatFilterTest::SetUp();
    AddCard(kDeviceCard, [](TKrnCustRec& c) {
      c.CustStatus = 2;
      c.CustStatusEx = 87;
    });
    KrnCockedEvents.store(&cocked);
    dispatch.Set(1, NoteRun, "pmArmed");
    dispatch.Set(2, NoteRun, "pmDisarmed");
    handlerRuns = 0;
  }

  TKrnMsgHandlerRec InCheck(std::int32_t Code) {
    return MhrBuilder(Code).Op(kDevice).Loop(kLoop1, 1).Cust(kDeviceCard).CustState(2, 87).Build();
  }

  RecordingCockedEvents cocked;
  ScopedDispatch dispatch;
};

TEST_F(UnitCheckTest, DisarmedFailsTheCheck) {
  StateUpdateProbe stateUpdates;
  SetLastCmdCode(kDeviceCard, 40);
  TKrnMsgHandlerRec rec = InCheck(2);
  Run(rec);
  const auto calls = TakeCallsAndEvents();
  EXPECT_EQ(handlerRuns, 0);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args,
            (std::vector<std::int64_t>{kLoop1, kAppObjId, 618, InternalEventMsgId, 0x204400, kDeviceCard, -1}));
  EXPECT_EQ(events[0].Text, "Авто.проверка УО");
  const auto states = CallsOf(calls, "xUpdateDeviceState");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].Args, (std::vector<std::int64_t>{kLoop1, 7, 38, 2}));
  EXPECT_EQ(states[1].Args, (std::vector<std::int64_t>{kDevice, 7, 38, 2}));
  // The card failed the check: its states, the write, the clients' notice, its alarm
  // reaction dropped.
  EXPECT_EQ(CardOf(kDeviceCard).CustStatus, 7);
  EXPECT_EQ(CardOf(kDeviceCard).CustStatusEx, 38);
  EXPECT_EQ(CardOf(kDeviceCard).LastCmdCode, -1);
  EXPECT_EQ(CardWritesOf(TakeQueuedKrnQueries()),
            (std::vector<TCardWrite>{{kDeviceCard, "set CUSTSTATUS=7,CUSTSTATUSEX=38"}}));
  const auto notices = stateUpdates.TakeCards();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].CustId, kDeviceCard);
  EXPECT_EQ(notices[0].OP_Id, -1);
  EXPECT_EQ(notices[0].ShlId, -1);
  EXPECT_EQ(notices[0].Tag_, 0);
  const auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].ObjId, kLoop1);
  EXPECT_EQ(alarms[0].CustId, kDeviceCard);
  EXPECT_EQ(alarms[0].id, +rec.EventId);
  EXPECT_EQ(alarms[0].id_Glass, 2);
  EXPECT_EQ(alarms[0].MsgId, 77);
  EXPECT_EQ(alarms[0].AlarmStatus, 618);
  EXPECT_EQ(alarms[0].AlarmFact, 4);
  EXPECT_EQ(cocked.Drops, (std::vector<std::vector<std::int32_t>>{{kDeviceCard, 304, 0}}));
  EXPECT_EQ(+rec.Cust_Status, 7);
  EXPECT_EQ(+rec.Cust_StatusEx, 38);
  EXPECT_EQ(+rec.EventCode, 618);
  EXPECT_EQ(+rec.EventClass, 0x204400u);
  // The tail runs with the new event code.
  const auto sound = CallsOf(calls, "GetLinksSound_GetAllProfileByEvent");
  ASSERT_EQ(sound.size(), 1u);
  EXPECT_EQ(sound[0].Args[0], 618);
}

TEST_F(UnitCheckTest, ArmedOnlyClearsTheExtendedState) {
  StateUpdateProbe stateUpdates;
  SetLastCmdCode(kDeviceCard, 40);
  TKrnMsgHandlerRec rec = InCheck(1);
  Run(rec);
  const auto calls = TakeCallsAndEvents();
  EXPECT_EQ(handlerRuns, 0);
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  EXPECT_EQ(CardOf(kDeviceCard).CustStatus, 2);
  EXPECT_EQ(CardOf(kDeviceCard).CustStatusEx, 0);
  EXPECT_EQ(CardOf(kDeviceCard).LastCmdCode, -1);
  EXPECT_EQ(CardWritesOf(TakeQueuedKrnQueries()),
            (std::vector<TCardWrite>{{kDeviceCard, "set CUSTSTATUSEX=0"}}));
  const auto notices = stateUpdates.TakeCards();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].CustId, kDeviceCard);
  EXPECT_TRUE(StandingAlarms().empty());
  EXPECT_EQ(+rec.Cust_Status, 2);
  EXPECT_EQ(+rec.Cust_StatusEx, 0);
}

TEST_F(UnitCheckTest, OperatorAnswerGoesToTheHandlers) {
  for (const std::int32_t code : {1, 2}) {
    TKrnMsgHandlerRec rec = InCheck(code);
    rec.IsOperatorCmdAnswer = true;
    Run(rec);
  }
  EXPECT_EQ(handlerRuns, 2);
  EXPECT_TRUE(CallsOf(TakeCallsAndEvents(), "xLogEvent").empty());
  EXPECT_TRUE(cocked.Drops.empty());
}

}  // namespace
}  // namespace qardoa::krn::testing
