#include "kernel/hardware/controller_polls.h"

#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/hardware/tests/hw_tester_kit.h"
#include "kernel/types/transport_results.h"
#include "platform/ravix/tests/devhost_fixture.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A computer (5) with a base-station server (1, port 0x77), its base station (2) and the
// object controllers below it.
class ControllerPolls : public HWTesterTest {
 protected:
  void SetUp() override {
    HWTesterTest::SetUp();
    parControllerTimeWaitNormal = 30;
    parBSServersMonitorTimeWaitNormal = 30;
    Add(5, 0, 152, 1);
    Add(1, 5, 164, 1, 0x0700000A, 0x77);
    Add(2, 1, 154, 1).ObjInfo.BsConnectType = 1;
  }
  void Controllers(std::initializer_list<std::int32_t> Ids) {
    for (const std::int32_t id : Ids) Add(id, 2, 155, 1);
  }
  void StandingAlarm(std::int32_t Id) {
    xSmartUpdateAlarmWithStatusTecCode(DM, Id, -1, 900, 13, -1, 301, 4, "test");
    ASSERT_NE(xGetAlarmIdByOpID(DM, Id, 13), 0u);
    TakeCallsAndEvents();
  }
  bool HasEquipmentAlarm(std::int32_t Id) { return xGetAlarmIdByOpID(DM, Id, 13) != 0; }
};

TEST_F(ControllerPolls, ASweepStartsWithItsEventAndTheProbeQueuesTheVersionRequest) {
  Controllers({10, 11});
  Slots->ControllerPoll();
  const auto calls = TakeCallsAndEvents();
  const auto events = Events(calls);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "2,11,139,195944109,2097152,-1,-1|Проверка ОК(2)");
  EXPECT_EQ(States(10), "108,4,108");
  const auto commands = Commands();
  ASSERT_EQ(commands.size(), 1u);
  const TKrnCmdQueueHandlerRec& c = *commands[0];
  EXPECT_EQ(+c.cmdCode, 8);
  EXPECT_EQ(+c.BSS_id, 1);
  EXPECT_EQ(+c.OK_id, 10);
  EXPECT_EQ(+c.OP_id, -1);
  EXPECT_EQ(+c.custID, -1);
  EXPECT_EQ(+c.STATUS, 2);
  EXPECT_EQ(+c.ravix_port, 0x77u);
  const auto bytes = c.UsedCmdBuf();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<std::uint8_t>{13, 0, 0, 0, 0, 0x34}));
  EXPECT_EQ(Slots->fOKNoVersionReplyCount, kVersionReplyWaits);
  EXPECT_NEAR(Slots->fDTStartTestingOK, NowIs() + Seconds(5), Seconds(0.01));
  EXPECT_THAT(Cock.Warnings, ElementsAre("10,true"));
}

TEST_F(ControllerPolls, AnAnsweringControllerIsLeftAndASilentOneFailsAtTheThirteenthRun) {
  Controllers({10, 11, 12});
  Slots->ControllerPoll();
  // Controller 10 answers at once: the interpreter rewrites its states.
  fCache->Set_ObjectStates(10, 108, 0, 108);
  Slots->ControllerPoll();
  EXPECT_EQ(States(11), "108,4,108");
  ASSERT_EQ(Slots->OkIndex, 1);
  Commands();
  TakeCallsAndEvents();
  Cock.Warnings.clear();
  // Controller 11 stays silent: twelve runs wait, the thirteenth fails it.
  for (int run = 1; run <= 12; ++run) {
    Slots->ControllerPoll();
    ASSERT_EQ(Slots->OkIndex, 1) << run;
  }
  EXPECT_THAT(Events(TakeCallsAndEvents()), IsEmpty());
  Slots->ControllerPoll();
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "xUpdateDeviceState"), ::testing::Contains("11,110,0,110"));
  EXPECT_THAT(Events(calls), ::testing::Contains("11,11,301,195944109,540672,-1,-1"));
  EXPECT_TRUE(HasEquipmentAlarm(11));
  EXPECT_EQ(Cock.Warnings.front(), "11,false");
  // The walk goes on with the very next controller in the same run.
  EXPECT_EQ(States(12), "108,4,108");
  EXPECT_EQ(Slots->OkIndex, 2);
}

TEST_F(ControllerPolls, AnEmptyListWritesBothEventsAndReschedules) {
  Slots->ControllerPoll();
  EXPECT_THAT(Events(TakeCallsAndEvents()),
              ElementsAre("2,11,139,195944109,2097152,-1,-1|Проверка ОК(0)", "2,11,138,195944109,2097152,-1,-1|Проверка ОК"));
  EXPECT_NEAR(Slots->fDTStartTestingOK, NowIs() + Minutes(30), Seconds(0.01));
  EXPECT_EQ(Slots->OkIndex, -1);
}

// A failing flag read: the device goes to 110 (no answer) or 109 (program not loaded);
// the event and the alarm come only when no equipment alarm stands yet.
TEST_F(ControllerPolls, AFailingFlagReadWritesItsEventOnlyWithoutAStandingAlarm) {
  struct TCase {
    std::int32_t Result;
    std::uint8_t Flag;
    bool Standing;
    const char* States;
    const char* Event;
  };
  const std::string noLink = "10,11,301,195944109,540672,-1,-1|" + KrnRavixResultToStr(-7);
  const TCase cases[] = {
      {-7, 0, false, "110,0,110", noLink.c_str()},
      {-7, 0, true, "110,0,110", nullptr},
      {0, 1, false, "109,0,109", "10,11,704,195944109,540672,-1,-1|Проверка загруженности"},
      {0, 1, true, "109,0,109", nullptr},
  };
  Controllers({10});
  for (const TCase& c : cases) {
    FreeLocalAlarmsTable();
    ASSERT_TRUE(InitLocalAlarmsTable());
    if (c.Standing) StandingAlarm(10);
    FlagResult = c.Result;
    FlagValue = c.Flag;
    fCache->Set_ObjectStates(10, 101, 0, 101);
    EXPECT_FALSE(Slots->CheckProgIsLoadedFlag(NodeOf(10), NodeOf(1), false, 1));
    const auto calls = TakeCallsAndEvents();
    EXPECT_EQ(States(10), c.States) << c.Result << c.Standing;
    if (c.Event != nullptr)
      EXPECT_THAT(Events(calls), ElementsAre(c.Event));
    else
      EXPECT_THAT(Events(calls), IsEmpty());
    EXPECT_TRUE(HasEquipmentAlarm(10));
    EXPECT_THAT(Commands(), IsEmpty());
  }
}

TEST_F(ControllerPolls, AServerWhoseRetrySucceedsHasReceptionBackInTheSamePass) {
  fCache->Set_ObjectStates(1, 110, 0, 110);
  Slots->ServerPoll();
  const auto events = Events(TakeCallsAndEvents());
  EXPECT_THAT(events, ElementsAre("2,11,139,195944109,2097152,-1,-1|Проверка СБС(1)", "1,11,300,195944109,4096,-1,-1|Повторная проверка",
                                  "1,11,729,195944109,262144,-1,-1|Прием событий включен",
                                  "2,11,138,195944109,2097152,-1,-1|Проверка СБС"));
  EXPECT_EQ(States(1), "106,0,106");
  EXPECT_FALSE(HasEquipmentAlarm(1));
}

TEST_F(ControllerPolls, AServerRetriedInThisSweepIsNotRetriedAgainAndGetsItsAlarmUnlessOneStands) {
  for (const bool standing : {false, true}) {
    FreeLocalAlarmsTable();
    ASSERT_TRUE(InitLocalAlarmsTable());
    if (standing) StandingAlarm(1);
    fCache->Set_ObjectStates(1, 110, 0, 110);
    Slots->SbsList = {1};
    Slots->SbsIndex = 0;
    Slots->SbsLastProbed = -1;
    Slots->SbsLastRetried = 1;
    Ravix.clear();
    Slots->ServerPoll();
    const auto calls = TakeCallsAndEvents();
    EXPECT_THAT(Ravix, IsEmpty()) << "no second retry";
    const auto events = Events(calls);
    if (standing)
      EXPECT_THAT(events, ElementsAre("2,11,138,195944109,2097152,-1,-1|Проверка СБС"));
    else
      EXPECT_THAT(events, ElementsAre("1,11,730,195944109,540672,-1,-1|Повторная проверка",
                                      "2,11,138,195944109,2097152,-1,-1|Проверка СБС"));
    EXPECT_EQ(States(1), "110,0,110");
    EXPECT_TRUE(HasEquipmentAlarm(1));
  }
}

TEST_F(ControllerPolls, AWorkingServerWhoseLinkIsDownFailsWithItsAlarm) {
  fCache->Set_ObjectStates(1, 106, 0, 106);
  PortStatus = 0;
  Slots->ServerPoll();
  const auto events = Events(TakeCallsAndEvents());
  EXPECT_THAT(events, ::testing::Contains("1,11,730,195944109,540672,-1,-1|Ошибка соединения"));
  EXPECT_EQ(States(1), "110,0,110");
  EXPECT_TRUE(HasEquipmentAlarm(1));
  EXPECT_THAT(Cock.Warnings, ::testing::Contains("1,false"));
}

// The probes on the real library against a simulated device of the runtime.
TEST_F(ControllerPolls, TheProbesWorkThroughTheDeviceLibrary) {
  KrnUseSystemClock();
  RavixCalls() = RavixLibraryCalls();
  ravix::test::devhost_runtime runtime;
  ASSERT_TRUE(runtime.start());
  ravix::test::runtime_port port(runtime.address());
  ASSERT_TRUE(port.wait_up());
  ravix::test::simulator sim(port.handle());
  NodeOf(1)->ObjInfo.ravixport = port.handle();
  Controllers({10});
  const ravix_addr_t device = ravix::test::device_address(7);
  addr_t chain{};
  chain.size = device.count;
  for (std::uint16_t i = 0; i < device.count; ++i) chain.address[i] = device.node[i];
  NodeOf(10)->ObjInfo.ChainAddress = chain;

  ASSERT_EQ(sim.answer(0, false, 0), 0);
  EXPECT_TRUE(Slots->CheckProgIsLoadedFlag(NodeOf(10), NodeOf(1), false, 1));
  EXPECT_EQ(sim.last().command, 8);
  EXPECT_EQ(States(10), "108,4,108");
  ASSERT_EQ(Commands().size(), 1u);

  ASSERT_EQ(sim.answer(0, false, 1), 0);
  EXPECT_FALSE(Slots->CheckProgIsLoadedFlag(NodeOf(10), NodeOf(1), false, 1));
  EXPECT_EQ(States(10), "109,0,109");

  // A tracker on its own port: reception switched on and its version asked for.
  TKrnObjNode& tracker = Add(30, 5, 159, 7, 0x0700000A, port.handle());
  tracker.ObjInfo.ChainAddress = chain;
  EXPECT_EQ(Slots->ForcedEnableMessagesFlag(NodeOf(30), true), 0);
  EXPECT_EQ(+NodeOf(30)->state_ex, 4);
  const auto commands = Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(+commands[0]->BSS_id, 30);
  EXPECT_EQ(+commands[0]->OK_id, 30);
}

}  // namespace
}  // namespace qardoa::krn::hwtest
