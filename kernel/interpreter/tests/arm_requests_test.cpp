// Codes 3 and 4: the arm and disarm requests.
#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/alarms/alarm_table.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/interpreter/arm_requests.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

constexpr std::int64_t kKey = 0x1A2B3C4D5E;
constexpr std::int32_t kHolder = 33;
constexpr std::int32_t kTacticNode = 700;
constexpr std::int32_t kDisarmTz = 5;
constexpr std::int32_t kKeyZone = 40;

class ArmRequestsTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    KrnBlackListedKeyCode.store(0);
  }
  void TearDown() override {
    KrnBlackListedKeyCode.store(0);
    ArmingTest::TearDown();
  }

  static TKrnMsgHandlerRec Request(std::int32_t Code, std::int64_t Key) {
    return MhrBuilder(Code).Op(kDevice).Loop(kLoop1, 1).Cust(kLoop1Card).CustState(3, 0).Pin(Key)
        .With([](auto& r) {
          r.Cust_TZDisArmId = kDisarmTz;
          r.SendCmdFromHandler = true;
        })
        .Build();
  }

  // The key accepted in the first loop's zone for the key holder; Duress: as a duress key.
  void GrantKey(bool Duress = false) {
    NodeOf(kLoop1)->ZONE_ID = kKeyZone;
    KeyInZone(1, kHolder, kKey, kKeyZone, Duress);
  }

  static std::vector<TPendingCall> Commands(const std::vector<TPendingCall>& Calls) {
    return CallsOf(Calls, "KrnBuildAndRunCommand");
  }
};

TEST(ArmCommandByTacticTest, TacticTable) {
  struct Case {
    std::int32_t la;
    bool arm;
    std::int32_t subtype;
    bool duress, test;
    std::int32_t mhr, rec;
    bool exitTime, zeroMask;
  };
  const Case cases[] = {
      {2, true, 5, false, false, 3, 3, false, false},
      {3, true, 5, false, false, 0x08000001, 0x08000001, true, true},
      {5, true, 5, false, false, 21, 21, false, false},
      {6, true, 5, false, false, 24, 24, true, false},
      {6, true, 717, false, false, 25, 25, true, false},
      {6, true, 721, false, false, 25, 25, true, false},
      {6, true, 717, false, true, 24, 24, false, false},
      {1, true, 5, false, false, 1, 200, false, false},
      {5, false, 5, false, false, 22, 22, false, false},
      {2, false, 5, false, false, 2, 202, false, false},
      {6, false, 5, false, false, 2, 202, false, false},
      {1, false, 5, true, false, 2, 2, false, false},
      {1, false, 5, true, true, 2, 202, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "LA " << c.la << (c.arm ? " arm" : " disarm") << " subtype " << c.subtype);
    const TArmCommand cmd = ArmCommandByTactic(c.la, c.arm, 157, c.subtype, c.duress, c.test);
    EXPECT_EQ(cmd.MhrCmd, c.mhr);
    EXPECT_EQ(cmd.RecCmd, c.rec);
    EXPECT_EQ(cmd.WithExitTime, c.exitTime);
    EXPECT_EQ(cmd.ZeroMask, c.zeroMask);
  }
}

TEST_F(ArmRequestsTest, RequestsThatEndEarly) {
  KrnBlackListedKeyCode.store(0xBADBAD);
  CatchReEntries({198});
  AddAll({Node(107).Par(kDevice).Type(162).Sub(4).La(7).Cust(kLoop1Card),
          Node(108).Par(kDevice).Type(162).Sub(3).La(8).Cust(kLoop1Card)});
  for (const std::int32_t id : {107, 108}) NodeOf(id)->isActive = 1;
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    std::vector<std::int64_t> events;
    std::string text;
    std::int32_t reEntered;
    bool tail;
  };
  const Case cases[] = {
      {"arm without a key", Request(3, 0), {503}, "0000000000", 0, false},
      {"disarm without a key: only the tail", Request(4, 0), {}, "", 0, true},
      {"arm from a technical loop", MhrBuilder(3).Op(kDevice).Loop(107, 7).Cust(kLoop1Card).Pin(kKey).Build(), {},
       "", 0, false},
      {"arm with a black-listed key", Request(3, 0xBADBAD), {}, "", 198, false},
      {"disarm with a black-listed key", Request(4, 0xBADBAD), {}, "", 198, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReEnteredCalls().clear();
    TKrnMsgHandlerRec rec = c.rec;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    EXPECT_EQ(EventCodes(calls), c.events);
    if (!events.empty()) {
      EXPECT_EQ(events[0].Text, c.text);
    }
    EXPECT_EQ(ReEnteredCalls().empty(), c.reEntered == 0);
    if (c.reEntered != 0) {
      ASSERT_EQ(ReEnteredCalls().size(), 1u);
      EXPECT_EQ(ReEnteredCalls()[0].Code, c.reEntered);
      EXPECT_EQ(last, 1000 + c.reEntered);
    }
    EXPECT_EQ(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").size(), c.tail ? 1u : 0u);
    EXPECT_TRUE(Commands(calls).empty());
  }
}

TEST_F(ArmRequestsTest, DisabledZoneGetsOnlyItsRefusal) {
  for (const std::int32_t code : {3, 4}) {
    SCOPED_TRACE(code);
    TakeQueuedKrnRequests();
    TKrnMsgHandlerRec rec = MhrBuilder(code).Op(kDevice).Loop(kLoop2, 2).Cust(kLoop1Card).Pin(kKey).Build();
    const auto calls = RunAndTake(rec);
    EXPECT_TRUE(EventCodes(calls).empty());
    const auto queued = TakeQueuedKrnRequests();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_NE(queued[0].Text.find("Зона отключена"), std::string::npos);
    EXPECT_NE(queued[0].Text.find(code == 3 ? "503" : "504"), std::string::npos);
    EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
    EXPECT_TRUE(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").empty());
  }
}

TEST_F(ArmRequestsTest, RequestWithoutALoopSendsToItsDevice) {
  GrantKey();
  TKrnMsgHandlerRec rec = Request(3, kKey);
  rec.ShleifId = 0;
  rec.ShleifNum = 0;
  const auto commands = Commands(RunAndTake(rec));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].Args[1], kDevice);
}

TEST_F(ArmRequestsTest, DisarmFromARoundTheClockLoopIsRefusedThroughTheQueue) {
  for (const std::int16_t subtype : {3, 4, 8}) {
    SCOPED_TRACE(subtype);
    NodeOf(kLoop1)->ObjSubtype = subtype;
    TakeQueuedKrnRequests();
    TKrnMsgHandlerRec rec = Request(4, kKey);
    const auto calls = RunAndTake(rec);
    EXPECT_TRUE(EventCodes(calls).empty());
    const auto queued = TakeQueuedKrnRequests();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_NE(queued[0].Text.find("Нельзя снимать ТС(ПС)"), std::string::npos);
    EXPECT_NE(queued[0].Text.find("504"), std::string::npos);
    EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  }
}

TEST_F(ArmRequestsTest, DuressKey) {
  CatchReEntries({116});
  GrantKey(true);
  TKrnMsgHandlerRec silent = Request(3, kKey);
  silent.Cust_DeltaTime = 0x10;
  auto calls = RunAndTake(silent);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 491);
  EXPECT_EQ(events[0].Args[4], 0x44000);
  EXPECT_EQ(events[0].Text, "Ключ ПР");
  EXPECT_TRUE(ReEnteredCalls().empty());

  TKrnMsgHandlerRec alarm = Request(3, kKey);
  calls = RunAndTake(alarm);
  events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 503);
  EXPECT_EQ(events[0].Text, "Ключ ПР");
  ASSERT_EQ(ReEnteredCalls().size(), 1u);
  EXPECT_EQ(ReEnteredCalls()[0].Code, 116);
  EXPECT_EQ(ReEnteredCalls()[0].PrevPmCode, 3);
  EXPECT_EQ(+alarm.AlarmViewParam, 3);
}

TEST_F(ArmRequestsTest, TechnicianKeyLeavesAServiceMark) {
  // The service mark is a row of the maintenance diary: the module works on a copy of the
  // schema database here.
  const test::TTempFolder folder;
  const std::string path = folder.File("marks.fdb");
  std::filesystem::copy_file(SchemaDatabase(), path);
  DM.Reconnect(path, "SYSDBA", "masterkey", "test");
  ASSERT_TRUE(DM.DbConnected());
  // The device's card names technician 44, who owns the key.
  AddCard(kDeviceCard, [](TKrnCustRec& c) { c.CustTechnicId = 44; });
  KeyInZone(2, 44, kKey, 0);
  for (const std::int32_t code : {3, 4}) {
    SCOPED_TRACE(code);
    TKrnMsgHandlerRec rec = Request(code, kKey);
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(+rec.Cust_CurrentXoId, -12345);
    EXPECT_EQ(EventCodes(calls), std::vector<std::int64_t>{623});
    const bool disarm = code == 4;
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), disarm ? 1u : 0u);
  }
  TFbConnectParams params;
  params.Database = path;
  params.UserName = "SYSDBA";
  params.Password = "masterkey";
  TFbAttachment att = TFbAttachment::Open(params);
  TFbTransaction tra = att.StartTransaction();
  TFbResultSet rows = tra.Open("select CUSTID, ID_XO, COMMENT from MARKS_DIARY order by ID_MARK");
  for (int i = 0; i < 2; ++i, rows.Next()) {
    ASSERT_FALSE(rows.Eof());
    EXPECT_EQ(rows.Field(0).AsInteger(), kDeviceCard);
    EXPECT_EQ(rows.Field(1).AsInteger(), 44);
    EXPECT_EQ(rows.Field(2).AsString(), "<Отметка по ключу>");
  }
  EXPECT_TRUE(rows.Eof());
  rows.Close();
  tra.Commit();
  att.Close();
  DM.DoDisconnectFromCurrentDB("test");
}

TEST_F(ArmRequestsTest, RefusedKeyWritesTheRefusalWithTheKeyInTenDigits) {
  TKrnMsgHandlerRec arm = Request(3, 0x7F1A2B3C4D5E);
  auto calls = RunAndTake(arm);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 491);
  EXPECT_EQ(events[0].Text, "1A2B3C4D5E");
  EXPECT_EQ(CallsOf(calls, "xUpdateDeviceState")[0].Args, (std::vector<std::int64_t>{kDevice, -1, 23, -1}));

  // Holder 12 of the card owns the key, which is allowed in no zone.
  KeyInZone(3, 12, kKey, 0);
  TKrnACustsXORec holder{kLoop1Card, 12, 1, 0};
  ASSERT_TRUE(krnACustsXoCache.load()->AddACustsXo(holder));
  TKrnMsgHandlerRec disarm = Request(4, kKey);
  calls = RunAndTake(disarm);
  events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 499);
  EXPECT_EQ(events[0].Text, "");  // the key holder is known: no key in the event
  EXPECT_FALSE(disarm.CanResetAlarm);
}

TEST_F(ArmRequestsTest, DisarmOfAnAlarmedCard) {
  GrantKey();
  struct Case {
    const char* what;
    bool par247;
    std::int32_t guarded;
    std::int64_t event;
    bool command;
  };
  const Case cases[] = {
      {"plain", false, 0, 606, false},
      {"global parameter 247", true, 0, 504, true},
      {"247 but long-term guard", true, 0x1000, 606, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parAutoCmdsWhileInAlarm.store(c.par247);
    TKrnMsgHandlerRec rec = Request(4, kKey);
    rec.Cust_Status = 7;
    rec.Cust_AllWaysGuarded = c.guarded;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Args[4], 0x44000);
    const auto commands = Commands(calls);
    ASSERT_EQ(commands.size(), c.command ? 1u : 0u);
    if (c.command) {
      EXPECT_EQ(commands[0].Args[2], 202 | kCmdFlagWhileInAlarm);
    }
    EXPECT_EQ(rec.CanResetAlarm, c.command);
  }
}

TEST_F(ArmRequestsTest, ArmOfATriggeredCardSendsNoCommand) {
  GrantKey();
  TKrnMsgHandlerRec rec = Request(3, kKey);
  rec.Cust_Status = 2;
  rec.Cust_StatusEx = 6;
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Args[2], 503);
  EXPECT_EQ(events[1].Args[4], 0x44000);
  EXPECT_EQ(events[1].Text.rfind("(В СРАБОТКЕ)", 0), 0u);
  EXPECT_TRUE(Commands(calls).empty());
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
}

TEST_F(ArmRequestsTest, AcceptedArmRequestSendsTheTacticsCommand) {
  AddAll({Node(kTacticNode).Type(220).La(3)});
  GrantKey();
  struct Case {
    const char* what;
    std::int32_t tactic;
    bool par247;
    std::int64_t code;
    std::string exitTime;
  };
  const Case cases[] = {
      {"tactic node with LA 3", kTacticNode, false, 0x08000001, "45"},
      {"tactic id itself", 2, false, 3, ""},
      {"other tactic", 1, false, 200, ""},
      {"other tactic, 247", 1, true, 200 | kCmdFlagWhileInAlarm, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parAutoCmdsWhileInAlarm.store(c.par247);
    TKrnMsgHandlerRec rec = Request(3, kKey);
    rec.Cust_TacticId = c.tactic;
    rec.Cust_SecsForExit = 45;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{503}));
    const auto commands = Commands(calls);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].Args[0], kLoop1Card);
    EXPECT_EQ(commands[0].Args[1], kLoop1);
    EXPECT_EQ(commands[0].Args[2], c.code);
    EXPECT_EQ(commands[0].Args[5], 0);  // DoLog off
    EXPECT_EQ(commands[0].Text, c.exitTime);
    EXPECT_EQ(DM.CurrentXoId, kHolder);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
}

TEST_F(ArmRequestsTest, ArmCommandLeftToTheAwaitedEventList) {
  GrantKey();
  TKrnMsgHandlerRec rec = Request(3, kKey);
  rec.SendCmdFromHandler = false;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(last, 1);
  EXPECT_TRUE(Commands(calls).empty());
  ASSERT_EQ(cocked.Added.size(), 1u);
  EXPECT_EQ(+cocked.Added[0].aeEventCode, 32);
  EXPECT_EQ(+cocked.Added[0].CHResult, 7);
  EXPECT_EQ(+cocked.Added[0].cmdCode, 200);
  EXPECT_EQ(cocked.AddedTimeouts[0], 120);
}

TEST_F(ArmRequestsTest, ContractRefusalsNotifyTheDevice) {
  GrantKey();
  // A paused card, then a card without a contract while such cards may not arm.
  for (const auto& [event, kind] : {std::pair{560, 14}, std::pair{559, 15}}) {
    SCOPED_TRACE(event);
    DoneKrnCustsCache();
    InitKrnCustsCache(16, 1);
    AddCard(kLoop1Card, [&, event = event](TKrnCustRec& c) {
      c.ObjId = kLoop1;
      c.isPaused = event == 560 ? 1 : 0;
    });
    parDisableArmingOnInvalidContracts.store(event == 559);
    TKrnMsgHandlerRec rec = Request(3, kKey);
    const auto calls = RunAndTake(rec);
    parDisableArmingOnInvalidContracts.store(false);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{503, event}));
    const auto notices = CallsOf(calls, "KrnRunCmd78OnDevice");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Args, (std::vector<std::int64_t>{kind, kDevice}));
    EXPECT_TRUE(Commands(calls).empty());
  }
}

TEST_F(ArmRequestsTest, ArmingOutsideTheKeyHoldersTime) {
  GrantKey();
  parNoAutoArmOutsideSchedule.store(true);
  // Ten in the morning, and zone 8 holds no moment: no interval starts within the quarter hour.
  KrnSetManualClock(EncodeDateTime(2026, 12, 14, 10, 0, 0, 0));
  TimeZoneHolds(8, false);
  TkrnCustsCh cards;
  TKrnCustRec card{};
  card.ID_CUST = kLoop1Card;
  card.ObjId = kLoop1;
  card.CustTZId = 8;
  card.DeltaTimeArmNoTZ = 15;
  ASSERT_TRUE(cards.AddCust(card, "test"));
  kcusts.store(&cards);
  TKrnMsgHandlerRec rec = Request(3, kKey);
  const auto calls = RunAndTake(rec);
  kcusts.store(nullptr);
  KrnUseSystemClock();
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Args, (std::vector<std::int64_t>{kLoop1, kAppObjId, 927, InternalEventMsgId, 0x204000, kLoop1Card, kHolder}));
  EXPECT_EQ(CallsOf(calls, "KrnRunCmd78OnDevice")[0].Args, (std::vector<std::int64_t>{16, kDevice}));
  EXPECT_TRUE(Commands(calls).empty());
}

TEST_F(ArmRequestsTest, MainsFailureBlocksTheArming) {
  GrantKey();
  parForbidAutoArmNoMains.store(true);
  ASSERT_TRUE(InitLocalAlarmsTable());
  TAlarmRec mains{};
  mains.id = 5151;
  mains.id_Glass = 7;
  mains.ObjId = kDevice;
  mains.CustId = kDeviceCard;
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(mains));
  TKrnMsgHandlerRec rec = Request(3, kKey);
  const auto calls = RunAndTake(rec);
  FreeLocalAlarmsTable();
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Args[2], 738);
  EXPECT_EQ(events[1].Args[4], 0x204000);
  EXPECT_EQ(events[1].Text, "Авария питания");
  EXPECT_TRUE(Commands(calls).empty());
}

}  // namespace
}  // namespace qardoa::krn::testing
