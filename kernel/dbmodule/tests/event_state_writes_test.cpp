#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::MakeRec;
using testing::Node;
using testing::NodeSpec;

constexpr std::int32_t kPanel = 30;      // 157/210, a panel of the 200 group
constexpr std::int32_t kPanelLoop = 31;  // its loop
constexpr std::int32_t kPlain = 40;      // 157/5
constexpr std::int32_t kPlainLoop = 41;  // loop subtype 1, zone 3
constexpr std::int32_t kPlainLoop2 = 42;  // loop subtype 5, zone 4
constexpr std::int32_t kTempLoop = 43;   // loop subtype 16
constexpr std::int32_t kCard = 12;

std::vector<std::string> Texts(const std::vector<TQueuedKrnQuery>& Queries) {
  std::vector<std::string> texts;
  for (const TQueuedKrnQuery& q : Queries) texts.push_back(q.Sql);
  return texts;
}

std::vector<TPendingCall> NotedAs(const std::string& Name) {
  std::vector<TPendingCall> found;
  for (TPendingCall& call : TakePendingCalls())
    if (call.Name == Name) found.push_back(std::move(call));
  return found;
}

class EventStateWrites : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module("thr1");
    fCache = std::make_unique<TkrnObjCh>(64, TObjCacheParts{});
    kc.store(fCache.get());
    Add(Node(1).Type(152).Label("Сервер"));
    Add(Node(kPanel).Par(1).Type(157).Sub(210).Flags(1));
    Add(Node(kPanelLoop).Par(kPanel).Type(162).Sub(1).La(1).Flags(1));
    Add(Node(kPlain).Par(1).Type(157).Sub(5).Flags(1));
    Add(Node(kPlainLoop).Par(kPlain).Type(162).Sub(1).La(1).Flags(1));
    Add(Node(kPlainLoop2).Par(kPlain).Type(162).Sub(5).La(2).Flags(1));
    Add(Node(kTempLoop).Par(kPlain).Type(162).Sub(16).La(3).Flags(1));
    SetZone(kPlainLoop, 3);
    SetZone(kPlainLoop2, 4);
    InitKrnCustsCache(16, 1);
    TKrnCustRec card{};
    card.ID_CUST = kCard;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    ASSERT_TRUE(InitLocalEventsTable());
    KrnAppObjId.store(777);
    NewCardEventsCount.store(0);
    TakeQueuedKrnQueries();
    TakePendingCalls();
    ClearPendingAnswers();
  }
  void TearDown() override {
    KrnDBDefragmenting.store(false);
    EventIdPoolActive.store(false);
    EventIdPoolReserving.store(false);
    SetLocalEventIdBlock(0, 0);
    FreeLocalEventsTable();
    DoneKrnCustsCache();
    kc.store(nullptr);
    TakeQueuedKrnQueries();
    TakePendingCalls();
    DataModuleTest::TearDown();
  }

  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  void Add(const NodeSpec& Spec) { ASSERT_NE(fCache->iAddObject(*MakeRec(Spec), "test"), nullptr); }
  void SetZone(std::int32_t Id, std::int32_t Zone) { Obj(Id)->ZONE_ID = Zone; }
  PKrnConfigTreeNodeRec2 Obj(std::int32_t Id) { return fCache->Get_ObjectById(Id, "test"); }
  void SetStates(std::int32_t Id, std::int32_t State, std::int32_t Ex, std::int16_t Hw) {
    Obj(Id)->State = State;
    Obj(Id)->state_ex = Ex;
    Obj(Id)->state_hw = Hw;
  }

  std::int64_t Generator() { return Count("select gen_id(EVENTS_GEN, 0) from rdb$database"); }
  void SetGenerator(std::int64_t Value) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.ExecuteImmediate("SET GENERATOR EVENTS_GEN TO " + std::to_string(Value));
    tra.Commit();
  }
  // Runs the queued statements, in order, on the test's database.
  void RunQueued(const std::vector<TQueuedKrnQuery>& Queries) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    for (const TQueuedKrnQuery& q : Queries) tra.Execute(q.Sql, q.Values);
    tra.Commit();
  }

  std::unique_ptr<TDM_44> fDm;
  std::unique_ptr<TkrnObjCh> fCache;
};

TEST_F(EventStateWrites, CardEventQueuesRowAndLastEventAndGoesOnTheTape) {
  const std::uint32_t id =
      fDm->xLogEvent(kPlainLoop, 5, 130, 999, 0x100, kCard, 8, "Зона 'склад' открыта");
  ASSERT_GT(id, 0u);
  const auto queued = TakeQueuedKrnQueries();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_THAT(queued[0].Sql, HasSubstr(",256,130,41,5,195944109,?,12,8 )"));
  EXPECT_EQ(queued[1].Sql, "update AnotherCust set LASTEVENTID=" + std::to_string(id) + " where ID_CUST=12");
  const auto onTape = LocalEventsTable()->GetEventById(id);
  ASSERT_TRUE(onTape);
  EXPECT_EQ(onTape->msg_id, InternalEventMsgId);
  EXPECT_EQ(GetEventRecAddInfo(*onTape), "Зона 'склад' открыта");
  TKrnCustRec card{};
  ASSERT_TRUE(kcusts.load()->Get_KrnCustRecById(kCard, &card));
  EXPECT_EQ(card.LastEventId, id);
  EXPECT_EQ(NewCardEventsCount.load(), 1);
  EXPECT_EQ(NotedAs("BrenqApiQueueEvent").size(), 1u);

  // The queued texts run as they are: the text with its apostrophe, the milliseconds kept.
  Exec("insert into ANOTHERCUST (ID_CUST) values (12)");
  RunQueued(queued);
  EXPECT_EQ(Count("select count(*) from events where ID=" + std::to_string(id) +
                  " and ADD_INFO='Зона ''склад'' открыта' and MSG_ID=195944109"),
            1);
  EXPECT_EQ(Count("select LASTEVENTID from ANOTHERCUST where ID_CUST=12"), id);
  EXPECT_EQ(Count("select extract(millisecond from DATE_TIME) from events where ID=" + std::to_string(id)),
            static_cast<std::int64_t>(std::stoi(DateTimeToLogStr(onTape->date_time).substr(20))));
}

TEST_F(EventStateWrites, EventOfNoCardQueuesOnlyTheRow) {
  ASSERT_GT(fDm->xLogEvent(kPlainLoop, 5, 130, 0, 0, 0, -1, ""), 0u);
  EXPECT_EQ(TakeQueuedKrnQueries().size(), 1u);
  TKrnCustRec card{};
  ASSERT_TRUE(kcusts.load()->Get_KrnCustRecById(kCard, &card));
  EXPECT_EQ(card.LastEventId, 0u);
  EXPECT_EQ(NewCardEventsCount.load(), 0);
  EXPECT_TRUE(NotedAs("BrenqApiQueueEvent").empty());
}

TEST_F(EventStateWrites, LoopUnderGroup200PanelGetsItsBitOnlyForACard) {
  const std::uint32_t withCard = fDm->xLogEvent(kPanelLoop, 0, 130, 0, 0x100, kCard, -1, "");
  const std::uint32_t noCard = fDm->xLogEvent(kPanelLoop, 0, 130, 0, 0x100, 0, -1, "");
  const std::uint32_t other = fDm->xLogEvent(kPlainLoop, 0, 130, 0, 0x100, kCard, -1, "");
  EXPECT_EQ(LocalEventsTable()->GetEventById(withCard)->ev_class, 0x140);
  EXPECT_EQ(LocalEventsTable()->GetEventById(noCard)->ev_class, 0x100);
  EXPECT_EQ(LocalEventsTable()->GetEventById(other)->ev_class, 0x100);
}

TEST_F(EventStateWrites, WebServiceUserAndTexts) {
  struct Case {
    std::int32_t user;
    std::string text;
    std::int32_t storedUser;
    std::string storedText;
  };
  const std::string longText = std::string(60, 'a') + " " + std::string(39, 'b');
  const Case cases[] = {
      {INT_MAX, "", 777, "Кардо-Wardex"},
      {INT_MAX, "своё", 777, "своё"},
      {9, longText, 9, std::string(60, 'a') + "bbbb"},
      {9, std::string("a\0b\x01" "c", 5), 9, "abc"},
  };
  for (const Case& c : cases) {
    const std::uint32_t id = fDm->xLogEvent(1, c.user, 130, 0, 0, 0, -1, c.text);
    const auto er = LocalEventsTable()->GetEventById(id);
    ASSERT_TRUE(er);
    EXPECT_EQ(er->user_id, c.storedUser);
    EXPECT_EQ(GetEventRecAddInfo(*er), c.storedText);
    const auto queued = TakeQueuedKrnQueries();
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_EQ(queued[0].Values.size(), 1u);
  }
}

TEST_F(EventStateWrites, GivenIdAboveTwoToTheThirtyOneReadsBackMasked) {
  const std::uint32_t id = 3000000000u;
  EXPECT_EQ(fDm->xLogEvent(1, 0, 130, 0, 0, 0, -1, "x", 0, "T", id), id);
  const auto queued = TakeQueuedKrnQueries();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_THAT(queued[0].Sql, HasSubstr("values(-1294967296,"));
  RunQueued(queued);
  EXPECT_EQ(Count("select bin_and(ID, 0x00000000FFFFFFFF) from events"), 3000000000LL);
  std::uint32_t last = id;
  FreeLocalEventsTable();
  ASSERT_TRUE(InitLocalEventsTable());
  const auto er = fDm->xGetLastEventRecByCustId(5, last, "T");
  ASSERT_TRUE(er);
  EXPECT_EQ(er->id, id);
}

TEST_F(EventStateWrites, NoIdMeansNoEventAndALogLine) {
  auto offline = std::make_unique<TDM_44>(fPath, "SYSDBA", "masterkey", "off");
  offline->thrname = "off";
  EXPECT_EQ(offline->xLogEvent(kPlainLoop, 0, 130, 0, 0, kCard, -1, ""), 0u);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  EXPECT_THAT(testing::ErrorLog(), HasSubstr("Трэд(off) Функция(TDM_44.xLogEvent: "));
  EXPECT_THAT(testing::ErrorLog(), HasSubstr("code=130, объект=41, карточка=12"));
}

TEST_F(EventStateWrites, ReservedBlockAndItsRelease) {
  SetGenerator(5000);
  ASSERT_TRUE(fDm->xUpdateEventsGen2(true));
  std::uint32_t next = 0, top = 0;
  ChangeLocalEventIdBlock([&](std::uint32_t& N, std::uint32_t& T) { next = N, top = T; });
  EXPECT_EQ(next, 5032u);
  EXPECT_EQ(top, 21384u);
  KrnDBDefragmenting.store(true);
  for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(fDm->xGetNextEventId(), 5032u + i);
  KrnDBDefragmenting.store(false);
  ASSERT_TRUE(fDm->xUpdateEventsGen2(false));
  EXPECT_EQ(Generator(), 5074);
  EXPECT_FALSE(EventIdPoolActive.load());

  // Another writer moved the generator while the block was in force.
  ASSERT_TRUE(fDm->xUpdateEventsGen2(true));
  SetGenerator(21400);
  ASSERT_TRUE(fDm->xUpdateEventsGen2(false));
  EXPECT_EQ(Generator(), 21432);
  EXPECT_THAT(MainLogText("app"), HasSubstr("Значение генератора ленты событий: новое=21432,  текущее=21400"));
}

TEST_F(EventStateWrites, BlockOverrunCountsOnAndTheReleaseGoesPastIt) {
  SetLocalEventIdBlock(100, 102);
  EventIdPoolActive.store(true);
  KrnDBDefragmenting.store(true);
  EXPECT_EQ(fDm->xGetNextEventId(), 100u);
  EXPECT_EQ(fDm->xGetNextEventId(), 101u);
  EXPECT_EQ(fDm->xGetNextEventId(), 118u);
  KrnDBDefragmenting.store(false);
  SetGenerator(102);
  ASSERT_TRUE(fDm->xUpdateEventsGen2(false));
  EXPECT_EQ(Generator(), 119 + 32);
}

TEST_F(EventStateWrites, VerifyMovesOnlyALaggingNonZeroGenerator) {
  Exec("insert into events (ID, DATE_TIME, CODE) values (900, current_timestamp, 1)");
  SetGenerator(0);
  EXPECT_FALSE(fDm->xVerifyEventsGen(0));
  EXPECT_EQ(Generator(), 0);
  SetGenerator(10);
  EXPECT_TRUE(fDm->xVerifyEventsGen(0));
  EXPECT_EQ(Generator(), 932);
  EXPECT_FALSE(fDm->xVerifyEventsGen(0));
  EXPECT_THAT(MainLogText("app"), HasSubstr("Выполнена коррекция значения генератора ленты: текущее=932, предыдущее=10"));
}

TEST_F(EventStateWrites, IdRequestsWaitWhileABlockIsReserved) {
  EventIdPoolReserving.store(true);
  std::atomic<std::uint32_t> got{0};
  std::thread taker([&] { got.store(fDm->xGetNextEventId()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(got.load(), 0u);
  EventIdPoolReserving.store(false);
  taker.join();
  EXPECT_GT(got.load(), 0u);
}

TEST_F(EventStateWrites, HardwareStateAloneListsOnlyItsColumns) {
  testing::StateUpdateProbe stateUpdates;
  SetStates(kPlain, 2, 0, 0);
  ASSERT_TRUE(fDm->xUpdateDeviceState(kPlain, -1, -1, 5));
  const auto queued = Texts(TakeQueuedKrnQueries());
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_THAT(queued[0], ::testing::MatchesRegex(
                             "update objects_states set STATE_HW=5,STATE_HWCHANGED='[0-9.: ]+' where id=40"));
  EXPECT_EQ(Obj(kPlain)->State, 2);
  EXPECT_EQ(Obj(kPlain)->state_hw, 5);
  EXPECT_EQ(stateUpdates.Take().size(), 1u);
  RunQueued(TakeQueuedKrnQueries());
}

TEST_F(EventStateWrites, NegativeStatesAloneWriteOnlyATemperatureLoop) {
  EXPECT_FALSE(fDm->xUpdateDeviceState(kPlainLoop, -1, -1, -2));
  EXPECT_FALSE(fDm->xUpdateDeviceState(kTempLoop, -1, -1, -1));
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  EXPECT_TRUE(fDm->xUpdateDeviceState(kTempLoop, -1, -1, -2));
  EXPECT_EQ(TakeQueuedKrnQueries().size(), 1u);
  EXPECT_EQ(Obj(kTempLoop)->state_hw, -2);
  EXPECT_FALSE(fDm->xUpdateDeviceState(0, 2, 0, 2));
  EXPECT_FALSE(fDm->xUpdateDeviceState(999, 2, 0, 2));
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
}

TEST_F(EventStateWrites, FullWriteWithPmCodeAndArmFollowUp) {
  SetStates(kPlainLoop, 3, 0, 3);
  ASSERT_TRUE(fDm->xUpdateDeviceStateWithPmCode(kPlainLoop, 2, 0, 2, 17));
  const auto queued = TakeQueuedKrnQueries();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_THAT(queued[0].Sql, ::testing::MatchesRegex(
                                 "update objects_states set STATE=2,STATECHANGED='[^']+',STATE_EX=0,"
                                 "STATE_HW=2,STATE_HWCHANGED='[^']+',LASTPMCODE=17 where id=41"));
  const auto followUps = NotedAs("xSetFlagArmedInOutRezTimeEx");
  ASSERT_EQ(followUps.size(), 1u);
  EXPECT_EQ(followUps[0].Args, (std::vector<std::int64_t>{kPlainLoop, -1, 6, 1, 0}));
  Exec("insert into OBJECTS_STATES (ID) values (41)");
  RunQueued(queued);
  EXPECT_EQ(Count("select LASTPMCODE from OBJECTS_STATES where ID=41"), 17);
  EXPECT_EQ(Count("select count(*) from OBJECTS_STATES where ID=41 and STATE=2 and STATECHANGED is not null"), 1);
}

TEST_F(EventStateWrites, KeepAlarmKeepsStateSevenUnlessReset) {
  testing::StateUpdateProbe stateUpdates;
  SetStates(kPlain, 7, 0, 0);
  xUpdateDeviceStateKeepAlarm(*fDm, kPlain, 3, 4, -1, false);
  EXPECT_EQ(Obj(kPlain)->State, 7);
  EXPECT_EQ(Obj(kPlain)->state_ex, 4);
  auto queued = Texts(TakeQueuedKrnQueries());
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_THAT(queued[0], ::testing::MatchesRegex("update objects_states set STATE_EX=4,STATECHANGED='[^']+' where id=40"));
  auto calls = TakePendingCalls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const TPendingCall& c) { return c.Name == "xSetFlagArmedInOutRezTimeEx"; }), 0);
  EXPECT_EQ(stateUpdates.Take().size(), 1u);

  xUpdateDeviceStateKeepAlarm(*fDm, kPlain, 2, -1, -1, false);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  EXPECT_EQ(stateUpdates.Take().size(), 1u);

  SetStates(kPlain, 7, 3, 0);
  xUpdateDeviceStateKeepAlarm(*fDm, kPlain, 3, 0, -1, false);
  EXPECT_EQ(Obj(kPlain)->State, 7);
  const auto followUps = NotedAs("xSetFlagArmedInOutRezTimeEx");
  ASSERT_EQ(followUps.size(), 1u);
  EXPECT_EQ(followUps[0].Args[2], 8);

  xUpdateDeviceStateKeepAlarm(*fDm, kPlain, 3, 0, -1, true);
  EXPECT_EQ(Obj(kPlain)->State, 3);
}

TEST_F(EventStateWrites, KeepAlarmBackDatesExtendedState56AndSparesSensorHardwareState) {
  const TDateTime before = KrnNow();
  xUpdateDeviceStateKeepAlarm(*fDm, kPlain, 2, 56, 1, false);
  const TDateTime stamped = Obj(kPlain)->statechanged;
  EXPECT_LT(stamped, before - 1.5 / 86400);
  EXPECT_GT(stamped, before - 3.0 / 86400);
  EXPECT_EQ(Obj(kPlain)->state_hwchanged, stamped);
  EXPECT_THAT(Texts(TakeQueuedKrnQueries())[0], HasSubstr(DateTimeToLogStr(stamped)));

  Obj(kTempLoop)->state_hw = 21;
  xUpdateDeviceStateKeepAlarm(*fDm, kTempLoop, -1, -1, 5, false);
  EXPECT_EQ(Obj(kTempLoop)->state_hw, 21);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  fDm->xUpdateDeviceState(kTempLoop, -1, -1, 5);
  EXPECT_EQ(Obj(kTempLoop)->state_hw, 5);
}

TEST_F(EventStateWrites, ChainWritesUpToAnAncestorOnly) {
  fDm->xUpdateDeviceChainStates(kPlainLoop, kPanel, 2, -1, -1, false);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  Obj(kPlain)->isActive = 0;
  fDm->xUpdateDeviceChainStates(kPlainLoop, 1, 2, -1, -1, true);
  EXPECT_EQ(Obj(kPlainLoop)->State, 2);
  EXPECT_EQ(Obj(kPlain)->State, 0);
  EXPECT_EQ(Obj(1)->State, 0);  // the root is not active either
  EXPECT_EQ(TakeQueuedKrnQueries().size(), 1u);
}

TEST_F(EventStateWrites, ChainThroughACycleWritesNothing) {
  Add(Node(50).Par(51).Type(157).Flags(1));
  Add(Node(51).Par(50).Type(157).Flags(1));
  fDm->xUpdateDeviceChainStates(50, 1, 2, -1, -1, false);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  EXPECT_THAT(testing::ErrorLog(), HasSubstr("цикл в дереве объектов: 50 -> 1"));
}

TEST_F(EventStateWrites, ZoneWritesOnlyMatchingLoops) {
  fDm->xUpdateAllZoneDeviceStates(3, kPlain, 2, 0, -1);
  EXPECT_EQ(Obj(kPlainLoop)->State, 2);
  EXPECT_EQ(Obj(kPlainLoop2)->State, 0);
  EXPECT_EQ(Obj(kPlain)->State, 0);  // loops in several zones
  EXPECT_EQ(TakeQueuedKrnQueries().size(), 1u);
  SetZone(kPlainLoop2, 3);
  SetZone(kTempLoop, 3);
  fDm->xUpdateAllZoneDeviceStates(3, kPlain, 3, -1, -1);
  EXPECT_EQ(Obj(kPlain)->State, 3);
  EXPECT_EQ(TakeQueuedKrnQueries().size(), 4u);
}

TEST_F(EventStateWrites, ShleifMaskSelectsOnlyListedSubtypes) {
  fDm->xUpdateAllShleifs(kPlain, 1u << 4, 2, -1, -1);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  fDm->xUpdateAllShleifs(kPlain, 0xFFFFFFFF, 2, -1, -1);
  EXPECT_EQ(Obj(kPlainLoop)->State, 2);
  EXPECT_EQ(Obj(kTempLoop)->State, 0);
  EXPECT_EQ(TakeQueuedKrnQueries().size(), 1u);
}

TEST_F(EventStateWrites, ActiveFlagGoesToNodeRowAndDocument) {
  Obj(kPlain)->isActive = 0x10;
  fDm->xUpdateDeviceOnFlag(kPlain, true);
  EXPECT_EQ(Obj(kPlain)->isActive, 0x11);
  EXPECT_THAT(Texts(TakeQueuedKrnQueries()), ElementsAre("update objects set IsActive=17 where id=40"));
  const auto params = NotedAs("xUpdateDeviceParam");
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].Text, "IsActive=17");
  fDm->xUpdateDeviceOnFlag(999, true);
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  EXPECT_TRUE(NotedAs("xUpdateDeviceParam").empty());
}

TEST_F(EventStateWrites, FlagWordChangeAndRegimeTimeEvents) {
  fDm->xUpdateFlagCust(kPlain, kCard, 1, true, true, 0);
  auto queued = Texts(TakeQueuedKrnQueries());
  EXPECT_THAT(queued, ::testing::Contains("update ANOTHERCUST set FLAGCUST = 1 where ID_CUST = 12"));
  // Already set: nothing written, the event still is.
  fDm->xUpdateFlagCust(kPlain, kCard, 1, true, true, 0);
  queued = Texts(TakeQueuedKrnQueries());
  ASSERT_EQ(queued.size(), 2u);  // the event row and the card's last event
  EXPECT_THAT(queued[0], HasSubstr(",2097152,931,40,777,195944109,?,12,-1 )"));
  fDm->xUpdateFlagCust(kPlain, kCard, 1, false, true, 0);
  queued = Texts(TakeQueuedKrnQueries());
  EXPECT_THAT(queued, ::testing::Contains("update ANOTHERCUST set FLAGCUST = 0 where ID_CUST = 12"));
  EXPECT_THAT(queued.back(), HasSubstr("where ID_CUST=12"));
  EXPECT_THAT(queued[queued.size() - 2], HasSubstr(",930,"));
  fDm->xUpdateFlagCust(kPlain, kCard, 2, true, true, 0);
  EXPECT_EQ(TakeQueuedKrnQueries().size(), 1u);  // only the flag word
}

}  // namespace
}  // namespace qardoa::krn
