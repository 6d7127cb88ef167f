// Codes 44, 45, 49, 52 to 54, 64, 65, 67 to 70, 75, 91 to 96 and 98: the device, terminal
// and line branches.
#include <gtest/gtest.h>

#include <algorithm>

#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/global_params.h"
#include "kernel/interpreter/device_line_messages.h"
#include "kernel/interpreter/tests/reentry_recorder.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

constexpr std::int32_t kLinePanel = 1000;
constexpr std::int32_t kLinePanelCard = 1050;
constexpr std::int32_t kLineConnServ = 1010;  // a connection-server port the panel talks through
constexpr std::int32_t kLineRetr = 1020;  // a retransmitter (159/5)
constexpr std::int32_t kLineTerminal = 1030;  // a terminal of subtype 12

TEST(CrcErrorEvent, KindNamesTheChecksumAndTheValuesCompared) {
  for (std::uint32_t kind = 1; kind <= 6; ++kind) {
    const TCrcErrorEvent e = CrcErrorEvent(0x00A51200u | kind);
    EXPECT_EQ(e.EventCode, static_cast<std::int32_t>(658 + kind)) << kind;
    EXPECT_EQ(e.Text, "18<>165") << kind;
  }
  for (const std::uint32_t kind : {0u, 7u, 0xFFu}) {
    const TCrcErrorEvent e = CrcErrorEvent(0x00A51200u | kind);
    EXPECT_EQ(e.EventCode, 585) << kind;
    EXPECT_EQ(e.Text, "") << kind;
  }
}

TEST(ConnServPortOf, BytesOfThePinCode) {
  const TConnServPort p = ConnServPortOf(0x18005003);
  EXPECT_EQ(p.Server, 3);
  EXPECT_EQ(p.Port, 80);
  EXPECT_TRUE(p.Traffic);
  const TConnServPort q = ConnServPortOf(0x00901F02);
  EXPECT_EQ(q.Server, 2);
  EXPECT_EQ(q.Port, 36895);
  EXPECT_FALSE(q.Traffic);
}

class DeviceLineMessagesTest : public LoopWalkTest {
 protected:
  void SetUp() override {
    LoopWalkTest::SetUp();
    AddActive(Node(kLinePanel).Par(kComp).Type(157).Sub(5).Cust(kLinePanelCard));
    AddActive(Node(kLineConnServ).Par(kComp).Type(152).Sub(3));
    AddActive(Node(kLineRetr).Par(kComp).Type(159).Sub(5));
    AddActive(Node(kLineTerminal).Par(kComp).Type(156).Sub(12));
    savedRearm = parAutoRearmAfterRetransmitterFail.load();
  }
  void TearDown() override {
    parAutoRearmAfterRetransmitterFail.store(savedRearm);
    RemoveControllerListItem(kLineTerminal);
    LoopWalkTest::TearDown();
  }
  TKrnMsgHandlerRec Rec(std::int32_t Code) {
    return MhrBuilder(Code).Op(kLinePanel).OpKind(157, 5).Cust(kLinePanelCard).ComDev(kLineConnServ, 152, 3).Build();
  }
  static std::vector<TAlarmRec> EquipmentAlarms() {
    std::vector<TAlarmRec> found;
    for (const TAlarmRec& a : StandingAlarms())
      if (a.id_Glass == 13) found.push_back(a);
    return found;
  }
  static bool Wrote(const std::vector<TPendingCall>& Calls, const TArgs& State) {
    const auto states = StatesOf(Calls);
    return std::find(states.begin(), states.end(), State) != states.end();
  }

  bool savedRearm = false;
};

TEST_F(DeviceLineMessagesTest, DiagnosticsWriteTheirEventsOnly) {
  const struct {
    std::int32_t code;
    std::int64_t event;
    std::int64_t evClass;
    const char* text;
  } cases[] = {
      {44, 520, 0x42000, "Тревога шлейфа или ответчика"}, {52, 303, 0x42000, ""}, {64, 492, 0x42000, ""},
      {65, 587, 0x42000, ""}, {69, 296, 0x44000, ""}, {70, 295, 0x44000, ""},
      {91, 300, 0x40000, ""}, {92, 301, 0x44000, ""}, {96, 302, 0x44000, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TKrnMsgHandlerRec rec = Rec(c.code);
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Args[4], c.evClass);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(rec.MHResult & 0x30000, 0x30000);
    EXPECT_TRUE(StatesOf(calls).empty());
    EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  }
}

TEST_F(DeviceLineMessagesTest, ChecksumErrorOfTheDevice) {
  for (const std::uintptr_t value : {std::uintptr_t{0x00070503}, std::uintptr_t{0x00070507}}) {
    SCOPED_TRACE(value);
    TKrnMsgHandlerRec rec = Rec(45);
    rec.AER = reinterpret_cast<void*>(value);
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    const bool known = (value & 0xFF) == 3;
    EXPECT_EQ(events[0].Args[2], known ? 661 : 585);
    EXPECT_EQ(events[0].Text, known ? "5<>7" : "");
  }
}

TEST_F(DeviceLineMessagesTest, TrafficLossAndResumptionOfAConnectionServerPort) {
  TKrnMsgHandlerRec lost = Rec(94);
  lost.PINCode = 0x18005003;  // server 3, port 80, traffic
  auto calls = RunAndTake(lost);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 301);
  EXPECT_EQ(events[0].Text, "Отсутствие трафика: Сервер 3; Порт 80");
  EXPECT_TRUE(Wrote(calls, {kLineConnServ, 106, 0, 150}));
  auto alarms = EquipmentAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].ObjId, kLineConnServ);
  EXPECT_EQ(alarms[0].OperActionId >> 16, 80u);

  // Another port of the same server has an alarm of its own.
  TKrnMsgHandlerRec other = Rec(94);
  other.PINCode = 0x18005103;  // port 81
  RunAndTake(other);
  ASSERT_EQ(EquipmentAlarms().size(), 2u);

  TKrnMsgHandlerRec back = Rec(93);
  back.PINCode = 0x18005003;
  calls = RunAndTake(back);
  events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 300);
  EXPECT_EQ(events[0].Text, "Возобновление трафика: Сервер 3; Порт 80");
  EXPECT_TRUE(Wrote(calls, {kLineConnServ, 104, 0, 104}));
  alarms = EquipmentAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].OperActionId >> 16, 81u);
}

TEST_F(DeviceLineMessagesTest, ServerPortReportWithoutTrafficNamesTheServer) {
  TKrnMsgHandlerRec rec = Rec(94);
  rec.PINCode = 0x00901F02;
  const auto calls = RunAndTake(rec);
  const auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 302);
  EXPECT_EQ(events[0].Text, "Сервер 2; Порт 36895");
  EXPECT_TRUE(EquipmentAlarms().empty());
}

TEST_F(DeviceLineMessagesTest, RetransmitterOffLineAndBack) {
  TKrnMsgHandlerRec off = Rec(94);
  off.OP_id = kLineRetr;
  off.OPType = 159;
  off.OPSubtype = 5;
  off.cust_id = 0;
  auto calls = RunAndTake(off);
  EXPECT_TRUE(Wrote(calls, {kLineRetr, 110, 0, 110}));
  auto alarms = EquipmentAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].ObjId, kLineRetr);
  EXPECT_EQ(alarms[0].AlarmFact & 0xFFFF, 0);

  TKrnMsgHandlerRec on = off;
  on.MsgCode = 95;
  on.EventId = 0;
  on.LoggedEventCount = 0;
  calls = RunAndTake(on);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{300}));
  EXPECT_TRUE(Wrote(calls, {kLineRetr, 104, 0, 104}));
  EXPECT_TRUE(EquipmentAlarms().empty());
}

TEST_F(DeviceLineMessagesTest, CaseOpenedAtATerminalWithoutDevice) {
  TKrnMsgHandlerRec rec = MhrBuilder(53).With([](auto& r) {
    r.UT_id = kLineRetr;
    r.UTType = 159;
    r.UTSubtype = 5;
  }).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{290}));
  const auto alarms = EquipmentAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].ObjId, kLineRetr);
  EXPECT_EQ(alarms[0].AlarmStatus, 290);
  EXPECT_EQ(alarms[0].AlarmFact & 0xFF, 4);
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());

  TKrnMsgHandlerRec closed = Rec(54);
  closed.UT_id = kLineRetr;
  closed.UTType = 159;
  closed.UTSubtype = 5;
  RunAndTake(closed);
  EXPECT_TRUE(EquipmentAlarms().empty());
}

TEST_F(DeviceLineMessagesTest, TestThatDidNotArmNamesTheLoopFault) {
  TakeQueuedKrnRequests();
  TKrnMsgHandlerRec rec = Rec(67);
  rec.AER = reinterpret_cast<void*>(std::uintptr_t{136});
  const auto calls = RunAndTake(rec);
  const auto queued = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("487"), std::string::npos) << queued[0].Text;
  EXPECT_NE(queued[0].Text.find("ОБ"), std::string::npos) << queued[0].Text;
  const auto cards = CardWritesOf(TakeQueuedKrnQueries());
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].CardId, kLinePanelCard);
  EXPECT_NE(cards[0].Set.find("60"), std::string::npos) << cards[0].Set;
  EXPECT_EQ(cocked.CardDrops, (std::vector<std::int32_t>{kLinePanelCard}));
}

TEST_F(DeviceLineMessagesTest, TerminalBackOnLineRearmsThroughOneControllerJob) {
  parAutoRearmAfterRetransmitterFail.store(true);
  NodeOf(kLineTerminal)->ObjInfo.custClassId = 4;
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running);
    if (running) {
      TKrnContrListRec item;
      item.id = kLineTerminal;
      item.STATUS = 1334;
      AddControllerListItem(item);
    } else {
      RemoveControllerListItem(kLineTerminal);
    }
    TKrnMsgHandlerRec rec = Rec(75);
    rec.UT_id = kLineTerminal;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{296, 169}));
    const auto events = CallsOf(calls, "xLogEvent");
    EXPECT_EQ(events[1].Args[0], kLineTerminal);
    EXPECT_EQ(events[1].Args[4], 0x101000);
    const auto jobs = CallsOf(calls, "InitControllerThread");
    ASSERT_EQ(jobs.size(), running ? 0u : 1u);
    if (!running) EXPECT_EQ(jobs[0].Args, (TArgs{-1, kLineTerminal, 1334, 0}));
  }
}

TEST_F(DeviceLineMessagesTest, TerminalWithoutAutomaticRearmingStartsNoJob) {
  parAutoRearmAfterRetransmitterFail.store(false);
  NodeOf(kLineTerminal)->ObjInfo.custClassId = 4;
  TKrnMsgHandlerRec rec = Rec(75);
  rec.UT_id = kLineTerminal;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{296}));
  EXPECT_TRUE(CallsOf(calls, "InitControllerThread").empty());
}

TEST_F(DeviceLineMessagesTest, DisarmingFailedOfASlaveQueuesItsEventOnTheSlave) {
  AddActive(Node(1001).Par(kLinePanel).Type(157).Sub(5).La(1).Cust(1051));
  TakeQueuedKrnRequests();
  TKrnMsgHandlerRec rec = Rec(49);
  rec.SlaveNum = 2;
  rec.zoneId = 0;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(+rec.SlaveId, 1001);
  EXPECT_EQ(+rec.OP_id, 1001);
  EXPECT_EQ(RequestsOf(TakeQueuedKrnRequests(), 6).size(), 1u);
  EXPECT_TRUE(Wrote(calls, {1001, -1, 73, 0}));
}

}  // namespace
}  // namespace qardoa::krn::testing
