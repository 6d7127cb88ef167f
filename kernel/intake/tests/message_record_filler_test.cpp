#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/intake/dev_message_handler.h"
#include "kernel/intake/tests/intake_fixture.h"

namespace qardoa::krn::testing {
namespace {

// Devices of the tree, by what each case needs.
enum : std::int32_t {
  kCtl20 = 5000, kZone610 = 5001, kZone110 = 5002,
  kCtl7 = 5010, kPanel4 = 5011, kChildPanel = 5012, kChildLoop3 = 5013, kPanel4Loop3 = 5014,
  kCtl7b = 5020, kZone351 = 5021, kModule1 = 5022, kModule2 = 5023, kModule1Loop2 = 5024, kModule2Loop20 = 5025,
  kComm = 5030, kProgram = 5031, kTerminal = 5032, kZoneOfTerminal = 5033,
  kCommWithoutProgram = 5040,
};

class RecordFiller : public IntakeTest {
 protected:
  void SetUp() override {
    IntakeTest::SetUp();
    const auto controller = [&](std::int32_t Id, std::int32_t ConnectType) {
      ASSERT_NE(AddWith(Node(Id).Type(159).Sub(7).Label("Контроллер"),
                        [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.BsConnectType = ConnectType; }),
                nullptr);
    };
    controller(kCtl20, 20);
    controller(kCtl7, 7);
    controller(kCtl7b, 7);
    AddAll({Node(kZone610).Par(kCtl20).Type(157).Sub(610).La(3).Cust(5501),
            Node(kZone110).Par(kCtl20).Type(157).Sub(110).La(5),
            Node(kPanel4).Par(kCtl7).Type(157).Sub(4).La(2).Cust(5511),
            Node(kChildPanel).Par(kPanel4).Type(157).Sub(5).La(1).Cust(5512),
            Node(kZone351).Par(kCtl7b).Type(157).Sub(351).La(4).Cust(5521),
            Node(kModule1).Par(kZone351).Type(157).Sub(1).La(1),
            Node(kModule2).Par(kZone351).Type(157).Sub(1).La(2),
            Node(kComm).Type(155).Sub(1).Label("Коммуникатор"),
            Node(kProgram).Par(kComm).Type(170).La(1),
            Node(kTerminal).Par(kProgram).Type(157).Sub(12).La(1),
            Node(kZoneOfTerminal).Par(kTerminal).Type(157).Sub(110).La(1),
            Node(kCommWithoutProgram).Type(155).Sub(1)});
    // Loops of a partition.
    for (const NodeSpec& loop : {Node(kChildLoop3).Par(kChildPanel).Type(162).Sub(1).La(3).Cust(5513),
                                 Node(kPanel4Loop3).Par(kPanel4).Type(162).Sub(1).La(3).Cust(5514),
                                 Node(kModule1Loop2).Par(kModule1).Type(162).Sub(1).La(2).Cust(5524),
                                 Node(kModule2Loop20).Par(kModule2).Type(162).Sub(1).La(20).Cust(5525)})
      ASSERT_NE(AddWith(loop, [](TKrnConfigTreeNodeRec2& r) { r.ZONE_ID = 7000; }), nullptr);
  }

  std::int32_t Fill(TKrnMsgHandlerRec& r, const std::array<std::uint8_t, 7>& d) {
    return handler->FillNonPrepareMHR(r, d.data(), static_cast<std::int64_t>(d.size()));
  }
};

TEST_F(RecordFiller, ResolvesZoneObjectsLoopsAndSlaves) {
  struct TCase {
    const char* Name;
    std::int32_t ComDev;
    std::int32_t Qardo;
    std::array<std::uint8_t, 7> Data;
    std::int32_t Result;
    std::function<void(const TKrnMsgHandlerRec&)> Check;
  };
  const TCase cases[] = {
      {"mask message of a zone object behind a controller", kCtl20, 0, {0x60, 0x11, 0, 0x05, 3, 0, 0}, 2,
       [](const TKrnMsgHandlerRec& r) {
         EXPECT_EQ(std::int32_t(r.OP_id), kZone610);
         EXPECT_EQ(std::uint32_t(r.Mask), 0x11u + 256u * 5u);
         EXPECT_EQ(std::int32_t(r.ShleifNum), 0);
         EXPECT_EQ(std::int32_t(r.zoneNum), 0);
         EXPECT_EQ(std::int32_t(r.QardoType), 19) << "a controller of kind 20 speaks the 19 protocol";
       }},
      {"loop beyond four moves to the child panel", kCtl7, 0, {0x01, 0, 0, 7, 2, 0, 0}, 2,
       [](const TKrnMsgHandlerRec& r) {
         EXPECT_EQ(std::int32_t(r.OP_id), kChildPanel);
         EXPECT_EQ(std::int32_t(r.ShleifNum), 3);
         EXPECT_EQ(std::int32_t(r.ShleifId), kChildLoop3);
         EXPECT_TRUE(bool(r.IsShifted));
         EXPECT_FALSE(bool(r.UnknownZone));
         EXPECT_EQ(std::int32_t(r.Master_id), kPanel4);
       }},
      {"loop three keeps the panel with its child as slave", kCtl7, 0, {0x01, 0, 0, 3, 2, 0, 0}, 2,
       [](const TKrnMsgHandlerRec& r) {
         EXPECT_EQ(std::int32_t(r.OP_id), kPanel4);
         EXPECT_EQ(std::int32_t(r.SlaveId), kChildPanel);
         EXPECT_TRUE(bool(r.HasSlave));
         EXPECT_EQ(std::int32_t(r.ShleifId), kPanel4Loop3);
         EXPECT_FALSE(bool(r.IsShifted));
       }},
      {"module zone 22 is loop 2 of module 1", kCtl7b, 0, {0x01, 0, 0, 22, 4, 0, 0}, 2,
       [](const TKrnMsgHandlerRec& r) {
         EXPECT_EQ(std::int32_t(r.OP_id), kModule1);
         EXPECT_EQ(std::int32_t(r.ShleifNum), 2);
         EXPECT_EQ(std::int32_t(r.ShleifId), kModule1Loop2);
         EXPECT_EQ(std::int32_t(r.zoneNum), 22);
         EXPECT_FALSE(bool(r.UnknownZone));
       }},
      {"module zone 60 is loop 20 of module 2", kCtl7b, 0, {0x01, 0, 0, 60, 4, 0, 0}, 2,
       [](const TKrnMsgHandlerRec& r) {
         EXPECT_EQ(std::int32_t(r.OP_id), kModule2);
         EXPECT_EQ(std::int32_t(r.ShleifNum), 20);
         EXPECT_EQ(std::int32_t(r.ShleifId), kModule2Loop20);
       }},
      {"key-holder number in the high nibble", kComm, 24, {0x01, 0, 0, 0x35, 1, 0, 0}, 1,
       [](const TKrnMsgHandlerRec& r) {
         EXPECT_EQ(std::int32_t(r.UT_id), kTerminal);
         EXPECT_EQ(std::int32_t(r.OP_id), kZoneOfTerminal);
         EXPECT_EQ(std::int32_t(r.Cust_CurrentXoNum), 3);
         EXPECT_EQ(std::int32_t(r.zoneNum), 5);
         EXPECT_EQ(std::int32_t(r.ShleifNum), 5);
         EXPECT_TRUE(bool(r.UnknownZone)) << "no loop 5";
       }},
      {"zone object without a card", kCtl20, 0, {0x01, 0, 0, 0, 5, 0, 0}, 1,
       [](const TKrnMsgHandlerRec& r) {
         EXPECT_EQ(std::int32_t(r.OP_id), kZone110);
         EXPECT_TRUE(bool(r.IsBranchCard));
       }},
      {"communicator without object program", kCommWithoutProgram, 0, {0x01, 0, 0, 0, 0, 0, 0}, -1,
       [](const TKrnMsgHandlerRec&) {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKrnMsgHandlerRec r{};
    r.ComDevId = c.ComDev;
    r.OK_id = c.ComDev;
    r.QardoType = c.Qardo;
    EXPECT_EQ(Fill(r, c.Data), c.Result);
    c.Check(r);
  }
}

TEST_F(RecordFiller, UnknownDevicesGiveMinusTwoOrThree) {
  struct TCase {
    std::int32_t ComDev, OpId, Result;
  };
  for (const TCase& c : {TCase{0, 0, -2}, TCase{999999, 0, -2}, TCase{999999, 77, -3}, TCase{kCtl7, 0, -2}}) {
    TKrnMsgHandlerRec r{};
    r.ComDevId = c.ComDev;
    r.OP_id = c.OpId;
    // A controller of kind 7 with no zone object at address 9.
    EXPECT_EQ(Fill(r, {0x01, 0, 0, 1, 9, 0, 0}), c.Result) << c.ComDev << "/" << c.OpId;
    EXPECT_EQ(std::int32_t(r.MHExResult), -2) << c.ComDev << "/" << c.OpId;
  }
}

TEST_F(RecordFiller, RelativeNumberWithoutARangeNamesNoZoneObject) {
  for (const std::int32_t qardo : {0, 16, 19, 21}) {
    TKrnMsgHandlerRec r{};
    r.ComDevId = kComm;
    r.OK_id = kComm;
    r.QardoType = qardo;
    EXPECT_EQ(Fill(r, {0x01, 0, 0, 0x17, 0x02, 0, 0}), -2) << qardo;
    EXPECT_EQ(std::int32_t(r.MHExResult), -2) << qardo;
    EXPECT_EQ(std::int32_t(r.RelNum), 0x0217) << qardo;
  }
}

TEST_F(RecordFiller, NetworkNodeChannelReturnsAtOnce) {
  TKrnMsgHandlerRec r{};
  r.ComDevId = kComm;
  r.ComDevType = 156;
  r.ComDevSubtype = 34;
  r.MHExResult = 7;
  r.Mask = 0x99;
  EXPECT_EQ(Fill(r, {0x01, 0x02, 0, 0, 0, 0, 0}), 7);
  EXPECT_EQ(std::uint32_t(r.Mask), 0x99u);
}

TEST_F(RecordFiller, BytesBeyondAShortMessageReadAsZero) {
  // A two-byte message in a buffer whose later bytes name the panel and a loop.
  const std::array<std::uint8_t, 7> buffer{0x01, 0x02, 0, 7, 2, 0, 0x55};
  TKrnMsgHandlerRec r{};
  r.ComDevId = kCtl7;
  EXPECT_EQ(handler->FillNonPrepareMHR(r, buffer.data(), 2), -2);
  EXPECT_EQ(std::int32_t(r.RelNum), 0);
  EXPECT_EQ(std::uint32_t(r.AlarmMask), 0u);
  TKrnMsgHandlerRec negative{};
  negative.ComDevId = kCtl7;
  EXPECT_EQ(handler->FillNonPrepareMHR(negative, buffer.data(), -5), -2);
  EXPECT_EQ(std::uint32_t(negative.Mask), 0u);
}

TEST_F(RecordFiller, TerminalOfAControllerAndOfAProgram) {
  TKrnMsgHandlerRec r{};
  r.OK_id = kCtl20;
  const std::array<std::uint8_t, 7> toZone{0x01, 0, 0, 0, 3, 0, 0};
  EXPECT_TRUE(handler->GetUtInfo(r, toZone.data(), 7));
  EXPECT_EQ(std::int32_t(r.UT_id), kCtl20);
  EXPECT_EQ(std::int32_t(r.OP_id), kZone610);

  TKrnMsgHandlerRec t{};
  t.OK_id = kComm;
  t.QardoType = 24;
  const std::array<std::uint8_t, 7> terminal{0x01, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(handler->GetUtInfo(t, terminal.data(), 7));
  EXPECT_EQ(std::int32_t(t.UT_id), kTerminal);
  EXPECT_EQ(std::int32_t(t.UTSubtype), 12);

  TKrnMsgHandlerRec none{};
  none.OK_id = kCommWithoutProgram;
  EXPECT_FALSE(handler->GetUtInfo(none, terminal.data(), 7));
  EXPECT_EQ(std::int32_t(none.UT_id), -1);
}

TEST_F(RecordFiller, MissingZoneIsLoggedOnRequest) {
  TKrnMsgHandlerRec r{};
  r.OP_id = kZone351;
  r.ShleifNum = 9;
  r.ShleifId = -1;
  r.EventCode = 512;
  r.MsgId = 77;
  EXPECT_FALSE(handler->FillZoneInfo(r, true));
  const auto events = CallsOf(TakeCallsAndEvents(), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kZone351);
  EXPECT_EQ(events[0].Args[2], 512);
  EXPECT_EQ(events[0].Args[4], 0x42000);
  EXPECT_EQ(events[0].Text, "Зона 9 - нет в конфигурации");

  TKrnMsgHandlerRec found{};
  found.OP_id = kModule2;
  found.ShleifNum = 20;
  found.ShleifId = -1;
  EXPECT_TRUE(handler->FillZoneInfo(found, true));
  EXPECT_EQ(std::int32_t(found.ShleifId), kModule2Loop20);
  EXPECT_TRUE(CallsOf(TakeCallsAndEvents(), "xLogEvent").empty());
}

}  // namespace
}  // namespace qardoa::krn::testing
