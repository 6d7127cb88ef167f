// The tester on a copy of the schema database: the test-mode expiry's statements and the
// thread's pass loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/core/main_data_module.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/hw_tester.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_sends.h"
#include "kernel/vehicles/map_objects.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;

class HWTesterOnDatabase : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCache(64);
    kc.load()->SetUpdateInProgress(false);
    KrnAppObjId = 11;
    KrnCompName.Set("Пульт");
    KrnNotReady.store(false);
    KrnSetManualClock(EncodeDateTime(2026, 12, 17, 10, 0, 0, 0));
    UseLocalEventIds();
    TakeCallsAndEvents();
    ClearPendingAnswers();
    TakeSentClientXml();
  }
  void TearDown() override {
    DropLocalEventIds();
    KrnNotReady.store(true);
    KrnUseSystemClock();
    DoneKrnCache();
    DataModuleTest::TearDown();
  }
  // An object in the cache and in the OBJECTS table.
  void Object(std::int32_t Id, std::int16_t IsActive, std::int32_t Card) {
    TKrnConfigTreeNodeRec2 n{};
    n.id = Id;
    n.parID = 0;
    n.objType = 155;
    n.ObjSubtype = 1;
    n.LA = Id;
    n.isActive = IsActive;
    n.cust_id = Card;
    ASSERT_TRUE(kc.load()->AddObject(n, "test"));
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute("insert into OBJECTS (ID, PARID, NCNTYPE, ISACTIVE, CUST_ID) values (?, 0, 155, ?, ?)",
                {Id, static_cast<std::int32_t>(IsActive), Card});
    tra.Execute("insert into INFO_MODES_WORK (ID, ID_OBJ, CODE) values (?, ?, 32)", {Id, Id});
    tra.Commit();
  }
};

TEST_F(HWTesterOnDatabase, AnExpiredTestModeEndsWithItsStatementsEventAndNotices) {
  auto dm = Module();
  THWTesterSlots slots(dm.get(), "TThrHWTester", [] { return false; }, [](std::int32_t) {}, {});
  const TDateTime now = KrnNow();
  Object(40, 0x21, 7);   // test mode over
  Object(41, 0x21, 8);   // test mode still running
  Object(42, 0x01, 9);   // no longer in test mode
  kc.load()->InfoTimerAction_UpdateRec(40, 32, now - 1.0 / 1440);
  kc.load()->InfoTimerAction_UpdateRec(41, 32, now + 1.0 / 24);
  kc.load()->InfoTimerAction_UpdateRec(42, 32, now - 1.0 / 1440);
  // A record whose object left the configuration.
  kc.load()->InfoTimerAction_UpdateRec(43, 32, now - 1.0 / 1440);
  slots.TestModeExpiry();

  EXPECT_EQ(+kc.load()->Get_ObjectById(40, "t")->isActive, 0x01);
  EXPECT_EQ(Count("select ISACTIVE from OBJECTS where ID = 40"), 0x01);
  EXPECT_EQ(Count("select ISACTIVE from OBJECTS where ID = 41"), 0x21);
  EXPECT_EQ(Count("select count(*) from INFO_MODES_WORK"), 1);
  EXPECT_EQ(Count("select ID_OBJ from INFO_MODES_WORK"), 41);
  TDateTime end = 0;
  EXPECT_TRUE(kc.load()->InfoTimerAction_GetRec(41, 32, end));
  EXPECT_FALSE(kc.load()->InfoTimerAction_GetRec(43, 32, end));

  const auto calls = TakeCallsAndEvents();
  std::vector<std::string> events;
  for (const TPendingCall& c : calls)
    if (c.Name == "xLogEvent") events.push_back(std::to_string(c.Args[0]) + "," + std::to_string(c.Args[2]) + "," +
                                                std::to_string(c.Args[5]) + "|" + c.Text);
  EXPECT_THAT(events, ElementsAre("40,214,7|Закончился период действия"));
  std::vector<std::string> actions;
  for (const TPendingCall& c : calls)
    if (c.Name == "xAddInUserActionLog") actions.push_back(c.Text);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].rfind("Пульт|Режим работы|", 0), 0u);
  EXPECT_EQ(actions[0].find('"'), std::string::npos);
  EXPECT_NE(actions[0].find("|Закончился период действия"), std::string::npos);
  std::vector<std::string> notices;
  for (const TSentClientXml& x : TakeSentClientXml())
    if (x.Xml.find("SetStatusModeTest") != std::string::npos) notices.push_back(std::to_string(x.AcCode) + ":" + x.Xml);
  EXPECT_THAT(notices, ElementsAre("20:<SetStatusModeTest><Status>0</Status><Id>40</Id></SetStatusModeTest>",
                                   "8:<SetStatusModeTest><Status>0</Status><Id>40</Id></SetStatusModeTest>"));
  EXPECT_NEAR(slots.fDTstartCheckOffModeTestTimer, now + 1.0 / 1440, 1e-8);
}

// The thread on its own connection: held while the kernel starts, then passing.
class HWTesterThread : public HWTesterOnDatabase {
 protected:
  void SetUp() override {
    HWTesterOnDatabase::SetUp();
    KrnUseSystemClock();
    KrnMainDM = std::make_unique<TDM_44>(fPath, "SYSDBA", "masterkey", "mdm");
    KrnThreadsDBAllowed.store(true);
    KrnRunning.store(true);
    fSavedWayPoint = parWayPointCheckPeriod.load();
    parWayPointCheckPeriod = 3;
    InitKrnMapObjs();
    TakePendingCalls();
  }
  void TearDown() override {
    fTester.reset();
    FreeKrnMapObjs();
    parWayPointCheckPeriod = fSavedWayPoint;
    KrnRunning.store(false);
    KrnMainDM.reset();
    HWTesterOnDatabase::TearDown();
  }
  static std::size_t RouteChecks() {
    std::size_t n = 0;
    for (const TPendingCall& c : TakePendingCalls()) n += c.Name == "TKrnMapObjs.CheckLocalListAlarm";
    return n;
  }
  TThreadPtr<TThrHWTester> fTester;
  std::int32_t fSavedWayPoint = 0;
};

TEST_F(HWTesterThread, NothingRunsWhileTheKernelStartsAndThePassesFollowOnceItHasStarted) {
  KrnNotReady.store(true);
  fTester = InitThrHWTester(nullptr, {});
  ASSERT_TRUE(fTester);
  // Held: its route check (due at once) waits; the thread stays alive meanwhile.
  ASSERT_TRUE(WaitFor([&] { return fTester->ExecPosition() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(RouteChecks(), 0u);
  EXPECT_TRUE(fTester->CheckIsAlive());
  KrnNotReady.store(false);
  ASSERT_TRUE(WaitFor([] { return RouteChecks() > 0; }));
  fTester->Terminate();
  fTester->WaitFor();
}

// A pass that fails is followed by another at once only once; failures in a row then wait
// the normal second each.
TEST_F(HWTesterThread, AFailingPassRestartsAtOnceOnlyOnce) {
  KrnSetManualClock(EncodeDateTime(2026, 12, 17, 10, 0, 0, 0));
  const TDateTime start = KrnNow();
  const auto logged = [] { return CountOf(MainLogText("err"), "TThrHWTester.Execute(ExecPosition="); };
  const int before = logged();
  TkrnObjCh* cache = kc.exchange(nullptr);  // every pass fails in its first walk
  fTester = InitThrHWTester(nullptr, {});
  ASSERT_TRUE(fTester);
  ASSERT_TRUE(WaitFor([&] { return logged() - before >= 3; }));
  fTester->Terminate();
  fTester->WaitFor();
  kc.store(cache);
  const int failures = logged() - before;
  EXPECT_EQ(MilliSecondsBetween(start, KrnNow()), static_cast<std::int64_t>(failures - 1) * 1000);
}

}  // namespace
}  // namespace qardoa::krn::testing
