// The arm-state checker's passes on real object, card, time-zone and alarm tables, with a
// clock of the test; the device command and the awaited-event list are recording doubles.
#include "kernel/alarms/cust_state_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/daily_arm_jobs.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/dbops/tests/dbops_time_fixture.h"
#include "kernel/dbops/tests/reaction_fixture.h"
#include "kernel/globals/cust_checker_flags.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/tests/wait_until.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn::cust_state_checker_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Dec;
using testing::Node;

constexpr std::int32_t kKernelApp = 5;

std::string CheckerLogText() { return test::ReadFile(GetDatedLogFileName("CustChecker", "log", -1)); }

// A copy of the creation-script database beside a fixture of the caches.
class Database : public testing::DataModuleTest {
 public:
  void TestBody() override {}
  using DataModuleTest::Open;
  using DataModuleTest::SetUp;
  using DataModuleTest::TearDown;
  const std::string& Path() const { return fPath; }
};

class CustChecker : public testing::TimeFixture {
 protected:
  void SetUp() override {
    TimeFixture::SetUp();
    InitKrnCustGenAlarmTZCache(16);
    ASSERT_TRUE(InitLocalAlarmsTable());
    testing::UseLocalEventIds();
    fSavedApp = KrnAppObjId.exchange(kKernelApp);
    fSavedLog = KrnLogCustChecker.exchange(true);
    KrnCockedEvents.store(&fCocked);
    main = std::make_unique<TDM_44>("/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "mdm");
    checker = std::make_unique<TKrnThrCustStateChecker>(
        nullptr, *main,
        [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
           const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); });
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    checker.reset();
    KrnCockedEvents.store(nullptr);
    parManualTacticCheckOn.store(false);
    parManualTacticCheckTime.store(23.0 / 24);
    parAutoLongTermGuardOn.store(false);
    parAutoLongTermGuardTime.store(3.0 / 24);
    parAutoLongTermGuardDays.store(3);
    KrnCustCheckerTestMode.store(false);
    KrnLogCustChecker.store(fSavedLog);
    KrnAppObjId.store(fSavedApp);
    testing::DropLocalEventIds();
    FreeLocalAlarmsTable();
    DisposeKrnCustGenAlarmTZCache();
    TakeQueuedKrnQueries();
    ClearPendingAnswers();
    TimeFixture::TearDown();
  }

  // A panel with the card, online.
  void Device(std::int32_t Id, std::int32_t CustId, std::int16_t Subtype = 100) {
    ASSERT_NE(Add(Node(Id).Sub(Subtype).Cust(CustId).Flags(1)), nullptr);
  }
  // (code, object, card, text) of the events written since the last take.
  static std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const TPendingCall& e : testing::TakeTapeEvents())
      out.push_back(Format("%d:%d:%d:%X:%s", static_cast<int>(e.Args[2]), static_cast<int>(e.Args[0]),
                           static_cast<int>(e.Args[5]), static_cast<unsigned>(e.Args[4]), e.Text.c_str()));
    return out;
  }
  static std::vector<std::string> Alarms() {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    std::vector<std::string> out;
    for (const TAlarmRec& a : all) out.push_back(Format("%d:%d:%d", a.id_Glass, a.CustId, a.AlarmStatus));
    return out;
  }
  static std::vector<TPendingCall> Commands() {
    std::vector<TPendingCall> out;
    for (TPendingCall& c : TakePendingCalls())
      if (c.Name == "KrnBuildAndRunCommand") out.push_back(std::move(c));
    return out;
  }
  static std::int32_t StateEx(std::int32_t CustId) { return kcusts.load()->Get_CustById(CustId)->CustStatusEx; }

  // Cards of the schedule check: state, zone, grace minutes; the state changed an hour ago.
  static void ScheduleCard(std::int32_t Id, std::int32_t State, std::int32_t Tz) {
    Card(Id, [&](TKrnCustRec& C) {
      C.CustStatus = State;
      C.CustTZId = Tz;
      C.TimeGenAlarmNoArm = 10;
      C.TimeGenAlarmNoDisArm = 10;
      C.CustStatusUpdateDT = Dec(14, 9, 0);
    });
    krnCustGenAlarmTZCache.load()->AddCustGenAlarmTZ(Id);
  }

  TCockedEventHandler fCocked;
  std::unique_ptr<TDM_44> main;
  std::unique_ptr<TKrnThrCustStateChecker> checker;

 private:
  std::int32_t fSavedApp = 0;
  bool fSavedLog = false;
};

TEST_F(CustChecker, ScheduleCheckRaisesOnlyWhereTheZoneAsks) {
  // Disarmed on "never" and armed on "always" are what those zones ask for.
  Device(40, 30);
  ScheduleCard(30, 3, testing::kNeverTz);
  Device(41, 31);
  ScheduleCard(31, 2, testing::kAlwaysTz);
  Device(42, 32);
  ScheduleCard(32, 3, testing::kAlwaysTz);
  Device(43, 33);
  ScheduleCard(33, 2, testing::kNeverTz);
  checker->StartLoop();
  checker->DoPass();
  EXPECT_THAT(Events(), ::testing::UnorderedElementsAre("318:42:32:204000:10 мин.", "317:43:33:204000:10 мин."));
  EXPECT_THAT(Alarms(), ::testing::UnorderedElementsAre("6:32:318", "6:33:317"));
  EXPECT_EQ(StateEx(32), 94);
  EXPECT_EQ(StateEx(33), 95);
  EXPECT_EQ(StateEx(30), 0);
  EXPECT_EQ(StateEx(31), 0);
}

TEST_F(CustChecker, ASecondRunWaitsForTheOperatorToCloseTheAlarm) {
  Device(42, 32);
  ScheduleCard(32, 3, testing::kAlwaysTz);
  checker->StartLoop();
  checker->DoPass();
  ASSERT_EQ(Events().size(), 1u);
  KrnAdvanceClock(61000);
  checker->DoPass();  // refills the list
  checker->DoPass();
  EXPECT_TRUE(Events().empty());
  LocalAlarmTable()->DeleteAlarmById(LocalAlarmTable()->GetAlarmIdByCustIdGlassId(32, 6));
  KrnAdvanceClock(11 * 60000);
  checker->DoPass();
  checker->DoPass();
  EXPECT_THAT(Events(), ::testing::ElementsAre("318:42:32:204000:10 мин."));
}

TEST_F(CustChecker, TheNextScheduleRunIsAtTheNextMinute) {
  Device(42, 32);
  ScheduleCard(32, 2, testing::kAlwaysTz);
  KrnSetManualClock(Dec(14, 10, 0, 20));
  checker->StartLoop();
  checker->DoPass();
  Device(44, 34);
  ScheduleCard(34, 3, testing::kAlwaysTz);
  KrnSetManualClock(Dec(14, 10, 0, 59));
  checker->DoPass();
  EXPECT_TRUE(Events().empty());
  KrnSetManualClock(Dec(14, 10, 1, 0, 1));
  checker->DoPass();
  EXPECT_THAT(Events(), ::testing::ElementsAre("318:44:34:204000:10 мин."));
}

TEST_F(CustChecker, AReserveTimeRowStillDueBringsTheJobBackInFiveSeconds) {
  std::vector<std::string> sql;
  checker->StartLoop();
  cache->krnArmedOutRezTime_UpdateRec(999, 998, 1, sql, Dec(14, 10, 0));
  KrnAdvanceClock(31000);
  checker->DoPass();
  EXPECT_NEAR(checker->NextReserveTimeRun(), KrnNow() + 5.0 / 86400, 1e-7);
  // Nothing left: the next run is 30 s on.
  std::vector<std::string> drop;
  cache->krnArmedOutRezTime_DelRecByObjId(999, drop);
  KrnAdvanceClock(6000);
  checker->DoPass();
  EXPECT_NEAR(checker->NextReserveTimeRun(), KrnNow() + 30.0 / 86400, 1e-7);
}

TEST_F(CustChecker, DueAutoEndRecordsAreCarriedOut) {
  checker->StartLoop();
  TKrnReactAlarmAutoEndRec due{};
  due.idAlarm = 700;
  due.idExec = 5;
  due.typeAction = 1012;
  due.dt = Dec(14, 10, 1);
  TKrnReactAlarmAutoEndRec later = due;
  later.idAlarm = 701;
  later.dt = Dec(14, 11, 0);
  cache->krnReactAlarmAutoEnd_AddRec(due);
  cache->krnReactAlarmAutoEnd_AddRec(later);
  KrnAdvanceClock(151000);
  checker->DoPass();
  EXPECT_EQ(cache->ReactAlarmAutoEnd().Count(), 1);
}

// The auto-end job over the reaction caches and a copy of the creation-script database: a
// due completion of an organisation is carried out by the kernel in its own name.
class CheckerAutoEnd : public testing::ReactionDbTest {};

TEST_F(CheckerAutoEnd, TheKernelCompletesADueReactionAsItself) {
  constexpr std::uint32_t kAlarm = 500;
  StoredReaction(kAlarm, testing::kROrg, {1000});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  TKrnReactAlarmAutoEndRec due{};
  due.idAlarm = kAlarm;
  due.idExec = testing::kROrg;
  due.typeAction = 1012;
  due.dt = testing::kRNow;
  ASSERT_TRUE(fObjects->krnReactAlarmAutoEnd_AddRec(due));
  testing::TakeTapeEvents();
  const TDM_44 main(fPath, "SYSDBA", "masterkey", "mdm");
  TKrnThrCustStateChecker checker(nullptr, main);
  checker.StartLoop();
  KrnAdvanceClock(149000);
  checker.DoPass();
  EXPECT_EQ(fObjects->ReactAlarmAutoEnd().Count(), 1) << "the job's first run is 150 s after the start";
  KrnAdvanceClock(2000);
  checker.DoPass();
  EXPECT_EQ(fObjects->ReactAlarmAutoEnd().Count(), 0);
  const std::vector<TPendingCall> events = testing::TakeTapeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[1], testing::kRKernelApp);
  EXPECT_EQ(events[0].Args[2], 1012);
  EXPECT_EQ(events[0].Args[4], 0x200000);
  EXPECT_EQ(events[0].Args[5], testing::kRCard);
}

// The manual-arm poll: a card of a manual-tactics panel, armed and online.
class ManualArmPoll : public CustChecker {
 protected:
  void SetUp() override {
    CustChecker::SetUp();
    parManualTacticCheckOn.store(true);
    parManualTacticCheckTime.store(23.0 / 24);
    Device(40, 30);
    Card(30, [](TKrnCustRec& C) {
      C.CustNum = 1234;
      C.CustZoneNum = -1;
      C.CustStatus = 2;
      C.ObjId = 40;
      C.RangeId = 1;
      C.ZoneId = 1;
    });
  }
};

TEST_F(ManualArmPoll, AKernelStartedAfterTheTimePollsAtOnceAndOnceADay) {
  KrnSetManualClock(Dec(14, 23, 30));
  checker->StartLoop();
  EXPECT_GT(checker->DoPass(), 0);
  const std::vector<TPendingCall> sent = Commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Args[0], 30);
  EXPECT_EQ(sent[0].Args[1], 40);
  EXPECT_EQ(sent[0].Args[2], kManualArmPollCommand);
  EXPECT_THAT(Events(), ::testing::ElementsAre("139:5:-1:200000:Проверка взятых \"ручных\" УО"));
  // The awaited event is gone: the card was checked and the run ends.
  KrnAdvanceClock(5000);
  checker->DoPass();
  EXPECT_THAT(Events(), ::testing::ElementsAre("138:5:-1:200000:Проверка взятых \"ручных\" УО"));
  EXPECT_THAT(CheckerLogText(), HasSubstr("Завершение проверки карточки №1234, состояние \"Охраняется\"."));
  const std::string text = checker->GetCustStateCheckInfo();
  EXPECT_THAT(text, HasSubstr("Автоматическая проверка взятых \"ручных\" УО включена.\r\nСрок планового запуска - " +
                              DateTimeToStr(Dec(15, 23, 0)) + "."));
  EXPECT_THAT(text, HasSubstr("(всего 1, проверено 1, невзятых 0, длительность 5с.)."));
  KrnAdvanceClock(60000);
  checker->DoPass();
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ManualArmPoll, ARunStillGoingAtMidnightIsDroppedAndStartsTheNextEvening) {
  SetPendingAnswer("GetCockedByAECODECustId", 0);
  KrnSetManualClock(Dec(14, 23, 59, 50));
  checker->StartLoop();
  checker->DoPass();
  EXPECT_EQ(Commands().size(), 1u);
  EXPECT_THAT(checker->GetCustStateCheckInfo(), HasSubstr("Сейчас выполняется(Всего карточек - 1, выполнено 100.00%)."));
  KrnSetManualClock(Dec(15, 0, 0, 5));
  checker->DoPass();
  EXPECT_THAT(checker->GetCustStateCheckInfo(),
              HasSubstr("Срок планового запуска - " + DateTimeToStr(Dec(15, 23, 0)) + "."));
  KrnSetManualClock(Dec(15, 23, 0, 1));
  checker->DoPass();
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(ManualArmPoll, APollWhoseAwaitedEventStaysIsAbandonedAfterAMinute) {
  SetPendingAnswer("GetCockedByAECODECustId", 0);
  KrnSetManualClock(Dec(14, 23, 30));
  checker->StartLoop();
  checker->DoPass();
  KrnAdvanceClock(59000);
  checker->DoPass();
  EXPECT_THAT(CheckerLogText(), Not(HasSubstr("таймер \"завис\"")));
  KrnAdvanceClock(2000);
  checker->DoPass();
  EXPECT_THAT(CheckerLogText(), HasSubstr("Проверка карточки №1234(CustId=30) - таймер \"завис\"!"));
}

TEST_F(ManualArmPoll, TestModeRepeatsEveryTwoMinutes) {
  KrnCustCheckerTestMode.store(true);
  checker->StartLoop();
  checker->DoPass();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(checker->GetCustStateCheckInfo(),
            "Автоматическая проверка взятых \"ручных\" УО включена(тестовый режим)\r\nСрок планового запуска - " +
                DateTimeToStr(Dec(14, 10, 2)) + ".");
  KrnAdvanceClock(121000);
  checker->DoPass();
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(ManualArmPoll, AnEmptyListStillMarksTheDay) {
  kcusts.load()->Get_CustById(30)->RangeId = 0;
  KrnSetManualClock(Dec(14, 23, 30));
  checker->StartLoop();
  checker->DoPass();
  EXPECT_THAT(CheckerLogText(), HasSubstr("Ошибка запроса списка карточек для проверки взятых."));
  EXPECT_THAT(checker->GetCustStateCheckInfo(),
              HasSubstr("Срок планового запуска - " + DateTimeToStr(Dec(15, 23, 0)) + "."));
  EXPECT_TRUE(Events().empty());
}

TEST_F(ManualArmPoll, SkippedCardsSayWhy) {
  Device(41, 31);
  Card(31, [](TKrnCustRec& C) {
    C.CustNum = 1235;
    C.CustZoneNum = -1;
    C.CustStatus = 3;
    C.ObjId = 41;
    C.RangeId = 1;
    C.ZoneId = 1;
  });
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(testing::Alarm(900, 14, 40, 30)));
  KrnSetManualClock(Dec(14, 23, 30));
  checker->StartLoop();
  checker->DoPass();
  EXPECT_TRUE(Commands().empty());
  const std::string log = CheckerLogText();
  EXPECT_THAT(log, HasSubstr("Пропускаем проверку карточки №1235(CId=31) - состояние карточки - \"Не охраняется\"."));
  EXPECT_THAT(log, HasSubstr("Пропускаем проверку карточки №1234(CId=30) (\"Охраняется\") - уже в стакане аварий "
                             "оборудования."));
}

// The running thread over a connected database. Its first passes raise, as a pass does when
// the database or a cache fails under it; the later ones are the checker's own.
class TFailingChecker : public TKrnThrCustStateChecker {
 public:
  TFailingChecker(const TDM_44& Main, std::int32_t Failures)
      : TKrnThrCustStateChecker(nullptr, Main), fFailures(Failures) {}
  std::int32_t DoPass() override {
    const std::int32_t n = ++Passes;
    if (n <= fFailures) throw std::runtime_error(Format("проход %d не удался", n));
    return TKrnThrCustStateChecker::DoPass();
  }
  std::atomic<std::int32_t> Passes{0};

 private:
  const std::int32_t fFailures;
};

class CheckerLoop : public CustChecker {
 protected:
  void SetUp() override {
    fDb.SetUp();
    CustChecker::SetUp();
    fLoopMain = std::make_unique<TDM_44>(fDb.Path(), "SYSDBA", "masterkey", "mdm");
    KrnCustCheckerStopped.store(false);
    fErrBefore = testing::MainLogText("err");
    fLogBefore = CheckerLogText();
  }
  void TearDown() override {
    fLoop.reset();
    fLoopMain.reset();
    KrnCustCheckerStopped.store(false);
    CustChecker::TearDown();
    fDb.TearDown();
  }
  void Run(std::int32_t Failures) { fLoop = TThread::Create<TFailingChecker>(*fLoopMain, Failures); }
  std::int32_t LoggedFailures() const {
    return testing::CountOf(testing::MainLogText("err").substr(fErrBefore.size()),
                            "TKrnThrCustStateChecker.Execute");
  }

  // The checker's log since the test began.
  std::string NewCheckerLog() const { return CheckerLogText().substr(fLogBefore.size()); }

  Database fDb;
  std::unique_ptr<TDM_44> fLoopMain;
  TThreadPtr<TFailingChecker> fLoop;
  std::string fErrBefore;
  std::string fLogBefore;
};

TEST_F(CheckerLoop, ThirtyTwoFailedPassesLeaveItRunning) {
  Run(32);
  // Passes after the failures come round again: the loop is still going.
  ASSERT_TRUE(testing::WaitUntil([&] { return fLoop->Passes.load() >= 35; }));
  EXPECT_FALSE(fLoop->Finished());
  EXPECT_FALSE(KrnCustCheckerStopped.load());
  EXPECT_EQ(LoggedFailures(), 32);
  EXPECT_THAT(NewCheckerLog(), Not(HasSubstr("Завершение потока для проверки взятых...")));
  // A stop ends it the ordinary way, with the flag and the line.
  fLoop.reset();
  EXPECT_TRUE(KrnCustCheckerStopped.load());
  EXPECT_THAT(NewCheckerLog(), HasSubstr("Завершение потока для проверки взятых..."));
}

TEST_F(CheckerLoop, TheThirtyThirdFailureEndsTheThread) {
  Run(1000);
  ASSERT_TRUE(testing::WaitUntil([&] { return fLoop->Finished(); }));
  EXPECT_EQ(fLoop->Passes.load(), 33);
  EXPECT_TRUE(KrnCustCheckerStopped.load());
  EXPECT_EQ(LoggedFailures(), 33);
  EXPECT_THAT(testing::MainLogText("err"), HasSubstr("проход 33 не удался"));
  const std::string log = NewCheckerLog();
  EXPECT_THAT(log, HasSubstr("Запуск потока для проверки взятых..."));
  EXPECT_EQ(testing::CountOf(log, "Завершение потока для проверки взятых..."), 1);
}

TEST_F(CustChecker, OffTextsAndNoThread) {
  EXPECT_EQ(checker->GetCustStateCheckInfo(), "Автоматическая проверка взятых \"ручных\" УО выключена.");
  EXPECT_EQ(checker->GetDOCheckInfo(), "Автоматическая установка признака долговременной охраны выключена.");
  EXPECT_EQ(GetAutoActionsStateText(), "Поток проверки взятых ручных УО и усановки призака ДО не запущен!");
}

// A multi-zone panel 50 (card 60) with a door loop 51 (card 61) and a guard loop 52 (card 62).
class LongTermGuard : public CustChecker {
 protected:
  void SetUp() override {
    CustChecker::SetUp();
    parAutoLongTermGuardOn.store(true);
    parAutoLongTermGuardTime.store(3.0 / 24);
    ASSERT_NE(Add(Node(50).Cust(60).Flags(1)), nullptr);
    for (const auto& [id, sub] : {std::pair{51, 14}, std::pair{52, 1}}) {
      ASSERT_NE(AddWith(Node(id).Par(50).Type(162).Sub(static_cast<std::int16_t>(sub)).Cust(id + 10).Flags(1),
                        [](TKrnConfigTreeNodeRec2& R) {
                          R.State = 2;
                          R.state_hw = 2;
                        }),
                nullptr);
    }
    for (const std::int32_t id : {60, 61, 62}) {
      Card(id, [&](TKrnCustRec& C) {
        C.CustNum = id;
        C.CustZoneNum = -1;
        C.CustStatus = 2;
        C.ObjId = id == 60 ? 50 : id - 10;
        C.CustTZId = testing::kAlwaysTz;
        C.CustAlwaysGuarded = 0x0001;
        C.CustStatusUpdateDT = Dec(1, 0, 0);
      });
    }
    KrnSetManualClock(Dec(14, 3, 30));
  }
  static std::int32_t Guarded(std::int32_t Id) { return kcusts.load()->Get_CustById(Id)->CustAlwaysGuarded; }
};

TEST_F(LongTermGuard, ArmedDeviceCardsGetTheBitAndTheOtherBitsStay) {
  checker->StartLoop();
  checker->DoPass();
  EXPECT_EQ(Guarded(60), 0x1001);
  EXPECT_EQ(Guarded(61), 0x1001);
  EXPECT_EQ(Guarded(62), 0x1001);
  std::vector<TQueuedKrnQuery> queued = TakeQueuedKrnQueries();
  std::vector<std::string> guardSql;
  for (const TQueuedKrnQuery& q : queued)
    if (q.Sql.rfind("Update Anothercust", 0) == 0) guardSql.push_back(q.Sql);
  EXPECT_THAT(guardSql, ::testing::ElementsAre(
                            "Update Anothercust Set CUSTALWAYSGUARDED = BIN_OR(CUSTALWAYSGUARDED, 4096), Lastcustupdate "
                            "= Current_timestamp Where (ID_CUST = 60) OR (ID_CUST = 61) OR (ID_CUST = 62)"));
  const std::vector<std::string> events = Events();
  EXPECT_THAT(events, ::testing::Contains("2010:50:60:200000:автомат(72 часа)"));
  EXPECT_THAT(checker->GetDOCheckInfo(), HasSubstr("(всего 1, установлено 1, длительность менее 1 сек.)."));
}

TEST_F(LongTermGuard, ADisarmedLoopCardKeepsTheWholeDeviceUnflagged) {
  kcusts.load()->Get_CustById(62)->CustStatus = 3;
  checker->StartLoop();
  checker->DoPass();
  EXPECT_THAT(CheckerLogText(), HasSubstr("Проверка ДО карточки №61(CId=61) - охраняются не все шлейфы прибора."));
  EXPECT_EQ(Guarded(60), 0x0001);
  EXPECT_EQ(Guarded(61), 0x0001);
  EXPECT_THAT(checker->GetDOCheckInfo(), HasSubstr("(всего 1, установлено 0,"));
}

TEST_F(LongTermGuard, CardsOnOrdinaryZonesAreCountedButLeftAlone) {
  for (const std::int32_t id : {60, 61, 62}) kcusts.load()->Get_CustById(id)->CustTZId = 77;
  checker->StartLoop();
  checker->DoPass();
  EXPECT_EQ(Guarded(61), 0x0001);
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) EXPECT_THAT(q.Sql, Not(HasSubstr("CUSTALWAYSGUARDED")));
  EXPECT_THAT(checker->GetDOCheckInfo(), HasSubstr("(всего 1, установлено 1,"));
}


// The deferred-SQL thread's work on a copy of the creation-script database: the stored
// column keeps its other bits as the cache does.
class LongTermGuardStored : public LongTermGuard {
 protected:
  void SetUp() override {
    fDb.SetUp();
    LongTermGuard::SetUp();
  }
  void TearDown() override {
    LongTermGuard::TearDown();
    fDb.TearDown();
  }
  void Exec(const std::string& Sql) {
    TFbAttachment att = fDb.Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute(Sql, {});
    tra.Commit();
  }
  std::int64_t Stored(std::int32_t Id) {
    TFbAttachment att = fDb.Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open("select CUSTALWAYSGUARDED from ANOTHERCUST where ID_CUST=" + std::to_string(Id));
    return rows.Field(0).AsInt64();
  }
  Database fDb;
};

TEST_F(LongTermGuardStored, TheTableKeepsTheOtherBits) {
  for (const std::int32_t id : {60, 61, 62})
    Exec("insert into ANOTHERCUST (ID_CUST, CUSTALWAYSGUARDED) values (" + std::to_string(id) + ", 1)");
  checker->StartLoop();
  checker->DoPass();
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries())
    if (q.Sql.rfind("Update Anothercust", 0) == 0) Exec(q.Sql);
  for (const std::int32_t id : {60, 61, 62}) {
    EXPECT_EQ(Stored(id), 0x1001) << id;
    EXPECT_EQ(Guarded(id), 0x1001) << id;
  }
}

}  // namespace
}  // namespace qardoa::krn::cust_state_checker_test
