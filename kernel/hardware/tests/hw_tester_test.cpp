#include "kernel/hardware/hw_tester.h"

#include "kernel/alarms/gsm_notify.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/gprs/telematics_client.h"
#include "kernel/hardware/tests/hw_tester_kit.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/reports/timer_tasks.h"
#include "kernel/transport/client_sends.h"
#include "kernel/vehicles/map_objects.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class HWTesterSchedule : public HWTesterTest {};

TEST_F(HWTesterSchedule, TheFirstDueTimesFollowTheStart) {
  const TDateTime t = NowIs();
  Slots->Start(t);
  const struct {
    TDateTime Due;
    TDateTime Expected;
  } cases[] = {
      {Slots->fDTStartTestingOK, t + Minutes(4)},
      {Slots->fDTStartTestingSKD, t + Minutes(5)},
      {Slots->fDTStartTestingCI, t + Minutes(6)},
      {Slots->fDTStartTestingSBS, t + Minutes(7)},
      {Slots->fDTStartTestingGSMOPs, t + Minutes(8)},
      {Slots->fDTStartTestingCIdOPs, t + Minutes(9)},
      {Slots->fDTStartMChnDevPolling, t + Minutes(10)},
      {Slots->fDTStartTestingMobTC, t + Minutes(15)},
      {Slots->fDTStartCheckWorkThreadGsmNotify, t + Seconds(180)},
      {Slots->fDTstartCheckOffModeTestTimer, t + Minutes(1)},
      {Slots->fDTStartCheckLogSize, t + Minutes(150)},
      {Slots->fDTStartScriptServerControl, t + Minutes(4)},
      {Slots->fDTStartWayPointCheck, 0},
      {Slots->fDTStartIRZ, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(cases[i].Due, cases[i].Expected, Seconds(0.001)) << i;
  EXPECT_EQ(Slots->OkIndex, -1);
  EXPECT_EQ(Slots->SbsIndex, -1);
  EXPECT_EQ(Slots->ChnIndex, -1);
}

// A slot whose parameter is 0 or below never runs, however late its due time.
TEST_F(HWTesterSchedule, ASlotWithoutItsParameterNeverRuns) {
  InitKrnMapObjs();
  for (const std::int32_t off : {0, -1}) {
    parControllerTimeWaitNormal = off;
    parSKDControllerTimeWaitNormal = off;
    parWayPointCheckPeriod = off;
    parContactIDCommTestTime = off;
    parBSServersMonitorTimeWaitNormal = off;
    // Only the five gated slots are late.
    Slots->Start(NowIs());
    Slots->fDTStartTestingOK = Slots->fDTStartTestingSKD = Slots->fDTStartTestingCI = Slots->fDTStartTestingSBS = 1;
    const TDateTime ok = Slots->fDTStartTestingOK;
    const TDateTime skd = Slots->fDTStartTestingSKD;
    const TDateTime ci = Slots->fDTStartTestingCI;
    const TDateTime sbs = Slots->fDTStartTestingSBS;
    ASSERT_TRUE(Slots->RunPass());
    EXPECT_EQ(Slots->fDTStartTestingOK, ok);
    EXPECT_EQ(Slots->fDTStartTestingSKD, skd);
    EXPECT_EQ(Slots->fDTStartTestingCI, ci);
    EXPECT_EQ(Slots->fDTStartTestingSBS, sbs);
    EXPECT_EQ(Slots->fDTStartWayPointCheck, 0);
    const auto calls = TakeCallsAndEvents();
    EXPECT_THAT(CallsOf(calls, "TKrnMapObjs.CheckLocalListAlarm"), IsEmpty());
    EXPECT_THAT(Events(calls), IsEmpty());
  }
  FreeKrnMapObjs();
}

TEST_F(HWTesterSchedule, TheTelematicsListGoesOutAtEightAfterItsFirstDuePass) {
  Ti_IRZ_ClientMessageHandler client;
  KrnIRZClient.store(&client);
  Settings.IRZClientEnabled = true;
  Slots = std::make_unique<THWTesterSlots>(&DM, "TThrHWTester", [] { return false; }, [](std::int32_t) {}, Settings);
  const auto sent = [] { return CallsOf(TakePendingCalls(), "Ti_IRZ_ClientMessageHandler.i_SendTMList").size(); };

  KrnSetManualClock(EncodeDateTime(2026, 12, 17, 7, 59, 0, 0));
  Slots->Start(NowIs());
  Slots->TelematicsList();
  EXPECT_EQ(sent(), 0u);
  EXPECT_EQ(Slots->fDTStartIRZ, EncodeDateTime(2026, 12, 17, 8, 0, 0, 0));
  Advance(Seconds(61));
  ASSERT_TRUE(Slots->RunPass());
  EXPECT_EQ(sent(), 1u);
  EXPECT_EQ(Slots->fDTStartIRZ, EncodeDateTime(2026, 12, 18, 8, 0, 0, 0));

  KrnSetManualClock(EncodeDateTime(2026, 12, 17, 8, 1, 0, 0));
  Slots->Start(NowIs());
  Slots->TelematicsList();
  EXPECT_EQ(sent(), 0u);
  EXPECT_EQ(Slots->fDTStartIRZ, EncodeDateTime(2026, 12, 18, 8, 0, 0, 0));
  KrnIRZClient.store(nullptr);
}

TEST_F(HWTesterSchedule, TheRouteCheckReportsLateCarsOfRoutesAndZones) {
  InitKrnMapObjs();
  TKrnMapObjs& maps = *KrnMapObjs.load();
  TRegionPath route;
  route.id = 70;
  route.Name = "Кольцо";
  route.flags = 0x101;
  TRegionPath zone;
  zone.id = 71;
  zone.Name = "Склад";
  zone.flags = 2;
  ASSERT_TRUE(maps.AddMapObject(route));
  ASSERT_TRUE(maps.AddMapObject(zone));
  TWayPoint p;
  p.id = 700;
  p.Point_Number = 2;
  p.Name = "Мост";
  ASSERT_TRUE(maps.AddWayPoint(70, p));
  p.id = 710;
  ASSERT_TRUE(maps.AddWayPoint(71, p));
  parWayPointCheckPeriod = 3;
  // Car 40 late at a route point, car 41 at a zone point, car 42 at a point that is gone.
  SetPendingAnswer("TKrnMapObjs.CheckLocalListAlarm", 1, "40,70,700;41,71,710;42,70,799");
  TakeSentClientXml();
  Slots->RouteScheduleCheck();
  std::vector<std::string> notices;
  for (const TSentClientXml& x : TakeSentClientXml()) notices.push_back(std::to_string(x.AcCode) + ":" + x.Xml);
  EXPECT_THAT(notices,
              ElementsAre("12:<AlarmWayList><CarId>40</CarId><PointId>700</PointId><RegionId>70</RegionId></AlarmWayList>",
                          "12:<AlarmWayList><CarId>41</CarId><PointId>710</PointId><RegionId>71</RegionId></AlarmWayList>"));
  EXPECT_THAT(HwEvents(), ElementsAre("Маршрут: Кольцо. Точка: 3 (Мост)", "Зона контроля: Склад"));
  const std::string log = NamedLogText("AlarmWayList.log");
  EXPECT_NE(log.find("Опоздание в точку 700 автомобиля/объекта 40"), std::string::npos);
  EXPECT_EQ(log.find("799"), std::string::npos);
  EXPECT_NEAR(Slots->fDTStartWayPointCheck, NowIs() + Minutes(3), Seconds(0.001));
  FreeKrnMapObjs();
}

// An SMS notification thread that does not end when asked.
class TStuckGsmNotify : public TKrnGsmNotify {
 public:
  bool StopAndWait(std::int32_t) override { return false; }
};

class SmsWatchdog : public HWTesterTest {
 protected:
  void TearDown() override {
    while (KrnGsmNotify.load() != nullptr && KrnGsmNotify.load() != &fStuck && DoneGsmNotifySender(0)) {
    }
    KrnGsmNotify.store(nullptr);
    KrnDBLost.store(false);
    HWTesterTest::TearDown();
  }
  // A published thread that renewed its senders Secs ago.
  TKrnGsmNotify* Thread(std::int64_t Secs) {
    auto thread = std::make_unique<TKrnGsmNotify>();
    thread->componentForInit = &fOwner;
    thread->lastUpdArrSender = NowIs() - Seconds(static_cast<double>(Secs));
    TKrnGsmNotify* raw = thread.get();
    EXPECT_TRUE(InstallGsmNotifySender(std::move(thread)));
    return raw;
  }
  int fOwner = 0;
  TStuckGsmNotify fStuck;
};

TEST_F(SmsWatchdog, AThreadIsRestartedByTheAgeOfItsSenderList) {
  const struct {
    std::int64_t Secs;
    bool Restarted;
  } cases[] = {{3700, false}, {3781, true}, {200, true}, {100, false}};
  for (const auto& c : cases) {
    TKrnGsmNotify* old = Thread(c.Secs);
    TakePendingCalls();
    Slots->SmsNotifyWatchdog();
    const auto calls = TakePendingCalls();
    EXPECT_EQ(CallsOf(calls, "InitGsmNotifySender").size(), c.Restarted ? 1u : 0u) << c.Secs;
    EXPECT_EQ(KrnGsmNotify.load() != old, c.Restarted) << c.Secs;
    if (c.Restarted) {
      EXPECT_EQ(KrnGsmNotify.load()->componentForInit, &fOwner);
    }
    EXPECT_NEAR(Slots->fDTStartCheckWorkThreadGsmNotify, NowIs() + Seconds(180), Seconds(0.001));
    ASSERT_TRUE(DoneGsmNotifySender(0));
  }
}

TEST_F(SmsWatchdog, AMissingThreadIsMadeButNotWhileTheDatabaseIsLost) {
  KrnDBLost.store(true);
  Slots->SmsNotifyWatchdog();
  EXPECT_EQ(KrnGsmNotify.load(), nullptr);
  KrnDBLost.store(false);
  Slots->SmsNotifyWatchdog();
  EXPECT_NE(KrnGsmNotify.load(), nullptr);
  EXPECT_NE(DatedLogText("err").find("Необходимо создание потока SMS-информирования!!!"), std::string::npos);
}

TEST_F(SmsWatchdog, AThreadThatDoesNotStopIsLoggedAndLeftRunning) {
  fStuck.componentForInit = &fOwner;
  fStuck.lastUpdArrSender = NowIs() - Seconds(5000);
  KrnGsmNotify.store(&fStuck);
  TakePendingCalls();
  Slots->SmsNotifyWatchdog();
  EXPECT_EQ(KrnGsmNotify.load(), &fStuck);
  EXPECT_THAT(CallsOf(TakePendingCalls(), "InitGsmNotifySender"), IsEmpty());
  const std::string err = DatedLogText("err");
  EXPECT_NE(err.find("Перезапускаем поток SMS-информирования"), std::string::npos);
  EXPECT_NE(err.find("Поток SMS-информирования не завершился и оставлен"), std::string::npos);
  KrnGsmNotify.store(nullptr);
}

class ScriptServer : public HWTesterTest {
 protected:
  void SetUp() override {
    HWTesterTest::SetUp();
    Add(5, 0, 152, 1);
    Add(60, 5, 144, 1).LA = 15;
  }
};

TEST_F(ScriptServer, ANeededServerThatIsNotConnectedRaisesOneEventAndAnIdleOneLosesItsAlarm) {
  TTimerTasksEventHandler tasks;
  tasks.fScriptExecTaskCount = 1;
  KrnTimerTasks.store(&tasks);
  SetPendingAnswer("TTimerTasksEventHandler.TaskCount", 2);
  Slots->ScriptServerSupervision();
  EXPECT_THAT(HwEvents(60), ElementsAre("\"Сервер сценариев\" не запущен"));
  // With its alarm standing, no second event.
  xSmartUpdateAlarmWithStatusTecCode(DM, 60, -1, 901, 13, -1, 301, 4, "test");
  Slots->ScriptServerSupervision();
  EXPECT_THAT(HwEvents(60), IsEmpty());
  // Not needed any more: the alarm goes.
  tasks.fScriptExecTaskCount = 0;
  Slots->ScriptServerSupervision();
  EXPECT_EQ(xGetAlarmIdByOpID(DM, 60, 13), 0u);
  EXPECT_NEAR(Slots->fDTStartScriptServerControl, NowIs() + Minutes(1), Seconds(0.001));
  KrnTimerTasks.store(nullptr);
}

}  // namespace
}  // namespace qardoa::krn::hwtest
