#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/commands/cocked_events.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_codes.h"
#include "kernel/hardware/tests/hardware_test_kit.h"
#include "kernel/intake/device_channels.h"
#include "kernel/interpreter/message_catalogue.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/command_codes.h"
#include "kernel/types/radio_types.h"
#include "kernel/types/transport_results.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The awaited-event list's answers and the calls it got.
class RecordingCocked : public TCockedEventHandler {
 public:
  std::vector<std::string> Calls;
  std::int32_t Awaited = 0;
  std::int32_t GetPCComandByCustId2(std::int32_t, std::uint8_t*, bool, bool, bool) override { return Awaited; }
  void SetArmReqTimerEnabled(bool On) override { Calls.push_back(std::string("arm ") + (On ? "on" : "off")); }
  void SetAutoDropReqsTimerEnabled(bool On) override {
    Calls.push_back(std::string("autodrop ") + (On ? "on" : "off"));
  }
};

class RecordingNetnode : public TKrnNetnodeMessageHandler {
 public:
  std::vector<TkrnNetnodePacketHandlerRec> Packets;
  bool AddNetnodeMsg(const TkrnNetnodePacketHandlerRec& Packet) override {
    Packets.push_back(Packet);
    return true;
  }
};

// What the interpreter was handed: the dispatch table is replaced by one that records.
struct TDispatched {
  std::int32_t Code;
  std::int32_t PrevPmCode;
  std::int32_t QueryCmdCode;
  bool OperatorAnswer;
  std::int32_t RelNum;
  std::int32_t ComDevId;
};
std::vector<TDispatched>& Dispatched() {
  static std::vector<TDispatched> dispatched;
  return dispatched;
}
TMHEnd RecordDispatch(TMHFrame& F) {
  Dispatched().push_back({F.Code, F.PrevPmCode, F.MHR.QueryCmdCode, F.MHR.IsOperatorCmdAnswer, F.MHR.RelNum,
                          F.MHR.ComDevId});
  return TMHEnd::Stop;
}
const TMsgCatalogue& RecordingCatalogue() {
  static const TMsgCatalogue table = [] {
    TMsgCatalogue t{};
    for (std::int32_t code : {41, 174, 176, 210, 323}) t[static_cast<std::size_t>(code)].Handler = RecordDispatch;
    return t;
  }();
  return table;
}

class RequestCodes : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    KrnCockedEvents.store(&fCocked);
    Add(1, 0, 152, 1);
  }
  void TearDown() override {
    SetMsgDispatchTable(nullptr);
    KrnOptionFlags.store(fSavedOptionFlags);
    KrnCockedEvents.store(nullptr);
    KrnNetnodeMsgHandler.store(nullptr);
    HardwareTest::TearDown();
  }

  bool Run(std::int32_t Code, const std::string& Text, std::int32_t Mode = 0) {
    TXmlRequestContext ctx{DM, "test", Mode, fPacket};
    return RunKrnRequest(ctx, Code, Text);
  }

  // The written events without their message ids, which the tape numbers itself.
  std::vector<std::string> Events() { return WithoutMessageIds(CallsOf(TakeCallsAndEvents(), "xLogEvent")); }
  static std::vector<std::string> WithoutMessageIds(std::vector<std::string> Lines) {
    for (std::string& line : Lines) {
      std::size_t at = 0;
      for (int i = 0; i < 3 && at != std::string::npos; ++i) at = line.find(',', at + 1);
      const std::size_t end = line.find(',', at + 1);
      if (at != std::string::npos && end != std::string::npos) line.replace(at + 1, end - at - 1, "m");
    }
    return Lines;
  }

  // Runs code 10 for the object with PMCODE and PARAM1 and answers what the interpreter got.
  std::vector<TDispatched> RunPmCode(std::int32_t ObjId, std::int32_t PmCode, const std::string& Param1 = "") {
    SetMsgDispatchTable(&RecordingCatalogue());
    Dispatched().clear();
    EXPECT_TRUE(Run(10, Format("<OBJID>%d</OBJID><CUSTID>-1</CUSTID><PMCODE>%d</PMCODE><PARAM1>%s</PARAM1>"
                               "<COMDEVID>77</COMDEVID>",
                               ObjId, PmCode, Param1)));
    return Dispatched();
  }

  RecordingCocked fCocked;
  TkrnNetnodePacketHandlerRec fPacket{};
  const std::uint32_t fSavedOptionFlags = KrnOptionFlags.load();
};

TEST_F(RequestCodes, CodesWithoutABranchAreRefused) {
  for (std::int32_t code : {-1, 18, 25, 1000}) EXPECT_FALSE(Run(code, "<A>1</A>")) << code;
  EXPECT_TRUE(Run(21, "<Param>x</Param>"));
}

TEST_F(RequestCodes, EventWithAlarmNamesAnEmptyTextAfterTheObject) {
  Add(30, 1, 156, 34);
  Add(31, 1, 157, 1);
  TakeCallsAndEvents();
  ASSERT_TRUE(Run(1, CreateXMLforSmartUpdateAlarm(30, 11, 301, -1, 0x44000, -1, -1, 13, 4, "")));
  ASSERT_TRUE(Run(1, CreateXMLforSmartUpdateAlarm(31, 11, 301, -1, 0x44000, -1, -1, 13, 4, "")));
  ASSERT_TRUE(Run(1, CreateXMLforSmartUpdateAlarm(31, 11, 301, -1, 0x44000, -1, -1, 13, 4, "a<b")));
  const auto events = Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "30,11,301,m,278528,-1,-1|" + KrnComDevTypeToStr(34));
  EXPECT_EQ(events[1], "31,11,301,m,278528,-1,-1|Узел 31");
  EXPECT_EQ(events[2], "31,11,301,m,278528,-1,-1|a<b");
}

TEST_F(RequestCodes, EventWithAlarmOnlyWhenArmedWritesTheEventAlone) {
  Add(31, 1, 157, 1);
  TakeCallsAndEvents();
  ASSERT_TRUE(Run(1, CreateXMLforSmartUpdateAlarm(31, 11, 813, -1, 0x102000, -1, -1, 14, 4, "SMS"), 1));
  EXPECT_EQ(Events().size(), 1u);
  EXPECT_TRUE(StandingAlarms().empty());
}

TEST_F(RequestCodes, LogEventOfACardObjectInMode1IsItsLastOperatorAction) {
  TKrnObjNode& node = Add(31, 1, 157, 1);
  node.cust_id = 7;
  TakeCallsAndEvents();
  ASSERT_TRUE(KrnQueueLogEvent(31, 11, 100, -1, 0x40000, 7, -1, "оператор", 0, 1));
  const auto queued = TakeQueuedKrnRequests();
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_TRUE(Run(queued[0].Code, queued[0].Text));
  const auto calls = TakeCallsAndEvents();
  ASSERT_EQ(WithoutMessageIds(CallsOf(calls, "xLogEvent")), std::vector<std::string>{"31,11,100,m,262144,7,-1|оператор"});
  EXPECT_NE(node.ObjInfo.OperatorCmdId, 0u);
  // The card's last operator action goes to the database through the deferred statements.
  const std::string update = "update ANOTHERCUST set LASTOPERACTIONID=" +
                             std::to_string(node.ObjInfo.OperatorCmdId) + " where ID_CUST=7";
  std::vector<std::string> texts;
  for (const TQueuedKrnQuery& query : TakeQueuedKrnQueries()) texts.push_back(query.Sql);
  EXPECT_THAT(texts, ::testing::Contains(update));
}

TEST_F(RequestCodes, ScriptServerLossRaisesPot13AndItsReturnRemovesIt) {
  TKrnObjNode& script = Add(40, 1, 144, 1);
  script.LA = 15;
  const std::string loss = "<OBJ_ID>40</OBJ_ID><USER_ID>11</USER_ID><CODE>301</CODE><Ev_Class>1</Ev_Class>";
  ASSERT_TRUE(Run(6, loss));
  auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].id_Glass, 13);
  EXPECT_EQ(alarms[0].ObjId, 40);
  ASSERT_TRUE(Run(6, loss));
  EXPECT_EQ(StandingAlarms().size(), 1u);
  ASSERT_TRUE(Run(6, "<OBJ_ID>40</OBJ_ID><USER_ID>11</USER_ID><CODE>1200</CODE>"));
  EXPECT_TRUE(StandingAlarms().empty());
}

TEST_F(RequestCodes, MessageCodeBelow1DoesNothing) {
  Add(31, 1, 157, 1);
  TakeCallsAndEvents();
  for (const char* pm : {"0", "-5"})
    ASSERT_TRUE(Run(10, std::string("<OBJID>31</OBJID><CUSTID>-1</CUSTID><PMCODE>") + pm + "</PMCODE>"));
  EXPECT_TRUE(TakeCallsAndEvents().empty());
}

// A device armed by the check's bit 1 (a card disarmed in its regime time) has its alarm moved
// to pot 2 under the global flag 0x10, else to pot 3; a device not armed writes the event alone.
TEST_F(RequestCodes, EventWithAlarmWhenArmedTakesItsPotFromTheGlobalFlag) {
  InitKrnCustsCache(16, 1);
  const std::int32_t savedAlways = AlwaysTimeId.exchange(1001);
  struct TCase {
    std::int32_t CardState;
    std::int32_t Tz;
    std::uint32_t Flags;
    std::int32_t Pot;  // -1: no alarm
  } const cases[] = {{3, 1001, 0x13, 2}, {3, 1001, 0x03, 3}, {3, 1001, 0x7F, 2},
                     {2, 0, 0x13, 9},    {3, 0, 0x13, -1},   {3, 1001, 0x10, -1}};
  std::int32_t obj = 40;
  for (const TCase& c : cases) {
    SCOPED_TRACE(Format("card state %d zone %d flags 0x%X", c.CardState, c.Tz, c.Flags));
    ++obj;
    Add(obj, 1, 157, 200).cust_id = obj;
    NodeOf(obj)->isActive = 1;
    TKrnCustRec card{};
    card.ID_CUST = obj;
    card.CustStatus = c.CardState;
    card.CustTZId = c.Tz;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    KrnOptionFlags.store(c.Flags);
    TakeCallsAndEvents();
    ASSERT_TRUE(Run(1, CreateXMLforSmartUpdateAlarm(obj, 11, 301, -1, 0x44000, -1, -1, 9, 4, "т"), 1));
    EXPECT_EQ(Events().size(), 1u);
    std::vector<std::int32_t> pots;
    for (const TAlarmRec& a : StandingAlarms())
      if (a.ObjId == obj) pots.push_back(a.id_Glass);
    EXPECT_EQ(pots, c.Pot < 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.Pot});
  }
  AlwaysTimeId.store(savedAlways);
  DoneKrnCustsCache();
}

// Code 2: more than 100 repeats of one message raise the filter's event and its pot-14 alarm
// (not when the operator answered, not twice), and the count starts again.
TEST_F(RequestCodes, RepeatCountAbove100RaisesTheFilterAlarmOnceAndRestartsTheCount) {
  TKrnObjNode& dev = Add(31, 1, 157, 1);
  dev.cust_id = 7;
  const auto repeatsBefore = [&](std::int32_t Count) {
    dev.LastPmCode = 301;
    dev.LastPMCodeCount = Count;
  };
  repeatsBefore(99);
  TakeCallsAndEvents();
  ASSERT_TRUE(Run(2, "<ID>31</ID><MSG>301</MSG><Answer>0</Answer>"));
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(dev.LastPMCodeCount, 100) << "a count at the limit is kept";

  ASSERT_TRUE(Run(2, "<ID>31</ID><MSG>301</MSG><Answer>1</Answer>"));
  EXPECT_TRUE(Events().empty()) << "the operator answered";
  EXPECT_EQ(dev.LastPmCode, 0);

  repeatsBefore(100);
  ASSERT_TRUE(Run(2, "<ID>31</ID><MSG>301</MSG><Answer>0</Answer>"));
  EXPECT_EQ(Events(), std::vector<std::string>{"31,11,527,m,541696,7,-1|101 : Сработал фильтр повторяющихся сообщений"});
  auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].id_Glass, 14);
  EXPECT_EQ(dev.LastPmCode, 0);

  repeatsBefore(200);
  ASSERT_TRUE(Run(2, "<ID>31</ID><MSG>301</MSG><Answer>0</Answer>"));
  EXPECT_TRUE(Events().empty()) << "the card has its filter alarm already";
  EXPECT_EQ(StandingAlarms().size(), 1u);
}

// Code 10 runs the interpreter on the request thread with PrevPmCode -1.
TEST_F(RequestCodes, PmCodeMessagesReachTheInterpreterAsTheirBranchesSay) {
  Add(31, 1, 157, 1);
  TKrnObjNode& radio = Add(32, 1, 157, 433);
  fCocked.Awaited = 61;

  auto got = RunPmCode(31, 323);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, 323);
  EXPECT_EQ(got[0].PrevPmCode, -1);
  EXPECT_EQ(got[0].QueryCmdCode, 61);
  EXPECT_TRUE(got[0].OperatorAnswer);

  got = RunPmCode(32, 323);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, 41) << "a 433 device's refusal is its failure message";
  EXPECT_EQ(got[0].QueryCmdCode, 61);

  fCocked.Awaited = 0;
  got = RunPmCode(31, 323);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].QueryCmdCode, 0);
  EXPECT_FALSE(got[0].OperatorAnswer);

  struct TRelCase {
    std::int32_t Pm;
    std::string Param1;
    std::int32_t RelNum;
  } const rels[] = {{174, "5", 5}, {176, " 12 ", 12}, {174, "5a", 0}, {176, "", 0}};
  for (const TRelCase& c : rels) {
    SCOPED_TRACE(c.Param1);
    got = RunPmCode(31, c.Pm, c.Param1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Code, c.Pm);
    EXPECT_EQ(got[0].RelNum, c.RelNum);
    EXPECT_EQ(got[0].ComDevId, 77);
  }

  // 210 is a lost link: dropped while the device's socket is open.
  radio.Socket.dt = EncodeDateTime(2026, 12, 17, 9, 0, 0, 0);
  EXPECT_TRUE(RunPmCode(32, 210).empty());
  radio.ObjInfo.LayoutA.GPRS_WaitingModeFlag = 1;
  EXPECT_EQ(RunPmCode(32, 210).size(), 1u) << "a device waiting for its link has none open";
  radio.ObjInfo.LayoutA.GPRS_WaitingModeFlag = 0;
  radio.Socket.dt = 0;
  EXPECT_EQ(RunPmCode(32, 210).size(), 1u);
}

TEST_F(RequestCodes, ArmingTimerOffDropsPot6AndNegativeDoesNothing) {
  Add(31, 1, 157, 1).cust_id = 7;
  xSmartUpdateAlarmWithStatusTecCode(DM, 31, 7, 501, 6, -1, 640, 4, "test");
  ASSERT_EQ(StandingAlarms().size(), 1u);
  ASSERT_TRUE(Run(11, "<DOENABLE>-1</DOENABLE>"));
  EXPECT_EQ(StandingAlarms().size(), 1u);
  ASSERT_TRUE(Run(11, "<DOENABLE>0</DOENABLE>"));
  EXPECT_TRUE(StandingAlarms().empty());
  ASSERT_TRUE(Run(12, "<DOENABLE>1</DOENABLE>"));
  EXPECT_EQ(fCocked.Calls, (std::vector<std::string>{"arm off", "autodrop on"}));
}

TEST_F(RequestCodes, CommandFailureFromTheWebServiceIsWrittenInTheKernelsName) {
  Add(31, 1, 157, 1);
  TakeCallsAndEvents();
  ASSERT_TRUE(KrnQueueCmdFailure(31, -1, 2147483647, 720, 2, 0, 61, "", "Опрос"));
  ASSERT_TRUE(KrnQueueCmdFailure(31, -1, 2147483647, 720, 2, 0, 0, "", ""));
  ASSERT_TRUE(KrnQueueCmdFailure(31, -1, 50, 720, 2, 0, 94, "", ""));
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests()) ASSERT_TRUE(Run(r.Code, r.Text));
  EXPECT_EQ(Events(), (std::vector<std::string>{"31,11,720,m,278528,-1,-1|Кардо-Wardex: Опрос",
                                                "31,11,720,m,278528,-1,-1|Кардо-Wardex",
                                                "31,50,720,m,278528,-1,-1|Запросить параметры подключения"}));
}

TEST_F(RequestCodes, UnswitchedCommandReachesTheNetworkNodeThreadBehindItsHead) {
  RecordingNetnode netnode;
  KrnNetnodeMsgHandler.store(&netnode);
  Add(50, 1, 156, 20);
  TKrnObjNode& dev = Add(31, 50, 157, 1);
  dev.LUID = 3;
  ASSERT_TRUE(Run(14, "<ObjId>31</ObjId><CustId>-1</CustId><ComDevId>50</ComDevId><EventCode>301</EventCode>"
                      "<FailCode>2</FailCode><CmdCode>61</CmdCode><HexCmd>01020304050607</HexCmd>"
                      "<CmdInfo>info</CmdInfo>"));
  ASSERT_EQ(netnode.Packets.size(), 1u);
  const TkrnNetnodePacketHandlerRec& p = netnode.Packets[0];
  EXPECT_EQ(p.ComDevId, 50);
  EXPECT_EQ(p.DevId, 31);
  EXPECT_EQ(p.Tag, 2);
  ASSERT_EQ(p.DataLen, 15);
  const std::uint8_t head[] = {0x0B, 0xB0, 0xAD, 0xDE};
  EXPECT_EQ(std::memcmp(p.data, head, 4), 0);
  std::int32_t query = 0;
  std::memcpy(&query, p.data + 4, 4);
  EXPECT_EQ(query, 0);
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(std::memcmp(p.data + 8, bytes, 7), 0);
  EXPECT_EQ(p.GetCmdInfo(), "info");
}

struct TVersionCase {
  std::string Identity;
  std::string HwVersion;
};

TEST_F(RequestCodes, ConnectionServerVersionIsStoredWithItsHardwareVersion) {
  const std::vector<TVersionCase> cases = {{"DEVHUB 3.11", "3.11"},
                                           {"WINRAVIX v.2.5.1234567", "2.5.123"},
                                           {"DEVHUB no digits", ""},
                                           {"other 1.0\x01", ""}};
  TKrnObjNode& server = Add(30, 1, 156, 34, 0x0700000A, 101);
  for (const TVersionCase& c : cases) {
    SCOPED_TRACE(c.Identity);
    RavixCalls().query_device_id = [&c](std::uint64_t, char* Buf, std::int32_t Size) {
      std::strncpy(Buf, c.Identity.c_str(), static_cast<std::size_t>(Size) - 1);
      return 0;
    };
    server.ObjInfo.SetHWVersion("old");
    TakeCallsAndEvents();
    ASSERT_TRUE(Run(17, "<OBJID>30</OBJID><DOLOADTABLES>0</DOLOADTABLES>"));
    std::string stored = c.Identity;
    for (char& ch : stored)
      if (static_cast<unsigned char>(ch) <= 31) ch = '_';
    EXPECT_EQ(CallsOf(TakeCallsAndEvents(), "xUpdateDeviceParam"), std::vector<std::string>{"30|VERSION=" + stored});
    EXPECT_EQ(server.ObjInfo.GetHWVersion(), c.HwVersion);
  }
  PortStatus = 0;
  ASSERT_TRUE(Run(17, "<OBJID>30</OBJID>"));
  EXPECT_TRUE(CallsOf(TakeCallsAndEvents(), "xUpdateDeviceParam").empty());
}

TEST_F(RequestCodes, CommandErrorTextEndsWithTheResultByte) {
  EXPECT_EQ(CmdErrorText(0, 130), "\"" + KrnRavixResultToStr(130) + "\" Код=0x82");
  EXPECT_EQ(CmdErrorText(0, -7), "\"" + KrnRavixResultToStr(-7) + "\" Код=0xF9");
  EXPECT_EQ(CmdErrorText(61, 0), KrnGetCmdName(61) + " Код=0x00");
}

TEST_F(RequestCodes, SecurityStepOnlyForTheTwoExactNames) {
  for (const char* name : {"ADD_BAN_ALARM_INFO", "UPDATE_BAN_ALARM_INFO", "add_ban_alarm_info", "ADD_BAN_ALARM_INFO "})
    ASSERT_TRUE(Run(21, std::string("<Param>") + name + "</Param>"));
  EXPECT_EQ(CallsOf(TakeCallsAndEvents(), "DoProcessSecurityThreats").size(), 2u);
  EXPECT_THAT(DatedLogText("err"), HasSubstr("add_ban_alarm_info"));
}

// The statistics read the real monitoring tables; a fresh database is far below the
// 1000-transaction lag, so neither request may fail or leave an error behind.
TEST_F(RequestCodes, StatisticsRequestsRunOnTheReadOnlyQuery) {
  ASSERT_TRUE(Run(22, "<Param1>2021</Param1>"));
  ASSERT_TRUE(Run(22, "<Param1>256</Param1>"));
  EXPECT_THAT(DatedLogText("err"), Not(HasSubstr("DBStat")));
}

}  // namespace
}  // namespace qardoa::krn::hwtest
