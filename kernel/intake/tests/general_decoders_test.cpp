#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kernel/hardware/request_queue.h"
#include "kernel/intake/dev_message_handler.h"
#include "kernel/intake/rt_message_table.h"
#include "kernel/intake/tests/intake_fixture.h"

namespace qardoa::krn::testing {
namespace {

enum : std::int32_t {
  kCommQ0 = 6000, kProgQ0 = 6001, kCommQ6 = 6010, kProgQ6 = 6011,
  kBsServer = 6100, kBaseStation = 6101,
  kRtCtl = 6200, kRtZone104 = 6201, kRtZone110 = 6202,
};

class GeneralDecoders : public IntakeTest {
 protected:
  void SetUp() override {
    IntakeTest::SetUp();
    const auto program = [&](std::int32_t Id, std::int32_t Parent, std::int16_t Qardo) {
      ASSERT_NE(AddWith(Node(Id).Par(Parent).Type(170).La(1), [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.QardoType = Qardo; }),
                nullptr);
    };
    AddAll({Node(kCommQ0).Type(155).Sub(1).Label("Коммуникатор"), Node(kCommQ6).Type(155).Sub(1),
            Node(kBsServer).Type(164).Label("Сервер БС"), Node(kBaseStation).Par(kBsServer).Type(154).La(2)});
    program(kProgQ0, kCommQ0, 0);
    program(kProgQ6, kCommQ6, 6);
    ASSERT_NE(AddWith(Node(kRtCtl).Type(159).Sub(7), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.BsConnectType = 7; }),
              nullptr);
    AddAll({Node(kRtZone104).Par(kRtCtl).Type(157).Sub(104).La(1).Cust(6501),
            Node(kRtZone110).Par(kRtCtl).Type(157).Sub(110).La(2).Cust(6502)});
    TakeCallsAndEvents();
    TakeQueuedKrnRequests();
  }

  static bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }
};

TEST_F(GeneralDecoders, CommunicatorChannelReportAfterTheM7Decoder) {
  auto p = DevPacket(0, {0x40, 0x04});
  p->MHR.OK_id = kCommQ0;
  const std::int32_t before = handler->CountNormalMessage.load() + handler->CountUnknowMessage.load();
  Decode(*p);
  const auto calls = TakeCallsAndEvents();
  EXPECT_EQ(handler->CountNormalMessage.load() + handler->CountUnknowMessage.load(), before + 1);
  const auto writes = CallsOf(calls, "xUpdateDeviceState");
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().Args, (std::vector<std::int64_t>{kCommQ0, 109, -1, 109}));
  const auto events = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(Has(events[0].Text, "<OBJ_ID>6000</OBJ_ID>")) << events[0].Text;
  EXPECT_TRUE(Has(events[0].Text, "<CODE>585</CODE>")) << events[0].Text;
  EXPECT_TRUE(Has(events[0].Text, "<Ev_Class>" + std::to_string(0x42000) + "</Ev_Class>")) << events[0].Text;
  EXPECT_TRUE(Has(events[0].Text, "<USER_ID>" + std::to_string(kAppObjId) + "</USER_ID>")) << events[0].Text;
  const std::int32_t code = handler->WorkingCopy().MHR.MsgCode;
  EXPECT_EQ(code, 45);
}

TEST_F(GeneralDecoders, CommunicatorOfAPlainKindOnlyLogs) {
  auto p = DevPacket(0, {0x40, 0x04});
  p->MHR.OK_id = kCommQ6;
  const std::int32_t before = handler->CountNormalMessage.load() + handler->CountUnknowMessage.load();
  Decode(*p);
  const auto calls = TakeCallsAndEvents();
  EXPECT_EQ(handler->CountNormalMessage.load() + handler->CountUnknowMessage.load(), before);
  EXPECT_TRUE(CallsOf(calls, "xUpdateDeviceState").empty());
  EXPECT_TRUE(CallsOf(calls, "xLogEvent").empty());
  EXPECT_TRUE(RequestsOf(TakeQueuedKrnRequests(), 6).empty());
}

TEST_F(GeneralDecoders, BaseStationLinkLostAndRestored) {
  auto lost = DevPacket(0, {0x20, 0x03});
  lost->MHR.ComDevId = kBsServer;
  lost->ad = Chain({1, 2});
  Decode(*lost);
  const auto events = CallsOf(TakeCallsAndEvents(), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kBaseStation);
  EXPECT_EQ(events[0].Args[1], kAppObjId);
  EXPECT_EQ(events[0].Args[2], 301);
  EXPECT_EQ(events[0].Args[4], 0x42000);
  auto alarms = StandingAlarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].ObjId, kBaseStation);
  EXPECT_EQ(alarms[0].id_Glass, 13);
  EXPECT_TRUE(RequestsOf(TakeQueuedKrnRequests(), 6).empty());

  auto restored = DevPacket(0, {0x20, 0x00});
  restored->MHR.ComDevId = kBsServer;
  restored->ad = Chain({1, 2});
  Decode(*restored);
  for (const TPendingCall& written : CallsOf(TakeCallsAndEvents(), "xLogEvent"))
    EXPECT_NE(written.Args[2], 300) << "the restoration is queued, not written";
  const auto queued = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_TRUE(Has(queued[0].Text, "<CODE>300</CODE>")) << queued[0].Text;
  EXPECT_TRUE(StandingAlarms().empty());
}

TEST_F(GeneralDecoders, UnknownBaseStationIsLoggedAsUnknown) {
  for (const addr_t& chain : {Chain({1, 9}), Chain({1})}) {
    auto p = DevPacket(0, {0x20, 0x03});
    p->MHR.ComDevId = kBsServer;
    p->ad = chain;
    Decode(*p);
    const auto events = CallsOf(TakeCallsAndEvents(), "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 520);
    EXPECT_EQ(events[0].Args[0], kBsServer);
  }
  EXPECT_EQ(handler->CountUnknowMessage.load(), 2);
}

TEST(RtLevel2Table, RowsAndStateMapping) {
  struct TCase {
    std::uint8_t First, Second;
    std::int32_t Status, StatusEx, OpSubtype;
    bool Answer;
    bool Interpreted;
    std::int32_t Code;
    std::uint32_t Class;
    std::int32_t Event, Cmd;
  };
  const TCase cases[] = {
      {1, 136, 7, 18, 110, false, true, 129, 0x44000, 613, 0},
      {1, 132, 7, 19, 110, false, true, 130, 0x44000, 612, 0},
      {1, 130, 7, 0, 110, false, true, 14, 0x44000, 512, 0},
      {1, 1, 3, 4, 110, false, true, 62, 0x41000, 0, 196},
      {1, 1, 2, 17, 110, false, true, 128, 0x41000, 0, 0},
      {1, 0, 2, 0, 110, false, true, 78, 0, 0, 0},
      {1, 0, 2, 0, 103, false, true, 2, 0, 0, 0},
      {1, 0, 2, 0, 110, true, true, 2, 0, 0, 0},
      {1, 0, 3, 18, 110, false, true, 129, 0, 0, 0},
      {1, 4, 3, 60, 110, false, true, 8, 0x41000, 0, 0},
      {1, 8, 3, 1, 110, false, true, 127, 0x41000, 0, 0},
      {1, 2, 3, 0, 110, false, true, 67, 0x44000, 0, 0},
      {14, 201, 3, 0, 110, false, true, 116, 0x41000, 0, 0},
      {14, 200, 3, 0, 110, false, true, 76, 0x41000, 0, 0},
      {14, 7, 3, 0, 110, false, true, 14, 0x41000, 512, 0},
      {5, 0x42, 3, 0, 110, false, true, 5, 0x41000, 0, 0},
      {33, 0, 3, 0, 110, false, true, 92, 0x41000, 0, 0},
      {32, 0, 3, 0, 110, false, false, 0, 0, 0, 0},
      {1, 99, 3, 0, 110, false, false, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    TKrnMsgHandlerRec r{};
    r.Cust_Status = c.Status;
    r.Cust_StatusEx = c.StatusEx;
    r.OPSubtype = c.OpSubtype;
    r.IsOperatorCmdAnswer = c.Answer;
    const TRtLevel2Decision d = DecideRtLevel2(r, c.First, c.Second);
    const std::string where = std::to_string(c.First) + "," + std::to_string(c.Second);
    EXPECT_EQ(d.Interpreted, c.Interpreted) << where;
    if (!c.Interpreted) continue;
    EXPECT_EQ(d.MsgCode, c.Code) << where;
    EXPECT_EQ(d.EventClass, c.Class) << where;
    EXPECT_EQ(d.EventCode, c.Event) << where;
    EXPECT_EQ(d.CmdCode, c.Cmd) << where;
    EXPECT_EQ(d.KeyCheck, c.First == 5) << where;
  }
  const TRtLevel2Decision other = DecideRtLevel2(TKrnMsgHandlerRec{}, 77, 0);
  EXPECT_TRUE(other.Refill);
  EXPECT_EQ(other.MsgCode, 0);
  EXPECT_EQ(RtLevel2Table().size(), 17u);
  EXPECT_EQ(RtStateTable().size(), 7u);
  EXPECT_FALSE(IsRtLevel2Subtype(104));
  EXPECT_TRUE(IsRtLevel2Subtype(117));
}

TEST_F(GeneralDecoders, RtMessageOfAnUninterpretedPanelIsOnlyResolved) {
  struct TCase {
    std::int32_t La;
    bool Interpreted;
  };
  for (const TCase& c : {TCase{1, false}, TCase{2, true}}) {
    TKrnMsgHandlerRec r{};
    r.ComDevId = kRtCtl;
    r.OK_id = kRtCtl;
    const std::array<std::uint8_t, 5> d{0x01, 0x02, 0, 0, static_cast<std::uint8_t>(c.La)};
    const std::int32_t before = handler->CountNormalMessage.load() + handler->CountUnknowMessage.load();
    handler->xRTMsgParser(r, d.data(), d.size());
    EXPECT_EQ(std::int32_t(r.OP_id), c.La == 1 ? kRtZone104 : kRtZone110);
    EXPECT_EQ(handler->CountNormalMessage.load() + handler->CountUnknowMessage.load() - before, c.Interpreted ? 1 : 0)
        << c.La;
    if (c.Interpreted) {
      EXPECT_EQ(std::int32_t(r.MsgCode), 67);
    }
  }
}

TEST_F(GeneralDecoders, KeyMessageCarriesItsCode) {
  TKrnMsgHandlerRec r = MhrBuilder(0).Op(kDevice).OpKind(157, 110).Cust(kDeviceCard).Build();
  const std::array<std::uint8_t, 2> d{5, 0x42};
  handler->xRTMMsgParser_Level2(r, d.data(), d.size());
  EXPECT_EQ(std::int32_t(r.MsgCode), 5);
  EXPECT_EQ(std::int64_t(r.PINCode), 0x42);
  EXPECT_EQ(std::uint32_t(r.Mask), 0u);
}

struct TUnknownCase {
  const char* Name;
  std::int32_t ExResult, RelNum, MsgCode, ZoneNum, Logged;
  addr_t ChainAddress;
  bool Written;
  std::int32_t Code;
  std::string Text;
};

TEST_F(GeneralDecoders, UnknownMessagesBecomeEvents) {
  const TUnknownCase cases[] = {
      {"object not found", -2, 0x0305, 0, 0, 0, {}, true, 736, "{н=3:з=5}AA BB"},
      {"zone source missing", -4, 0, 0, 0, 0, {}, true, 736, "Зоны-источника нет в конфигурации"},
      {"zone missing", -4, 0, 0, 4, 0, {}, true, 736, "Зона 4 - нет в конфигурации"},
      {"zone missing after an event", -4, 0, 0, 0, 1, {}, false, 0, ""},
      {"code not interpreted", 0, 0, 33, 0, 0, Chain({1, 2}), true, 520, "[1.2]AA BB; pm=33"},
  };
  const std::array<std::uint8_t, 2> d{0xAA, 0xBB};
  for (const TUnknownCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKrnMsgHandlerRec r{};
    r.MHExResult = c.ExResult;
    r.RelNum = c.RelNum;
    r.MsgCode = c.MsgCode;
    r.zoneNum = c.ZoneNum;
    r.LoggedEventCount = c.Logged;
    r.ChainAddress = c.ChainAddress;
    r.OP_id = kDevice;
    const std::int32_t counted = handler->CountUnknowMessage.load();
    handler->UnknownMsgToLog(r, d.data(), d.size(), nullptr);
    EXPECT_EQ(handler->CountUnknowMessage.load(), counted + 1);
    const auto events = CallsOf(TakeCallsAndEvents(), "xLogEvent");
    ASSERT_EQ(events.size(), c.Written ? 1u : 0u);
    if (!c.Written) continue;
    EXPECT_EQ(events[0].Args[0], kDevice);
    EXPECT_EQ(events[0].Args[1], kAppObjId);
    EXPECT_EQ(events[0].Args[2], c.Code);
    EXPECT_EQ(events[0].Args[4], 0x42000);
    EXPECT_EQ(events[0].Text, c.Text);
  }
}

TEST_F(GeneralDecoders, RecordAsOneEvent) {
  TKrnMsgHandlerRec key = MhrBuilder(0).Op(kDevice).Cust(kDeviceCard).Event(497, 0x41000).Pin(0x005566778899).Xo(-1).Build();
  key.ComDevId = kRtCtl;
  xMHR_2_log(key, "ключ", DM, false, false);
  auto events = CallsOf(TakeCallsAndEvents(), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Text, "005566778899");
  EXPECT_EQ(events[0].Args[0], kDevice);
  EXPECT_EQ(events[0].Args[1], kRtCtl);
  EXPECT_EQ(std::int32_t(key.LoggedEventCount), 1);

  for (const std::string& text : {std::string("x"), std::string()}) {
    TKrnMsgHandlerRec wardex = MhrBuilder(0).Op(kDevice).Event(100, 0x40000).Build();
    wardex.ComDevId = std::numeric_limits<std::int32_t>::max();
    xMHR_2_log(wardex, text, DM, false, false);
    events = CallsOf(TakeCallsAndEvents(), "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Text, text.empty() ? "Кардо-Wardex" : "Кардо-Wardex: x");
    EXPECT_EQ(events[0].Args[1], kAppObjId);
  }

  TKrnMsgHandlerRec loop = MhrBuilder(0).Op(kDevice).Loop(kLoop1, 1).Event(100, 0x40000).Build();
  xMHR_2_log(loop, "t", DM, true, true);
  EXPECT_TRUE(CallsOf(TakeCallsAndEvents(), "xLogEvent").empty());
  const auto queued = RequestsOf(TakeQueuedKrnRequests(), 6);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("<OBJ_ID>100</OBJ_ID>"), std::string::npos) << "the loop is skipped";
}

}  // namespace
}  // namespace qardoa::krn::testing
