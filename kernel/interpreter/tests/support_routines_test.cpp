#include "kernel/interpreter/support_routines.h"

#include <gtest/gtest.h>

#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/interpreter/tests/interpreter_test_kit.h"
#include <algorithm>
#include <cstring>
#include <functional>

#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn::testing {
namespace {

class SupportRoutinesTest : public InterpreterTest {
 protected:
  // The one xLogEvent call of the last routine.
  TPendingCall OneEvent() {
    const auto events = CallsOf(TakeCallsAndEvents(), "xLogEvent");
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? TPendingCall{} : events[0];
  }
};

TEST_F(SupportRoutinesTest, EventWriterObjectAndUser) {
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    std::int32_t mode;
    std::int32_t evUser;
    std::int64_t object, user;
  };
  const Case cases[] = {
      {"device only", MhrBuilder(14).Op(kDevice).Build(), 0, -1, kDevice, kAppObjId},
      {"loop first", MhrBuilder(14).Op(kDevice).Loop(kLoop1).Build(), 0, -1, kLoop1, kAppObjId},
      {"mode bit 0 takes the device", MhrBuilder(14).Op(kDevice).Loop(kLoop1).Build(), 1, -1, kDevice,
       kAppObjId},
      {"slave without loop", MhrBuilder(14).Op(kDevice).Slave(103).Build(), 0, -1, 103, kAppObjId},
      {"user terminal", MhrBuilder(14).With([](auto& r) { r.UT_id = 55; }).Build(), 0, -1, 55, kAppObjId},
      {"nothing: this computer", MhrBuilder(14).Build(), 0, -1, kCompId, kAppObjId},
      {"frame's communication device", MhrBuilder(14).Op(kDevice).ComDev(60).Build(), 0, 60, kDevice, 60},
      {"user equal to the object", MhrBuilder(14).Op(kDevice).Build(), 0, kDevice, kDevice, kAppObjId},
      {"communication device 168/2", MhrBuilder(14).Op(kDevice).ComDev(61, 168, 2).Build(), 0, -1,
       kDevice, 61},
      {"communication device 159/16", MhrBuilder(14).Op(kDevice).ComDev(62, 159, 16).Build(), 0, -1,
       kDevice, 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = c.rec;
    TMHFrame frame(DM, rec, 0, 0, nullptr);
    frame.EvUserId = c.evUser;
    xLogMHREvent(frame, rec, "т", DM, false, c.mode);
    const TPendingCall event = OneEvent();
    ASSERT_GE(event.Args.size(), 2u);
    EXPECT_EQ(event.Args[0], c.object);
    EXPECT_EQ(event.Args[1], c.user);
    EXPECT_EQ(+rec.LoggedEventCount, 1);
    EXPECT_NE(+rec.EventId, 0u);
  }
}

TEST_F(SupportRoutinesTest, KeyEventTexts) {
  AddCard(kDeviceCard);
  ASSERT_TRUE(kcusts.load()->Set_Password(kDeviceCard, "7788", 3, 0));
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    std::string text, expected;
  };
  const Case cases[] = {
      {"key code without a holder", MhrBuilder(1).Op(kDevice).Cust(kDeviceCard).Event(501).Pin(0xABCDEF).Build(),
       "Взят", "Взят(000000ABCDEF)"},
      {"current key holder: the password", MhrBuilder(1).Op(kDevice).Cust(kDeviceCard).Event(501).Pin(0xABCDEF).Xo(3).Build(),
       "Взят", "Взят(7788)"},
      {"empty text: the key alone", MhrBuilder(1).Op(kDevice).Cust(kDeviceCard).Event(489).Pin(0x12).Build(), " ",
       "000000000012"},
      {"no card: the text stays", MhrBuilder(1).Op(kDevice).Event(501).Pin(0x12).Build(), "Взят", "Взят"},
      {"other codes keep the text", MhrBuilder(1).Op(kDevice).Cust(kDeviceCard).Event(500).Pin(0x12).Build(),
       "Взят", "Взят"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = c.rec;
    TMHFrame frame(DM, rec, 0, 0, nullptr);
    xLogMHREvent(frame, rec, c.text, DM, false, 0);
    EXPECT_EQ(OneEvent().Text, c.expected);
  }
}

TEST_F(SupportRoutinesTest, QueuedEventGoesToTheRequestThread) {
  TKrnMsgHandlerRec rec = MhrBuilder(14).Op(kDevice).Cust(kDeviceCard).Event(300, 0x41000).Build();
  TMHFrame frame(DM, rec, 0, 0, nullptr);
  xLogMHREvent(frame, rec, "текст", DM, true, 0);
  EXPECT_TRUE(CallsOf(TakeCallsAndEvents(), "xLogEvent").empty());
  const auto queued = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].Text,
            "<OBJ_ID>100</OBJ_ID><USER_ID>9001</USER_ID><CODE>300</CODE><MSG_ID>77</MSG_ID>"
            "<Ev_Class>266240</Ev_Class><CustId>500</CustId><XOId>0</XOId><AddInfo>текст</AddInfo>"
            "<Mode>0</Mode>");
  EXPECT_EQ(+rec.LoggedEventCount, 1);
}

class PassTest : public SupportRoutinesTest {
 protected:
  void SetUp() override {
    SupportRoutinesTest::SetUp();
    krnTzCache.load()->DeleteAccLevel(kLevel);
    krnTzCache.load()->UpdateAccLevel(kLevel, kAccessZone, 31);
    krnTzCache.load()->UpdateAccLevel(kLevel, kAccessZone, 32);
    TimeZoneHolds(31, false);
    TimeZoneHolds(32, true);
    Add(Node(kAccessZone).Type(200));
    key.isActive = true;
    key.ValidStartDT = Now() - 1;
    key.ValidStopDT = Now() + 1;
    key.id_level = kLevel;
  }

  struct Decision {
    bool admitted;
    std::int32_t code;
    std::string text;
    std::vector<TPendingCall> calls;
  };

  Decision Decide(std::int32_t XoId, std::int32_t CustId) {
    TKrnMsgHandlerRec rec = MhrBuilder(107).Op(kDevice).Cust(kDeviceCard).Event(44).With([](auto& r) {
                              r.SlaveId = -1;
                            }).Build();
    Decision d{};
    TDateTime passTime = 0;
    d.admitted = IsPassAdmitted(key, rec, DM, kAccessZone, XoId, CustId, d.code, passTime, 33, 0x2000, d.text);
    d.calls = TakeCallsAndEvents();
    return d;
  }

  // The cases of the decision table change these.
 public:
  PKrnConfigTreeNodeRec2 Zone() { return NodeOf(kAccessZone); }
  static constexpr std::int32_t kAccessZone = 700;
  static constexpr std::int32_t kLevel = 4;
  TKrnPersonKey key{};
};

TEST_F(PassTest, Decisions) {
  struct Case {
    const char* what;
    std::function<void(PassTest&)> setup;
    std::int32_t xo, cust;
    bool admitted;
    std::int32_t code;
    std::string text;
  };
  const Case cases[] = {
      {"no holder and no card", [](PassTest&) {}, 0, 0, false, 6, "Проход запрещён - Не найден владелец ключа"},
      {"inactive", [](PassTest& t) { t.key.isActive = false; }, 5, 0, false, 7,
       "Проход запрещён - " + KrnEventCodeToStr(7)},
      {"not yet valid", [](PassTest& t) { t.key.ValidStartDT = Now() + 1; }, 5, 0, false, 9,
       "Проход запрещён - " + KrnEventCodeToStr(9)},
      {"expired", [](PassTest& t) { t.key.ValidStopDT = Now() - 0.5; }, 5, 0, false, 8,
       "Проход запрещён - " + KrnEventCodeToStr(8)},
      {"anti-passback",
       [](PassTest& t) {
         t.key.APB = true;
         t.key.Curr_Zone_id = kAccessZone;
         t.Zone()->APB = 1;
       },
       5, 0, false, 3, "Проход запрещён - " + KrnEventCodeToStr(44)},
      {"outside every time zone", [](PassTest& t) {
         krnTzCache.load()->DeleteAccLevel(kLevel);
         krnTzCache.load()->UpdateAccLevel(kLevel, kAccessZone, 31);
       }, 5, 0, false, 2,
       "Проход запрещён - Вне временной зоны"},
      {"admitted", [](PassTest&) {}, 5, 0, true, 0, "Проход разрешён"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.setup(*this);
    const Decision d = Decide(c.xo, c.cust);
    EXPECT_EQ(d.admitted, c.admitted);
    EXPECT_EQ(d.text, c.text);
    const auto events = CallsOf(d.calls, "xLogEvent");
    const auto commands = CallsOf(d.calls, "KrnBuildAndRunCommand");
    if (c.admitted) {
      EXPECT_TRUE(events.empty());
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0].Args[2], 111);
      continue;
    }
    EXPECT_TRUE(commands.empty());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(events[0].Args[2], c.code);
    if (c.code == 6) {
      EXPECT_EQ(events[0].Args[1], kAppObjId);
      EXPECT_EQ(events[0].Args[4], 0x4000);
    } else {
      EXPECT_EQ(events[0].Args[1], 33);
      EXPECT_EQ(events[0].Args[4], 0x2000 | 0x4000);
      EXPECT_EQ(events[0].Args[6], 5);
    }
  }
}

TEST_F(SupportRoutinesTest, CheckValidZone) {
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    bool report;
    bool valid;
    std::string refusal;  // empty: nothing queued
  };
  NodeOf(kDevice)->isActive = 1;
  const Case cases[] = {
      {"configured loop", MhrBuilder(14).Op(kDevice).Loop(kLoop1, 1).Build(), true, true, ""},
      {"disabled zone", MhrBuilder(14).Op(kDevice).Loop(kLoop2, 2).Build(), true, false, "Зона отключена"},
      {"disabled zone, no report", MhrBuilder(14).Op(kDevice).Loop(kLoop2, 2).Build(), false, false, ""},
      {"missing loop", MhrBuilder(14).Op(kDevice).Loop(4444, 2).Build(), true, false, "Не найден"},
      {"loop not configured", MhrBuilder(14).Op(kDevice).Loop(0, 3).Build(), true, false,
       "Шлейф 3 - нет в конфигурации!"},
      {"missing device", MhrBuilder(14).Op(4444).Build(), true, false, "Не найден"},
      {"device", MhrBuilder(14).Op(kDevice).Build(), true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = c.rec;
    EXPECT_EQ(CheckValidZone(rec, DM, c.report), c.valid);
    const auto queued = RequestsOf(TakeQueuedKrnRequests(), 6);
    if (c.refusal.empty()) {
      EXPECT_TRUE(queued.empty());
    } else {
      ASSERT_EQ(queued.size(), 1u);
      EXPECT_NE(queued[0].Text.find("<AddInfo>" + c.refusal + "</AddInfo>"), std::string::npos);
      EXPECT_EQ(+rec.LoggedEventCount, 1);
    }
  }
}

TEST_F(SupportRoutinesTest, CheckValidZoneOfSubtype113AndInactiveDevices) {
  Add(Node(110).Type(157).Sub(113));
  NodeOf(110)->isActive = 1;
  TKrnMsgHandlerRec many = MhrBuilder(14).Op(110).Loop(0, 2).Build();
  EXPECT_FALSE(CheckValidZone(many, DM, true));
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
  TKrnMsgHandlerRec first = MhrBuilder(14).Op(110).Loop(0, 1).Build();
  EXPECT_FALSE(CheckValidZone(first, DM, true));
  EXPECT_EQ(TakeQueuedKrnRequests().size(), 1u);
  NodeOf(110)->isActive = 0;
  TKrnMsgHandlerRec off = MhrBuilder(14).Op(110).Build();
  EXPECT_FALSE(CheckValidZone(off, DM, true));
  const auto queued = TakeQueuedKrnRequests();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("Прибор отключен"), std::string::npos);
}

TEST_F(SupportRoutinesTest, CheckUnknownZoneRaisesTheZoneAlarmOnACopy) {
  TKrnMsgHandlerRec rec = MhrBuilder(14).Op(kDevice).OpKind(157, 5).Cust(kDeviceCard).Event(14, 0x44000).With([](auto& r) {
                            r.UnknownZone = true;
                            r.zoneNum = 0x1203;
                          }).Build();
  const TKrnMsgHandlerRec before = rec;
  ASSERT_TRUE(IsDevSubtypeWithZones(157, 5));
  EXPECT_TRUE(CheckUnknownZone(rec, DM, false, true));
  const auto calls = TakeCallsAndEvents();
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 512);
  EXPECT_EQ(events[0].Text, "Зона 4611 - нет в конфигурации!");
  const auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].ObjId, kDevice);
  EXPECT_EQ(alarms[0].CustId, kDeviceCard);
  EXPECT_EQ(alarms[0].id_Glass, 2);
  EXPECT_EQ(alarms[0].AlarmStatus, 512);
  EXPECT_EQ(alarms[0].AlarmFact, 0x03040C);
  EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);

  rec.UnknownZone = false;
  EXPECT_FALSE(CheckUnknownZone(rec, DM, false, true));
  EXPECT_TRUE(TakeCallsAndEvents().empty());
  EXPECT_EQ(StandingAlarms().size(), 1u);
}

TEST_F(SupportRoutinesTest, CheckUnknownZoneWithoutAlarmQueuesTheRecordsEvent) {
  TKrnMsgHandlerRec rec = MhrBuilder(14).Op(kDevice).OpKind(157, 5).Loop(0, 9).With([](auto& r) {
                            r.UnknownZone = true;
                          }).Build();
  EXPECT_TRUE(CheckUnknownZone(rec, DM, false, true));
  const auto queued = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("Шлейф 9 - нет в конфигурации!"), std::string::npos);
  EXPECT_TRUE(CheckUnknownZone(rec, DM, true, true));
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
}

TEST(AddLoopFaultPrefix, Kinds) {
  struct Case {
    std::int32_t kind;
    std::string text, expected;
  };
  const Case cases[] = {{132, "шлейф 2", "КЗ шлейф 2"}, {136, "шлейф 2", "ОБ шлейф 2"}, {136, "", "ОБ"},
                        {140, "x", "АВ x"},           {0x188, "x", "ОБ x"},          {7, "x", "x"}};
  for (const Case& c : cases) {
    std::string text = c.text;
    AddLoopFaultPrefix(c.kind, text);
    EXPECT_EQ(text, c.expected) << c.kind;
  }
}

TEST_F(SupportRoutinesTest, SmsNotifyOfTheCommonTail) {
  RecordingCockedEvents cocked;
  cocked.NameCust = kDeviceCard;
  cocked.NameCode = 1072;
  cocked.EventName = "9161234567;Объект на охране;лишнее";
  KrnCockedEvents.store(&cocked);
  RecordingGsm gsm;
  ThruGSMMsgHandler.store(&gsm);

  QrdCheckSmsNotify(kDeviceCard, kDevice, 2, 0);
  ASSERT_EQ(gsm.Sent.size(), 1u);
  EXPECT_EQ(gsm.Sent[0].first, "+79161234567");
  EXPECT_EQ(gsm.Sent[0].second.rfind(KrnStateToStr(2) + "\nОбъект на охране\n", 0), 0u);
  const auto queued = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("<CODE>174</CODE>"), std::string::npos);
  EXPECT_NE(queued[0].Text.find("<AddInfo>+79161234567</AddInfo>"), std::string::npos);
  EXPECT_EQ(cocked.Drops, (std::vector<std::vector<std::int32_t>>{{kDeviceCard, 1072, 0}}));

  // A failed send queues nothing; another card has no notice.
  gsm.Answer = false;
  QrdCheckSmsNotify(kDeviceCard, kDevice, 7, 38);
  EXPECT_NE(gsm.Sent[1].second.find("(" + KrnStateToStr(38) + ")"), std::string::npos);
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
  QrdCheckSmsNotify(kLoop1Card, kDevice, 2, 0);
  EXPECT_EQ(gsm.Sent.size(), 2u);
}

TEST_F(SupportRoutinesTest, DeviceInfoValues) {
  struct Case {
    std::string tag, value;
    std::size_t min;
    std::string caption;
    bool valid;
    std::uint32_t evClass;
    std::string text;
  };
  const Case cases[] = {
      {"IMEI", "35693803564380", 15, "", false, 0x44400, "Неверное значение IMEI\"35693803564380\""},
      {"IMEI", "356938035643809", 15, "", true, 0x40400, "IMEI: 356938035643809"},
      {"ICCIDSIM1", "897010269208151960", 18, "SIM1: ICCID", true, 0x40400,
       "SIM1: ICCID: 897010269208151960"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TKrnMsgHandlerRec rec = MhrBuilder(329).Op(kDevice).Build();
    TMHFrame frame(DM, rec, 0, 0, nullptr);
    EXPECT_EQ(CheckDeviceInfoValue(frame, c.tag, c.value, c.min, c.caption), c.valid);
    const TPendingCall event = OneEvent();
    EXPECT_EQ(event.Args[2], 141);
    EXPECT_EQ(event.Args[4], c.evClass);
    EXPECT_EQ(event.Text, c.text);
    const auto queued = RequestsOf(TakeQueuedKrnRequests(), 16);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].Text, "<OBJID>100</OBJID><MODE>1</MODE><" + c.tag + ">" + c.value + "</" + c.tag + ">");
  }
  TKrnMsgHandlerRec rec = MhrBuilder(329).Op(kDevice).Build();
  TMHFrame frame(DM, rec, 0, 0, nullptr);
  EXPECT_FALSE(CheckDeviceInfoValue(frame, "IMEI", "", 15, ""));
  EXPECT_TRUE(TakeCallsAndEvents().empty());
}

TEST_F(SupportRoutinesTest, FillInMHRFromTheFirstKnownId) {
  AddCard(kLoop1Card, [](TKrnCustRec& c) { c.CustNum = 4321; });
  TKrnMsgHandlerRec byCard = MhrBuilder(14).Cust(kLoop1Card).Build();
  EXPECT_FALSE(FillInMHR(byCard, DM));
  EXPECT_EQ(+byCard.ShleifId, kLoop1);
  EXPECT_EQ(+byCard.ShleifNum, 1);
  EXPECT_EQ(+byCard.OP_id, kDevice);
  EXPECT_EQ(+byCard.OPSubtype, 5);
  EXPECT_EQ(+byCard.cust_num, 4321);  // the card's facts came in

  TKrnMsgHandlerRec byLoop = MhrBuilder(14).Loop(kLoop1).Build();
  EXPECT_FALSE(FillInMHR(byLoop, DM));
  EXPECT_EQ(+byLoop.OP_id, kDevice);
  EXPECT_EQ(+byLoop.ShleifNum, 1);

  TKrnMsgHandlerRec missing = MhrBuilder(14).Op(4444).Build();
  const TKrnMsgHandlerRec before = missing;
  EXPECT_TRUE(FillInMHR(missing, DM));
  EXPECT_EQ(std::memcmp(&missing, &before, sizeof missing), 0);
}

TEST_F(SupportRoutinesTest, ResolveDeviceCard) {
  TKrnMsgHandlerRec loopOnly = MhrBuilder(14).Loop(kLoop1).Cust(kLoop1Card).Build();
  EXPECT_TRUE(ResolveDeviceCard(loopOnly, DM));
  EXPECT_EQ(+loopOnly.OP_id, kDevice);
  EXPECT_EQ(+loopOnly.cust_id, kDeviceCard);
  EXPECT_EQ(+loopOnly.ShleifId, -1);

  TKrnMsgHandlerRec same = MhrBuilder(14).Op(kDevice).Cust(kDeviceCard).Build();
  EXPECT_FALSE(ResolveDeviceCard(same, DM));
  TKrnMsgHandlerRec none = MhrBuilder(14).Op(4444).Cust(3).Build();
  EXPECT_FALSE(ResolveDeviceCard(none, DM));
  EXPECT_EQ(+none.cust_id, 3);
}

TEST_F(SupportRoutinesTest, ApplyArmCommandResult) {
  TKrnEventHandlerRec cmd{};
  cmd.OP_id = kDevice;
  cmd.ShleifId = kLoop1;
  cmd.cust_id = kLoop1Card;
  cmd.EventClass = 0x40000000 | 0x41000;
  cmd.XOID = 12;
  cmd.MsgId = 5;
  // The card's alarms: those of pot 5 and tagged ones of pot 2 stay, the others go.
  const auto put = [](std::uint32_t Id, std::int32_t Pot, std::int32_t Fact) {
    TAlarmRec a{};
    a.id = Id;
    a.id_Glass = Pot;
    a.ObjId = kLoop1;
    a.CustId = kLoop1Card;
    a.AlarmFact = Fact;
    ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
  };
  AddCard(kLoop1Card);
  put(801, 1, 0);
  put(802, 5, 0);
  put(803, 2, 0);
  put(804, 2, kAlarmFactTagged | (3 << 16));
  EXPECT_TRUE(ApplyArmCommandResult(cmd, DM));
  const auto calls = TakeCallsAndEvents();
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args, (std::vector<std::int64_t>{kLoop1, 12, 501, InternalEventMsgId, 0x40041000, kLoop1Card, -1}));
  // Written without a message code: the row's state columns only.
  EXPECT_THAT(CallsOf(calls, "xUpdateDeviceState"),
              ::testing::Contains(::testing::Field(&TPendingCall::Args, std::vector<std::int64_t>{kLoop1, 2, 0, 2})));
  EXPECT_EQ(NodeOf(kLoop1)->State, 2);
  std::vector<std::uint32_t> left;
  for (const TAlarmRec& a : StandingAlarms()) left.push_back(a.id);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::uint32_t>{802, 804}));
  EXPECT_EQ(CardOf(kLoop1Card).CustStatus, 2);
  EXPECT_EQ(CardWritesOf(TakeQueuedKrnQueries()),
            (std::vector<TCardWrite>{{kLoop1Card, "set CUSTSTATUS=2,CUSTSTATUSEX=0"}}));

  TKrnEventHandlerRec noCard{};
  noCard.OP_id = kDevice;
  EXPECT_FALSE(ApplyArmCommandResult(noCard, DM));
}

TEST_F(SupportRoutinesTest, QuasiLoopsOfSubtype403InStateZeroBecomeThree) {
  StateUpdateProbe stateUpdates;
  Add(Node(130).Type(157).Sub(403));
  Add(Node(137).Par(130).Type(162).La(7).Cust(537));
  Add(Node(138).Par(130).Type(162).La(8).Cust(538));
  NodeOf(138)->State = 2;
  AddCard(537, [](TKrnCustRec& c) { c.CustStatus = 0; });
  AddCard(538, [](TKrnCustRec& c) { c.CustStatus = 2; });
  SetLastCmdCode(537, 40);
  TKrnMsgHandlerRec rec = MhrBuilder(13).Op(130).OpKind(157, 403).Loop(0, 1).Build();
  EXPECT_FALSE(CheckYOOJupiterQuasiShleifs(rec, DM));
  const auto calls = TakeCallsAndEvents();
  EXPECT_EQ(CallsOf(calls, "xUpdateDeviceState")[0].Args, (std::vector<std::int64_t>{137, 3, 0, 3}));
  EXPECT_EQ(CallsOf(calls, "xUpdateDeviceState").size(), 1u);
  EXPECT_EQ(CardOf(537).CustStatus, 3);
  EXPECT_EQ(CardOf(537).CustStatusEx, 0);
  EXPECT_EQ(CardOf(537).LastCmdCode, -1);
  EXPECT_EQ(CardOf(538).CustStatus, 2);
  EXPECT_EQ(CardWritesOf(TakeQueuedKrnQueries()),
            (std::vector<TCardWrite>{{537, "set CUSTSTATUS=3,CUSTSTATUSEX=0"}}));
  const auto notices = stateUpdates.TakeCards();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].CustId, 537);
  EXPECT_EQ(notices[0].Tag_, 0);
  rec.ShleifNum = 2;
  EXPECT_FALSE(CheckYOOJupiterQuasiShleifs(rec, DM));
  EXPECT_TRUE(TakeCallsAndEvents().empty());
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
}

TMHEnd SpecAlarmResult(TMHFrame& F) {
  F.Result = 2;
  return TMHEnd::Finish;
}

TEST_F(SupportRoutinesTest, PostPmSpecAlarmInterpretsAsCode189) {
  ScopedDispatch dispatch;
  dispatch.Set(189, SpecAlarmResult, "");
  TKrnMsgHandlerRec rec = MhrBuilder(172).Op(kDevice).Build();
  EXPECT_TRUE(PostPmSpecAlarm(rec, DM));
  EXPECT_EQ(+rec.MsgCode, 189);
}

}  // namespace
}  // namespace qardoa::krn::testing
