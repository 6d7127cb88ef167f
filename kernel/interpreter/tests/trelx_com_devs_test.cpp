// The communication-device table update of the interpreter, against a recording table.
#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/interpreter/support_routines.h"
#include "kernel/interpreter/tests/interpreter_test_kit.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/transport/client_sends.h"

namespace qardoa::krn::testing {
namespace {

struct TrelxUpdateCall {
  std::int32_t obj, comDev, state, mode, chnType, chnState;
  bool operator==(const TrelxUpdateCall&) const = default;
};

class RecordingComDevTable : public TTrelxConTable {
 public:
  bool GetRowFromTrelxConTable(std::int32_t ObjId, TTrelxConTableRec& Row, std::string_view,
                               bool) override {
    Asked.push_back(ObjId);
    if (!HasRow) return false;
    Row = RowValue;
    return true;
  }
  std::int32_t UpdateTrelxComDev(std::int32_t ObjId, std::int32_t ComDevId, std::int32_t State,
                                 std::string_view, std::int32_t Mode, std::int32_t ChnType,
                                 std::int32_t ChnState) override {
    Updates.push_back({ObjId, ComDevId, State, Mode, ChnType, ChnState});
    return Bits;
  }
  bool UpdateTrelxComDevChn(std::int32_t ObjId, std::int32_t ChnKind, std::string_view) override {
    Kinds.emplace_back(ObjId, ChnKind);
    return true;
  }
  std::int32_t QueryRDLState(const TKrnMsgHandlerRec&, bool) override { return Rdl; }
  void UpdateRDLState(std::int32_t ObjId, std::int32_t State) override { Stored.emplace_back(ObjId, State); }
  bool IsCurComDevValid(std::int32_t, bool& Traditional, std::string_view) override {
    Traditional = TraditionalChannel;
    return true;
  }
  bool IsTheSameComp(std::int32_t, std::int32_t) override { return SameComp; }

  std::vector<std::int32_t> Asked;
  std::vector<TrelxUpdateCall> Updates;
  std::vector<std::pair<std::int32_t, std::int32_t>> Kinds;
  std::vector<std::pair<std::int32_t, std::int32_t>> Stored;
  bool HasRow = true;
  TTrelxConTableRec RowValue{};
  std::int32_t Bits = 0;
  std::int32_t Rdl = 0;
  bool TraditionalChannel = false;
  bool SameComp = false;
};

class TrelxComDevsTest : public InterpreterTest {
 protected:
  void SetUp() override {
    auto table = std::make_unique<RecordingComDevTable>();
    trelx = table.get();
    TObjCacheParts parts;
    parts.TrelxConTable = std::move(table);
    SetUpCache(std::move(parts));
    // A radio module without a link unit of its own between the device and a loop's sender.
    Add(Node(120).Par(kDevice).Type(157).Sub(210));
  }

  RecordingComDevTable* trelx = nullptr;
};

TEST_F(TrelxComDevsTest, BreakInWithoutLoopOnlyMarksTheCommunicationDevice) {
  TKrnMsgHandlerRec rec = MhrBuilder(17).Op(kDevice).ComDev(60).Build();
  EXPECT_TRUE(UpdateTrelxComDevs(rec, DM));
  EXPECT_EQ(trelx->Updates, (std::vector<TrelxUpdateCall>{{kDevice, 60, -1, 2, -1, -1}}));
  EXPECT_TRUE(trelx->Asked.empty());
}

TEST_F(TrelxComDevsTest, KernelMadeMessagesAreSkipped) {
  TKrnMsgHandlerRec rec = MhrBuilder(14).Op(kDevice).ComDev(0x7FFFFFFE).Build();
  EXPECT_FALSE(UpdateTrelxComDevs(rec, DM));
  EXPECT_TRUE(trelx->Asked.empty());
}

TEST_F(TrelxComDevsTest, WalkClimbsOverGroup200ToTheLinkUnit) {
  trelx->RowValue.ComDevId = 0;
  TKrnMsgHandlerRec rec = MhrBuilder(14).Op(120).ComDev(60).Build();
  EXPECT_TRUE(UpdateTrelxComDevs(rec, DM));
  EXPECT_EQ(trelx->Asked, (std::vector<std::int32_t>{kDevice}));
  // No device in use yet: the message's device is taken with mode 9.
  EXPECT_EQ(trelx->Updates, (std::vector<TrelxUpdateCall>{{kDevice, 60, 8, 9, -1, 0}}));
}

TEST_F(TrelxComDevsTest, MissingRowIsLogged) {
  trelx->HasRow = false;
  TKrnMsgHandlerRec rec = MhrBuilder(14).Op(kDevice).ComDev(60).Build();
  EXPECT_FALSE(UpdateTrelxComDevs(rec, DM));
  EXPECT_NE(ErrorLog().find("Нет в таблице Трелкс! {Id=7, №, \"Прибор\" }"), std::string::npos);
}

TEST_F(TrelxComDevsTest, ChannelFailures) {
  struct Case {
    const char* what;
    std::int32_t code;
    std::int32_t rowComDev;
    bool sameComp;
    std::int32_t newCode, eventCode;
    std::vector<TrelxUpdateCall> updates;
  };
  const Case cases[] = {
      {"another computer's device", 41, 61, false, 41, 650, {{kDevice, 60, 1, 1, -1, 0}}},
      {"same computer: both devices", 321, 61, true, 323, 0,
       {{kDevice, 60, 1, 1, -1, 0}, {kDevice, 61, 1, 1, -1, 0}}},
      {"the device in use", 321, 60, false, 323, 0, {{kDevice, 60, 1, 1, -1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trelx->Updates.clear();
    trelx->RowValue.ComDevId = c.rowComDev;
    trelx->SameComp = c.sameComp;
    TKrnMsgHandlerRec rec = MhrBuilder(c.code).Op(kDevice).ComDev(60).Build();
    EXPECT_TRUE(UpdateTrelxComDevs(rec, DM));
    EXPECT_EQ(+rec.MsgCode, c.newCode);
    EXPECT_EQ(+rec.EventCode, c.eventCode);
    EXPECT_EQ(trelx->Updates, c.updates);
  }
}

TEST_F(TrelxComDevsTest, RecoveryOfTheChannelInUseAsksForTheChannelState) {
  trelx->RowValue.ComDevId = 60;
  TKrnMsgHandlerRec rec = MhrBuilder(42).Op(kDevice).Cust(kDeviceCard).ComDev(60, 164, 1).Build();
  EXPECT_TRUE(UpdateTrelxComDevs(rec, DM));
  EXPECT_EQ(+rec.MsgCode, 324);
  EXPECT_EQ(trelx->Stored, (std::vector<std::pair<std::int32_t, std::int32_t>>{{kDevice, 0x20}}));
  const auto commands = CallsOf(TakeCallsAndEvents(), "KrnBuildAndRunCommand");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].Args[2], 61);
  EXPECT_EQ(trelx->Kinds, (std::vector<std::pair<std::int32_t, std::int32_t>>{{kDevice, 0x10000000}}));
  EXPECT_EQ(trelx->Updates, (std::vector<TrelxUpdateCall>{{kDevice, 60, 8, 1, -1, 0x20}}));
}

TEST_F(TrelxComDevsTest, AnotherChannelTakesOver) {
  trelx->RowValue.ComDevId = 61;
  for (const bool traditional : {true, false}) {
    trelx->Updates.clear();
    trelx->TraditionalChannel = traditional;
    TKrnMsgHandlerRec rec = MhrBuilder(322).Op(kDevice).ComDev(60).Build();
    rec.MsgCode = 42;
    EXPECT_TRUE(UpdateTrelxComDevs(rec, DM));
    EXPECT_EQ(+rec.MsgCode, traditional ? 326 : 324);
    EXPECT_EQ(trelx->Updates, (std::vector<TrelxUpdateCall>{{kDevice, 60, 8, traditional ? 1 : 3, -1, 0}}));
  }
}

TEST(ShowPhoto, NoticeGoesToThePhotoApplications) {
  TakeSentClientXml();
  SendShowPhotoToClients(100, 7, 9, "Иванов И.И.", "доп", "охранник", 0, "45 01", "123456", "ОВД",
                         "01.01.2001", 110);
  const auto sent = TakeSentClientXml();
  ASSERT_EQ(sent.size(), 5u);
  const std::int32_t apps[] = {4, 24, 25, 29, 30};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(sent[i].AcCode, apps[i]);
  EXPECT_EQ(sent[0].Xml,
            "<SHOW_PHOTO><ID_OWNER>7</ID_OWNER><CODE>110</CODE><ID_OBJ>100</ID_OBJ><ADD_INFO>доп</ADD_INFO>"
            "<OWNER_NAME>Иванов И.И.</OWNER_NAME><ID_PHOTO>9</ID_PHOTO><DATE_TIME></DATE_TIME>"
            "<XO_DUTY>охранник</XO_DUTY><XO_PASSPORT_NUM>123456</XO_PASSPORT_NUM>"
            "<XO_PASSPORT_AGENCY>ОВД</XO_PASSPORT_AGENCY><XO_PASSPORT_SER>45 01</XO_PASSPORT_SER>"
            "<XO_PASSPORT_DATE>01.01.2001</XO_PASSPORT_DATE></SHOW_PHOTO>");
}

TEST_F(TrelxComDevsTest, AccessControlLogLine) {
  KrnDiskFreeBytes.store(std::int64_t{1} << 40);
  const std::string file = GetDatedLogFileName("CKUD", "log", -1);
  ASSERT_FALSE(file.empty());
  std::filesystem::remove(file);
  LogCkudPass(kDevice, 0, kLoop1, kLoop2, 0xAB, "Проход", "разрешён");
  LogCkudPass(kDevice, 0, kLoop1, 0, 0, "Проход", "слейв");
  LogCkudPass(4444, 0, 0, 0, 0, "Проход", "нет");
  const std::string log = test::ReadFile(file);
  EXPECT_NE(log.find("Проход \"\"->П.Н. \"\" <0000000000AB> разрешён \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Проход П.Н. \"\" слейв \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Проход Unknown device нет \r\n"), std::string::npos) << log;
}

TEST_F(TrelxComDevsTest, SensorByteOfTheMessagesZone) {
  std::uint8_t old = 0xFF;
  TKrnMsgHandlerRec rec = MhrBuilder(194).Op(kDevice).Loop(kLoop1).Build();
  TMHFrame frame(DM, rec, 0, 0, nullptr);
  NodeOf(kLoop1)->ObjInfo.LayoutA.IntOPSensors = 3;
  EXPECT_TRUE(SetZoneIntOPSensors(frame, rec, 1, 9, old));
  EXPECT_EQ(old, 3);
  EXPECT_EQ(NodeOf(kLoop1)->ObjInfo.LayoutA.IntOPSensors, 9);
  EXPECT_EQ(+rec.cust_id, kLoop1Card);

  TKrnMsgHandlerRec gone = MhrBuilder(194).Op(kDevice).Loop(4444).Build();
  TMHFrame goneFrame(DM, gone, 0, 0, nullptr);
  EXPECT_FALSE(SetZoneIntOPSensors(goneFrame, gone, 1, 9, old));
  EXPECT_EQ(+gone.MHExResult, -4);
  EXPECT_EQ(+gone.MHResult, -2);
}

TEST_F(TrelxComDevsTest, ForwardedCaseOpeningWithoutTamperSupervisionIsWrittenHere) {
  TKrnMsgHandlerRec rec = MhrBuilder(142).Op(kDevice).Cust(kDeviceCard).Build();
  TMHFrame frame(DM, rec, 0, 0, nullptr);
  frame.Spare = rec;
  EXPECT_TRUE(ForwardMHRCopy(frame, frame.Spare, 0, 53, 4, "корпус", 0));
  const auto events = CallsOf(TakeCallsAndEvents(), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 290);
  EXPECT_EQ(events[0].Args[4], 0x44000);
  EXPECT_EQ(+frame.Spare.MsgCode, 53);
  EXPECT_EQ(+frame.Spare.PINCode, 4);
  ASSERT_NE(frame.Spare.AddInfo, nullptr);
  EXPECT_EQ(*frame.Spare.AddInfo, "корпус");
  EXPECT_EQ(+rec.MsgCode, 142);
}

}  // namespace
}  // namespace qardoa::krn::testing
