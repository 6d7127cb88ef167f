// Manual state, alarm-pot, serial number, re-arming and coordinate requests on a real link:
// the handler's module on an embedded database, the real object and card caches, the
// event tape and the alarm table; what the module queues is read back from the queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kernel/alarms/alarm_table.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/intake/state_updates.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/requests/tests/request_link_fixture.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::HexOf;
using testing::Int32Hex;

constexpr std::int32_t kApp = 11;
constexpr std::int32_t kPanel = 40;
constexpr std::int32_t kCard = 30;

// A panel subtype that is no Vekra panel, no responder, no table device and not of group 100.
std::int16_t PlainPanelSubtype() {
  for (std::int16_t s = 1; s < 1000; ++s)
    if (!isVekraA(157, s, 0, true) && !IsDevSubtypeGroup200(157, s) && !IsCodeInTables(0, s) &&
        !IsDevSubtypeGroup100(157, s) && !IsDevSubtypeGroup412(157, s, true) && !IsDevSubtype700to722(157, s, false, false))
      return s;
  return 0;
}

std::int16_t VekraSubtype() {
  for (std::int16_t s = 1; s < 1000; ++s)
    if (isVekraA(157, s, 0, true) && !IsDevSubtype700to722(157, s, false, false)) return s;
  return 0;
}

std::string Ints(std::initializer_list<std::int32_t> Values) {
  std::string hex;
  for (const std::int32_t v : Values) hex += Int32Hex(v);
  return hex;
}

std::string Text(const std::string& Value) { return HexOf(Value.data(), Value.size()); }

class ManualStateTest : public testing::RequestLinkTest {
 protected:
  void SetUp() override {
    RequestLinkTest::SetUp();
    fStates = std::make_unique<testing::StateUpdateProbe>();
    fPath = fFolder.File("work.fdb");
    fMain = testing::AttachSchemaCopy(fPath);
    ASSERT_TRUE(InitLocalAlarmsTable());
    testing::UseLocalEventIds();
    fObjects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(fObjects.get());
    InitKrnCustsCache(16, 1);
    fKernelApp = KrnAppObjId.load();
    KrnAppObjId.store(kApp);
    Add(testing::Node(kApp).Type(1).Label("Ядро"));
    Open(4, lcsConEstablished);
    ASSERT_TRUE(testing::WaitUntil([&] {
      auto lock = fHandler->LockModule();
      return fHandler->Module() != nullptr && fHandler->Module()->DbConnected();
    }));
    fHandler->US_op_id = 5;
    Drain();
  }
  void TearDown() override {
    Drain();
    fStates.reset();  // before the link teardown: the probe puts back the running flag it found
    RequestLinkTest::TearDown();
    SetServerMsgHandlerDatabase(nullptr);
    fMain.reset();
    DoneKrnCustsCache();
    kc.store(nullptr);
    KrnAppObjId.store(fKernelApp);
    testing::DropLocalEventIds();
    FreeLocalAlarmsTable();
    Drain();
    ClearPendingAnswers();
  }
  void Drain() {
    TakeQueuedKrnQueries();
    TakePendingCalls();
    if (fStates) fStates->Take();
    testing::TakeTapeEvents();
  }
  PKrnConfigTreeNodeRec2 Add(const testing::NodeSpec& Spec, std::uint8_t Sensors = 0) {
    auto rec = testing::MakeRec(Spec);
    rec->ObjInfo.LayoutA.IntOPSensors = Sensors;
    return fObjects->iAddObject(*rec, "test");
  }
  void AddCard(std::int32_t Id, std::int32_t State, std::int32_t Ext) {
    TKrnCustRec card{};
    card.ID_CUST = Id;
    card.CustStatus = State;
    card.CustStatusEx = Ext;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
  }
  std::pair<std::int32_t, std::int32_t> CardState(std::int32_t Id) {
    std::int32_t state = -1;
    std::int32_t ext = -1;
    TDateTime at = 0;
    EXPECT_TRUE(kcusts.load()->Get_CustStates(Id, state, ext, at));
    return {state, ext};
  }
  std::vector<TAlarmRec> Alarms() {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    return all;
  }
  // The event codes written since the last take.
  std::vector<std::int64_t> EventCodes() {
    std::vector<std::int64_t> codes;
    for (const TPendingCall& e : testing::TakeTapeEvents()) codes.push_back(e.Args[2]);
    return codes;
  }
  std::vector<std::int64_t> FirstStateWrite() {
    const std::vector<TPendingCall> writes = testing::TakeStateWrites();
    return writes.empty() ? std::vector<std::int64_t>{} : writes.front().Args;
  }

  test::TTempFolder fFolder;
  std::string fPath;
  std::unique_ptr<TDM_44> fMain;
  std::unique_ptr<TkrnObjCh> fObjects;
  std::int32_t fKernelApp = 0;
  std::unique_ptr<testing::StateUpdateProbe> fStates;
};

TEST_F(ManualStateTest, UncachedDeviceChangesNoCardAndRaisesNothing) {
  AddCard(kCard, 3, 0);
  Request(1283, Ints({99, 2, 4, 0, 1}));
  // The device write finds no node to write either.
  EXPECT_THAT(testing::TakeStateWrites(), IsEmpty());
  EXPECT_EQ(CardState(kCard), std::make_pair(3, 0));
  EXPECT_THAT(EventCodes(), IsEmpty());
  EXPECT_THAT(Alarms(), IsEmpty());
}

struct TStateCase {
  const char* Name;
  std::int32_t State, HW, Ext, Mode;
  std::vector<std::int64_t> DeviceWrite;  // id, state, extended, hardware
  std::pair<std::int32_t, std::int32_t> Card;
  std::int32_t AlarmStatus;  // 0: no alarm
};

TEST_F(ManualStateTest, ManualStatesOfAPlainPanelTable) {
  const std::int16_t sub = PlainPanelSubtype();
  ASSERT_NE(sub, 0);
  const TStateCase cases[] = {
      // Extended state 6 writes 7 with hardware 7 whatever the body says.
      {"triggered", 2, 1, 6, 1, {kPanel, 7, 6, 7}, {2, 6}, 0},
      // State 72 stands for an alarm with an opened case.
      {"case opened", 72, 4, 0, 1, {kPanel, 7, 72, 4}, {7, 72}, 512},
      {"alarm", 7, 7, 0, 1, {kPanel, 7, 0, 7}, {7, 0}, 512},
      {"disarmed", 3, 3, 0, 1, {kPanel, 3, 0, 3}, {3, 0}, 0},
  };
  for (const TStateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fObjects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(fObjects.get());
    Add(testing::Node(kApp).Type(1).Label("Ядро"));
    ASSERT_NE(Add(testing::Node(kPanel).Type(157).Sub(sub).Cust(kCard)), nullptr);
    DoneKrnCustsCache();
    InitKrnCustsCache(16, 1);
    AddCard(kCard, 3, 0);
    FreeLocalAlarmsTable();
    ASSERT_TRUE(InitLocalAlarmsTable());
    Drain();
    Request(1283, Ints({kPanel, c.State, c.HW, c.Ext, c.Mode}));
    EXPECT_EQ(FirstStateWrite(), c.DeviceWrite);
    EXPECT_EQ(CardState(kCard), c.Card);
    const std::vector<TAlarmRec> alarms = Alarms();
    if (c.AlarmStatus == 0) {
      EXPECT_THAT(alarms, IsEmpty());
    } else {
      ASSERT_EQ(alarms.size(), 1u);
      EXPECT_EQ(alarms[0].AlarmStatus, c.AlarmStatus);
      EXPECT_EQ(alarms[0].id_Glass, 2);
    }
  }
}

TEST_F(ManualStateTest, ModeZeroLogsTheRestoreWithTheKernelsLabel) {
  ASSERT_NE(Add(testing::Node(kPanel).Type(157).Sub(PlainPanelSubtype()).Cust(kCard)), nullptr);
  AddCard(kCard, 7, 0);
  Request(1283, Ints({kPanel, 2, 2, 0, 0}));
  const std::vector<TPendingCall> events = testing::TakeTapeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 832);
  EXPECT_EQ(events[0].Args[1], 5);
  EXPECT_EQ(events[0].Args[5], kCard);
  EXPECT_EQ(static_cast<std::uint32_t>(events[0].Args[4]), 0x40044000u);
  EXPECT_NE(events[0].Text.find("Ядро (Охраняется)"), std::string::npos) << events[0].Text;
  EXPECT_EQ(CardState(kCard), std::make_pair(2, 0));
}

TEST_F(ManualStateTest, ResetOnAVekraPanelWithAnOpenCaseClosesIt) {
  const std::int16_t sub = VekraSubtype();
  ASSERT_NE(sub, 0);
  ASSERT_NE(Add(testing::Node(kPanel).Type(157).Sub(sub).Cust(kCard), 0x40), nullptr);
  AddCard(kCard, 3, 0);
  Request(1283, Ints({kPanel, 3, 3, 0, 0}));
  EXPECT_EQ(CardState(kCard), std::make_pair(7, 93));
  EXPECT_EQ(fObjects->Get_ObjectById(kPanel, "test")->ObjInfo.LayoutA.IntOPSensors & 0x40, 0);
  // Mode 1 now: no restore event, and the alarm of the closed case.
  EXPECT_THAT(EventCodes(), IsEmpty());
  const std::vector<TAlarmRec> alarms = Alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].AlarmStatus, 512);
}

TEST_F(ManualStateTest, ViewParameterFollowsTheExtendedStateOfAnAlarm) {
  const std::int16_t sub = PlainPanelSubtype();
  const std::pair<std::int32_t, std::int32_t> cases[] = {{49, 1}, {48, 2}, {0, 5}};
  for (const auto& [ext, view] : cases) {
    SCOPED_TRACE(ext);
    fObjects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(fObjects.get());
    ASSERT_NE(Add(testing::Node(kPanel).Type(157).Sub(sub).Cust(kCard)), nullptr);
    DoneKrnCustsCache();
    InitKrnCustsCache(16, 1);
    AddCard(kCard, 7, 0);
    FreeLocalAlarmsTable();
    ASSERT_TRUE(InitLocalAlarmsTable());
    Request(1283, Ints({kPanel, 7, 7, ext, 1}));
    const std::vector<TAlarmRec> alarms = Alarms();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].AlarmFact, view);
  }
}

TEST_F(ManualStateTest, ShortBodyIsRefusedWithALogLine) {
  Request(1283, Ints({kPanel, 7, 7, 0}));
  EXPECT_THAT(testing::TakeStateWrites(), IsEmpty());
  EXPECT_TRUE(LogHas("err", "crrSetUpdateState"));
}

// A stale operative alarm of a card in extended state 48 is cleared only when the request
// names that state and a positive inactivity time.
TEST_F(ManualStateTest, RefreshClearsStaleAlarmsOnlyWithBothValuesPositive) {
  PKrnConfigTreeNodeRec2 panel = Add(testing::Node(kPanel).Type(157).Sub(PlainPanelSubtype()).Cust(kCard));
  ASSERT_NE(panel, nullptr);
  panel->state_hw = 2;
  AddCard(kCard, 7, 48);
  TAlarmRec alarm{};
  alarm.id = 900;
  alarm.id_Glass = 2;
  alarm.ObjId = kPanel;
  alarm.CustId = kCard;
  alarm.AlarmStatus = 512;
  alarm.AlarmDate = KrnNow() - 120.0 / 86400;
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(alarm));
  for (const auto& values : {Ints({0, 60}), Ints({48, 0}), Ints({47, 60})}) {
    Request(1128, values);
    EXPECT_EQ(Alarms().size(), 1u) << values;
    EXPECT_EQ(CardState(kCard), std::make_pair(7, 48)) << values;
  }
  Request(1128, Ints({48, 60}));
  EXPECT_THAT(Alarms(), IsEmpty());
  EXPECT_EQ(CardState(kCard), std::make_pair(2, 0));
}

TEST_F(ManualStateTest, DutyStateForACardWithoutObjectDoesNothing) {
  AddCard(kCard, 3, 0);
  Request(1313, Text("<id>30</id><cState>7</cState><cStateEx>0</cStateEx><State>7</State>"));
  EXPECT_EQ(CardState(kCard), std::make_pair(3, 0));
  EXPECT_THAT(EventCodes(), IsEmpty());
  EXPECT_THAT(testing::TakeStateWrites(), IsEmpty());
}

TEST_F(ManualStateTest, DutyAlarmRaisesStatus512InPotTwo) {
  ASSERT_NE(Add(testing::Node(kPanel).Type(157).Sub(PlainPanelSubtype()).Cust(kCard)), nullptr);
  AddCard(kCard, 2, 0);
  Request(1313, Text("<id>30</id><cState>7</cState><cStateEx>0</cStateEx><State>7</State><StateEx>0</StateEx>"
                     "<StateHW>7</StateHW>"));
  EXPECT_EQ(CardState(kCard), std::make_pair(7, 0));
  EXPECT_EQ(EventCodes(), (std::vector<std::int64_t>{512}));
  const std::vector<TAlarmRec> alarms = Alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].id_Glass, 2);
  EXPECT_EQ(alarms[0].AlarmStatus, 512);
}

TEST_F(ManualStateTest, DutyArmingWritesEvent501) {
  ASSERT_NE(Add(testing::Node(kPanel).Type(157).Sub(PlainPanelSubtype()).Cust(kCard)), nullptr);
  AddCard(kCard, 3, 0);
  Request(1313, Text("<id>30</id><cState>2</cState><cStateEx>0</cStateEx>"));
  EXPECT_EQ(CardState(kCard), std::make_pair(2, 0));
  EXPECT_EQ(EventCodes(), (std::vector<std::int64_t>{501}));
  // No device state was given: the device is left alone.
  EXPECT_THAT(testing::TakeStateWrites(), IsEmpty());
}

TEST_F(ManualStateTest, SerialNumberOfALoopGoesToItsPanel) {
  ASSERT_NE(Add(testing::Node(kPanel).Type(157).Sub(PlainPanelSubtype())), nullptr);
  ASSERT_NE(Add(testing::Node(41).Par(kPanel).Type(162).Sub(1).Cust(kCard)), nullptr);
  AddCard(kCard, 2, 0);
  Request(1333, Ints({kCard, 123456}));
  EXPECT_EQ(fObjects->Get_ObjectById(kPanel, "test")->ObjInfo.SerialNum, 123456);
  const std::vector<TPendingCall> events = testing::TakeTapeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kPanel);
  EXPECT_EQ(events[0].Args[2], 483);
  EXPECT_NE(events[0].Text.find("123456"), std::string::npos);
  EXPECT_THAT(fStates->Take(), ::testing::Not(IsEmpty()));
}

TEST_F(ManualStateTest, ReArmingTable) {
  struct TCase {
    const char* Id;
    std::vector<std::int64_t> Events;
    bool Job;
  };
  const TCase cases[] = {
      {"12:x", {170}, false},
      {"12", {169}, true},
      {"x12", {}, false},
      {"0", {}, false},
      {"12x:1", {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    Request(1334, Text(std::string("<ID>") + c.Id + "</ID>"));
    const std::vector<TPendingCall> events = testing::TakeTapeEvents();
    std::vector<std::int64_t> codes;
    for (const TPendingCall& e : events) {
      codes.push_back(e.Args[2]);
      EXPECT_EQ(e.Args[0], 12);
      EXPECT_EQ(e.Args[1], kApp);
    }
    EXPECT_EQ(codes, c.Events);
    const std::vector<TPendingCall> calls = TakePendingCalls();
    bool job = false;
    for (const TPendingCall& call : calls)
      if (call.Name == "InitControllerThread") {
        job = true;
        EXPECT_EQ(call.Args[1], 12);
        EXPECT_EQ(call.Args[2], 1334);
      }
    EXPECT_EQ(job, c.Job);
    // The notice goes to every client, this one included.
    const std::string xml = c.Job ? NextXml() : NextXml(std::chrono::milliseconds(300));
    EXPECT_EQ(xml.find("<crrReArmByAlarmUT>12</crrReArmByAlarmUT>") != std::string::npos, c.Job) << xml;
  }
}

TEST_F(ManualStateTest, CoordinatesReachTheRequestingCardLastAndOnce) {
  const std::int16_t sub = PlainPanelSubtype();
  ASSERT_NE(Add(testing::Node(kPanel).Type(157).Sub(sub).Cust(kCard)), nullptr);
  // A loop whose card is the requesting one, a loop with a card of its own, and a loop without.
  ASSERT_NE(Add(testing::Node(41).Par(kPanel).Type(162).Sub(1).Cust(kCard)), nullptr);
  ASSERT_NE(Add(testing::Node(42).Par(kPanel).Type(162).Sub(1).Cust(31)), nullptr);
  ASSERT_NE(Add(testing::Node(43).Par(kPanel).Type(162).Sub(1)), nullptr);
  AddCard(kCard, 2, 0);
  AddCard(31, 2, 0);
  Request(1348, Text("<idCust>30</idCust><lat>55750000</lat><lon>37620000</lon><idApp>4</idApp>"));
  std::vector<std::int64_t> cards;
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) {
    if (q.Sql.find("anothercust_ext") == std::string::npos) continue;
    cards.push_back(q.Values.at(0).AsInteger());
    EXPECT_EQ(q.Values.at(1).AsInteger(), 55750000);
  }
  EXPECT_EQ(cards, (std::vector<std::int64_t>{31, 30}));
}

}  // namespace
}  // namespace qardoa::krn
