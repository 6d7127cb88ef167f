#include "kernel/hardware/test_message_supervision.h"

#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/mpo_alarms.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/hardware/tests/hw_tester_kit.h"
#include "kernel/trackers/mpo_alarm_table.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A computer (5) with an object device (6) whose children report on their own.
class Supervision : public HWTesterTest {
 protected:
  void SetUp() override {
    HWTesterTest::SetUp();
    InitKrnCustsCache(16);
    fSavedOptions = KrnOptionFlags.load();
    KrnOptionFlags = fSavedOptions & ~0x10u;
    Node(5, 0, 152, 1, 1);
    Node(6, 5, 155, 1, 1);
  }
  void TearDown() override {
    KrnOptionFlags = fSavedOptions;
    DoneKrnCustsCache();
    HWTesterTest::TearDown();
  }
  TKrnObjNode& Node(std::int32_t Id, std::int32_t Par, std::int32_t Type, std::int16_t Sub, std::int32_t La,
                    std::int32_t Card = 0) {
    TKrnConfigTreeNodeRec2 n{};
    n.id = Id;
    n.parID = Par;
    n.objType = Type;
    n.ObjSubtype = Sub;
    n.LA = La;
    n.isActive = 1;
    n.cust_id = Card;
    n.state_hwchanged = NowIs();
    n.statechanged = NowIs();
    n.SetLABEL_("Узел " + std::to_string(Id));
    return *fCache->iAddObject(n, "test");
  }
  void Card(std::int32_t Id, std::int32_t State, std::int32_t Ext = 0) {
    TKrnCustRec c{};
    c.ID_CUST = Id;
    c.CustNum = Id;
    c.CustStatus = State;
    c.CustStatusEx = Ext;
    ASSERT_TRUE(kcusts.load()->AddCust(c, "test"));
  }
  std::string CardStates(std::int32_t Id) {
    std::int32_t st = 0;
    std::int32_t ext = 0;
    TDateTime dt = 0;
    EXPECT_TRUE(kcusts.load()->Get_CustStates(Id, st, ext, dt));
    return std::to_string(st) + "," + std::to_string(ext);
  }
  std::uint32_t fSavedOptions = 0;
};

TEST_F(Supervision, ASilentGsmDeviceGoesIntoAlarmAndIsCheckedAgainAfterItsPeriod) {
  Card(7, 3);
  TKrnObjNode& dev = Node(60, 6, 157, 412, 2, 7);
  dev.ObjInfo.CheckPeriod = 10;
  dev.state_hwchanged = NowIs() - Minutes(11);
  Slots->GsmDeviceTest();
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(Events(calls), ElementsAre("60,11,737,195944109,2113536,7,-1|10 мин."));
  EXPECT_THAT(CallsOf(calls, "xUpdateDeviceState"), Contains("60,7,45,7"));
  EXPECT_EQ(CardStates(7), "7,45");
  EXPECT_NE(xGetAlarmIdByCustID(DM, 7, 3), 0u);
  EXPECT_NEAR(NodeOf(60)->ObjInfo.PrevChecked, NowIs() + Minutes(10), Seconds(0.001));
  // Not due again before PrevChecked.
  Slots->GsmDeviceTest();
  EXPECT_THAT(Events(TakeCallsAndEvents()), IsEmpty());
}

TEST_F(Supervision, AUnitWhoseOwnChannelReportedIsNotSilent) {
  for (const bool childReported : {true, false}) {
    fCache = std::make_unique<TkrnObjCh>(false, 1000);
    kc.store(fCache.get());
    fCache->SetUpdateInProgress(false);
    Node(5, 0, 152, 1, 1);
    Node(6, 5, 155, 1, 1);
    DoneKrnCustsCache();
    InitKrnCustsCache(16);
    Card(7, 3);
    TKrnObjNode& dev = Node(61, 6, 157, 417, 2, 7);
    dev.ObjInfo.CheckPeriod = 10;
    dev.state_hwchanged = NowIs() - Minutes(11);
    Node(62, 61, 157, 1, 0).state_hwchanged = NowIs() - Minutes(childReported ? 5 : 12);
    Slots->GsmDeviceTest();
    EXPECT_EQ(Events(TakeCallsAndEvents()).size(), childReported ? 0u : 1u) << childReported;
  }
}

TEST_F(Supervision, AContactIdObjectOfAnArmedOrDisarmedCardGetsItsTimeoutAlarm) {
  const struct {
    std::int32_t CardState;
    const char* Event;
    const char* Card;
  } cases[] = {{2, "70,11,316,195944109,2113536,8,-1|1 ч.", "7,89"},
               {3, "70,11,315,195944109,2113536,8,-1|1 ч.", "7,90"}};
  for (const auto& c : cases) {
    DoneKrnCustsCache();
    InitKrnCustsCache(16);
    Card(8, c.CardState);
    if (NodeOf(70) == nullptr) Node(70, 6, 157, 411, 3, 8).ObjInfo.CheckPeriod = 1;
    NodeOf(70)->state_hwchanged = NowIs() - Minutes(61);
    Slots->ContactIdObjectTest();
    const auto calls = TakeCallsAndEvents();
    EXPECT_THAT(Events(calls), ElementsAre(c.Event));
    EXPECT_EQ(CardStates(8), c.Card);
    EXPECT_NEAR(Slots->fDTStartTestingCIdOPs, NowIs() + Minutes(5), Seconds(0.001));
  }
}

TEST_F(Supervision, AMobileTerminalIsReportedUnlessItsDataLinkIsUpOrItsCardAlreadyHasTheAlarm) {
  KrnOptionFlags = KrnOptionFlags.load() | 0x10u;  // silence alarms in the operative pot
  Card(9, 3);
  TKrnObjNode& t = Node(90, 6, 157, 413, 5, 9);
  t.ObjInfo.CheckPeriod = 1;
  t.state_hwchanged = NowIs() - Minutes(61);
  // A data connection in mode 2 speaks for itself.
  t.Socket.dt = NowIs();
  t.ObjInfo.LayoutA.GPRS_ConMode = 2;
  Slots->MobileTerminalTest();
  EXPECT_THAT(Events(TakeCallsAndEvents()), IsEmpty());
  NodeOf(90)->Socket.dt = 0;
  Slots->MobileTerminalTest();
  EXPECT_THAT(Events(TakeCallsAndEvents()), ElementsAre("90,11,737,195944109,2113536,9,-1|1 час."));
  EXPECT_EQ(CardStates(9), "7,45");
  EXPECT_NE(xGetAlarmIdByCustID(DM, 9, 2), 0u);
  EXPECT_NEAR(Slots->fDTStartTestingMobTC, NowIs() + Minutes(30), Seconds(0.001));
  // The card in alarm with its silence alarm standing: nothing more.
  NodeOf(90)->state_hwchanged = NowIs() - Minutes(61);
  Slots->MobileTerminalTest();
  EXPECT_THAT(Events(TakeCallsAndEvents()), IsEmpty());
}

// A Yxol unit (80) below a base (81) that polls every 2 hours.
TEST_F(Supervision, AYxolUnitIsPolledAfterTwoQuietHoursButNotOnceItsStateIsSixHoursOld) {
  TKrnGPSMessageHandler gps;
  KrnGPSMsgHandler.store(&gps);
  Node(81, 5, 168, 1, 4).ObjInfo.GPSBASESettings.LoopForRequest = 2;
  TKrnObjNode& unit = Node(80, 81, 169, 2, 1);
  unit.ObjInfo.SetGPSPhone("+79001234567");
  unit.ObjInfo.GPSDATA.IdxLast = 4;
  const struct {
    double StateAgeHours;
    bool Polled;
  } cases[] = {{3, true}, {6.1, false}};
  for (const auto& c : cases) {
    NodeOf(80)->state_hw = 1;
    NodeOf(80)->state_hwchanged = NowIs() - Minutes(121);
    NodeOf(80)->statechanged = NowIs() - Minutes(c.StateAgeHours * 60);
    Slots->YxolSupervision();
    const auto calls = TakeCallsAndEvents();
    if (c.Polled) {
      EXPECT_THAT(CallsOf(calls, "TKrnGPSMessageHandler.AddMsg"),
                  ElementsAre("300,0,-1|Kernel By Test|" + YxolAutoPollRequest(80, 4, "+79001234567")));
      EXPECT_EQ(+NodeOf(80)->state_hw, 4);
    } else {
      EXPECT_THAT(CallsOf(calls, "TKrnGPSMessageHandler.AddMsg"), IsEmpty());
    }
  }
  EXPECT_EQ(YxolAutoPollRequest(80, 4, "+79001234567"),
            "<teccode>800</teccode><id>80</id><com>4</com><command>2</command><phone>+79001234567</phone>"
            "<AddInfo>Автоматический опрос</AddInfo>");
  KrnGPSMsgHandler.store(nullptr);
}

TEST_F(Supervision, AnOverdueYxolAnswerIsReportedAndTheUnitLosesItsLink) {
  const bool saved = parArmedYxol03_NoResponseAlarm.load();
  parArmedYxol03_NoResponseAlarm = true;
  InitLocalMpoAlarmTable();
  TakeMpoAlarmsHandlerList();
  TKrnObjNode& unit = Node(80, 5, 169, 2, 1);
  unit.State = 2;
  unit.state_hw = 4;
  unit.state_hwchanged = NowIs() - Minutes(4);
  Slots->YxolSupervision();
  const auto calls = TakeCallsAndEvents();
  EXPECT_EQ(+NodeOf(80)->state_hw, 105);
  EXPECT_THAT(Events(calls), ElementsAre("80,11,301,195944109,278528,-1,-1|Авария связи"));
  // The unit's alarm stands in pot 2, once.
  EXPECT_NE(xMPO_GetAlarmIdByIdObj(DM, 80, 2), 0u);
  EXPECT_THAT(TakeMpoAlarmsHandlerList(), ::testing::SizeIs(1));
  EXPECT_EQ(QueuedEventTexts(80).size(), 1u);
  TakeQueuedKrnQueries();
  FreeLocalMpoAlarmTable();
  parArmedYxol03_NoResponseAlarm = saved;
}

}  // namespace
}  // namespace qardoa::krn::hwtest
