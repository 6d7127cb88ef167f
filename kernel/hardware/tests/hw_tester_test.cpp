#include "kernel/hardware/hw_tester.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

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
  EXPECT_THAT(QueuedEventTexts(), ElementsAre("Маршрут: Кольцо. Точка: 3 (Мост)", "Зона контроля: Склад"));
  const std::string log = NamedLogText("AlarmWayList.log");
  EXPECT_NE(log.find("Опоздание в точку 700 автомобиля/объекта 40"), std::string::npos);
  EXPECT_EQ(log.find("799"), std::string::npos);
  EXPECT_NEAR(Slots->fDTStartWayPointCheck, NowIs() + Minutes(3), Seconds(0.001));
  FreeKrnMapObjs();
}

// The SMS notification thread's module, left unconnected: with the threads kept off the
// database the thread waits in its gate until it is asked to end.
std::unique_ptr<TDM_44> OfflineModule(void*, const std::string& Db, const std::string& User, const std::string& Password,
                                      const std::string& Name) {
  return std::make_unique<TDM_44>(Db, User, Password, Name);
}

// Holds an SMS notification thread in its body, deaf to the stop request, until opened.
struct TStuckGate {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Entered = false;
  bool Open = false;
  bool Freed = false;
};

class TStuckGsmNotify : public TKrnGsmNotify {
 public:
  TStuckGsmNotify(void* Owner, const TDM_44& Main, TStuckGate& Gate)
      : TKrnGsmNotify(Owner, Main, 0, &OfflineModule), fGate(Gate) {}
  ~TStuckGsmNotify() override {
    std::lock_guard lock(fGate.Lock);
    fGate.Freed = true;
  }

 protected:
  void Execute() override {
    std::unique_lock lock(fGate.Lock);
    fGate.Entered = true;
    fGate.Changed.notify_all();
    // The deadline only keeps a failed test from hanging the run.
    fGate.Changed.wait_for(lock, std::chrono::seconds(120), [this] { return fGate.Open; });
  }

 private:
  TStuckGate& fGate;
};

class SmsWatchdog : public HWTesterTest {
 protected:
  void SetUp() override {
    HWTesterTest::SetUp();
    fDbAllowed = KrnThreadsDBAllowed.load();
    KrnThreadsDBAllowed.store(false);
    GsmNotifyMaker = [this](void* Owner, const TDM_44& Main) -> TThreadPtr<TKrnGsmNotify> {
      fMadeFrom.push_back(&Main);
      if (fNextStuck) {
        fNextStuck = false;
        fStuck = TThread::Create<TStuckGsmNotify>(Owner, Main, fGate).release();
        return TThreadPtr<TKrnGsmNotify>(fStuck);
      }
      return TThread::Create<TKrnGsmNotify>(Owner, Main, 0, &OfflineModule);
    };
  }
  void TearDown() override {
    {
      std::lock_guard lock(fGate.Lock);
      fGate.Open = true;
      fGate.Changed.notify_all();
    }
    FreeGsmNotifySender();
    bool freed = false;
    {
      std::lock_guard lock(fGate.Lock);
      freed = fGate.Freed;
    }
    // A thread the watchdog let go is the test's to end.
    if (fStuck != nullptr && !freed) TThreadPtr<TKrnGsmNotify>(fStuck).reset();
    GsmNotifyMaker = nullptr;
    KrnThreadsDBAllowed.store(fDbAllowed);
    KrnDBLost.store(false);
    HWTesterTest::TearDown();
  }
  // The published thread, made now, that renewed its senders Secs ago.
  TKrnGsmNotify* Thread(std::int64_t Secs) {
    EXPECT_TRUE(InitGsmNotifySender(&fOwner, DM));
    TKrnGsmNotify* thread = KrnGsmNotify.load();
    if (thread != nullptr) thread->SetLastUpdArrSender(NowIs() - Seconds(static_cast<double>(Secs)));
    return thread;
  }
  static constexpr std::int32_t kLongWaitMs = 60000;
  int fOwner = 0;
  std::vector<const TDM_44*> fMadeFrom;
  bool fNextStuck = false;
  TStuckGate fGate;
  TKrnGsmNotify* fStuck = nullptr;

 private:
  bool fDbAllowed = false;
};

TEST_F(SmsWatchdog, AThreadIsRestartedByTheAgeOfItsSenderList) {
  const struct {
    std::int64_t Secs;
    bool Restarted;
  } cases[] = {{3700, false}, {3781, true}, {200, true}, {100, false}};
  for (const auto& c : cases) {
    TKrnGsmNotify* old = Thread(c.Secs);
    ASSERT_NE(old, nullptr);
    const std::int32_t live = GlobalDBThreadCount.load();
    fMadeFrom.clear();
    Slots->SmsNotifyWatchdog();
    TKrnGsmNotify* now = KrnGsmNotify.load();
    ASSERT_NE(now, nullptr) << c.Secs;
    EXPECT_EQ(now != old, c.Restarted) << c.Secs;
    if (c.Restarted) {
      // The old thread was ended and freed, the new one runs for the same owner on the
      // tester's own module.
      EXPECT_EQ(GlobalDBThreadCount.load(), live) << c.Secs;
      EXPECT_EQ(now->componentForInit(), &fOwner) << c.Secs;
      EXPECT_FALSE(now->Terminated()) << c.Secs;
      EXPECT_EQ(fMadeFrom, std::vector<const TDM_44*>{&DM}) << c.Secs;
    } else {
      EXPECT_FALSE(old->Terminated()) << c.Secs;
      EXPECT_THAT(fMadeFrom, IsEmpty()) << c.Secs;
    }
    EXPECT_NEAR(Slots->fDTStartCheckWorkThreadGsmNotify, NowIs() + Seconds(180), Seconds(0.001));
    ASSERT_TRUE(DoneGsmNotifySender(kLongWaitMs));
  }
}

TEST_F(SmsWatchdog, AMissingThreadIsMadeButNotWhileTheDatabaseIsLost) {
  KrnDBLost.store(true);
  Slots->SmsNotifyWatchdog();
  EXPECT_EQ(KrnGsmNotify.load(), nullptr);
  EXPECT_THAT(fMadeFrom, IsEmpty());
  KrnDBLost.store(false);
  Slots->SmsNotifyWatchdog();
  ASSERT_NE(KrnGsmNotify.load(), nullptr);
  EXPECT_FALSE(KrnGsmNotify.load()->Terminated());
  EXPECT_EQ(fMadeFrom, std::vector<const TDM_44*>{&DM});
  EXPECT_NE(DatedLogText("err").find("Необходимо создание потока SMS-информирования!!!"), std::string::npos);
}

TEST_F(SmsWatchdog, AThreadThatDoesNotEndInTimeIsLoggedAndLeftRunning) {
  fNextStuck = true;
  ASSERT_EQ(Thread(5000), fStuck);
  {
    std::unique_lock lock(fGate.Lock);
    ASSERT_TRUE(fGate.Changed.wait_for(lock, std::chrono::seconds(60), [this] { return fGate.Entered; }));
  }
  Slots->SmsNotifyWatchdog();
  const std::string err = DatedLogText("err");
  EXPECT_NE(err.find("Перезапускаем поток SMS-информирования"), std::string::npos);
  EXPECT_NE(err.find("Поток SMS-информирования не завершился и оставлен"), std::string::npos);
  // Asked to end, still running and not freed (a freed one would fail here under the
  // address checker); a new thread took its place.
  EXPECT_TRUE(fStuck->Terminated());
  EXPECT_FALSE(fStuck->Finished());
  {
    std::lock_guard lock(fGate.Lock);
    EXPECT_FALSE(fGate.Freed);
  }
  TKrnGsmNotify* now = KrnGsmNotify.load();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, fStuck);
  EXPECT_EQ(now->componentForInit(), &fOwner);
}

// The bounded stop of the module itself: a thread that ends is freed, one that does not is
// let go and stays whole.
TEST_F(SmsWatchdog, TheBoundedStopFreesOnlyAThreadThatEnded) {
  EXPECT_TRUE(DoneGsmNotifySender(0));
  Thread(0);
  const std::int32_t live = GlobalDBThreadCount.load();
  EXPECT_TRUE(DoneGsmNotifySender(kLongWaitMs));
  EXPECT_EQ(KrnGsmNotify.load(), nullptr);
  EXPECT_EQ(GlobalDBThreadCount.load(), live - 1);
  fNextStuck = true;
  ASSERT_EQ(Thread(0), fStuck);
  {
    std::unique_lock lock(fGate.Lock);
    ASSERT_TRUE(fGate.Changed.wait_for(lock, std::chrono::seconds(60), [this] { return fGate.Entered; }));
  }
  EXPECT_FALSE(DoneGsmNotifySender(50));
  EXPECT_EQ(KrnGsmNotify.load(), nullptr);
  EXPECT_TRUE(fStuck->Terminated());
  EXPECT_FALSE(fStuck->Finished());
  // Not owned any more: a later stop of the module leaves it alone.
  FreeGsmNotifySender();
  std::lock_guard lock(fGate.Lock);
  EXPECT_FALSE(fGate.Freed);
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
  EXPECT_THAT(QueuedEventTexts(60), ElementsAre("\"Сервер сценариев\" не запущен"));
  // With its alarm standing, no second event.
  xSmartUpdateAlarmWithStatusTecCode(DM, 60, -1, 901, 13, -1, 301, 4, "test");
  Slots->ScriptServerSupervision();
  EXPECT_THAT(QueuedEventTexts(60), IsEmpty());
  // Not needed any more: the alarm goes.
  tasks.fScriptExecTaskCount = 0;
  Slots->ScriptServerSupervision();
  EXPECT_EQ(xGetAlarmIdByOpID(DM, 60, 13), 0u);
  EXPECT_NEAR(Slots->fDTStartScriptServerControl, NowIs() + Minutes(1), Seconds(0.001));
  KrnTimerTasks.store(nullptr);
}

}  // namespace
}  // namespace qardoa::krn::hwtest
