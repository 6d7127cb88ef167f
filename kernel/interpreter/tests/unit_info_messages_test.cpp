// Codes 328, 329 and 332: SIM balances, modem identifiers and the network's balance text.
#include "kernel/interpreter/unit_info_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dbops/alarm_lookups.h"
#include "kernel/interpreter/tests/arming_test_kit.h"
#include "kernel/vehicles/obj_rom_xml.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;
constexpr std::int32_t kNoBalance = 0x7FFFFFFF;

TEST(SimBalanceEvent, TextsAndOutcomes) {
  const struct {
    std::uint8_t sim;
    bool control;
    std::int32_t balance, limit;
    std::uint32_t evClass;
    std::int32_t event;
    const char* text;
    const char* panel;
    bool normal, low;
  } cases[] = {
      {2, true, 150, 100, 0x40000, 143, "SIM 2 Баланс в норме.", "SIM 2", true, false},
      {2, true, 100, 100, 0x40000, 143, "SIM 2 Баланс в норме.", "SIM 2", true, false},
      {2, true, 50, 100, 0x44000, 180, "SIM 2 Баланс ниже критического. Пополнить баланс.", "SIM 2", false, true},
      {1, true, 50, kNoBalance, 0x42400, 0, "SIM 1: Баланс 50р.: Лимит не получен",
       "SIM 1: Баланс 50р.: Лимит не получен", false, false},
      {1, true, kNoBalance, 10, 0x42400, 0, "SIM 1: Баланс не получен Лимит 10р.",
       "SIM 1: Баланс не получен Лимит 10р.", false, false},
      {1, false, kNoBalance, kNoBalance, 0x40400, 0, "SIM 1: Баланс не получен", "SIM 1: Баланс не получен", false,
       false},
      {1, false, -70, 20, 0x40400, 0, "SIM 1: Баланс -70р. Лимит 20р.", "SIM 1: Баланс -70р. Лимит 20р.", false,
       false},
      {0, false, 5, kNoBalance, 0x40400, 0, ": Баланс 5р.", ": Баланс 5р.", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TSimBalanceEvent e = SimBalanceEvent(c.sim, c.control, c.balance, c.limit);
    EXPECT_EQ(e.EventClass, c.evClass);
    EXPECT_EQ(e.EventCode, c.event);
    EXPECT_EQ(e.EventText, c.text);
    EXPECT_EQ(e.PanelText, c.panel);
    EXPECT_EQ(e.Normal, c.normal);
    EXPECT_EQ(e.Low, c.low);
  }
}

TEST(SimLimitControl, OneBitPerSimAndNothingPastTheByte) {
  EXPECT_FALSE(SimLimitControl(0, 0xFF));
  EXPECT_TRUE(SimLimitControl(1, 0x01));
  EXPECT_FALSE(SimLimitControl(2, 0x01));
  EXPECT_TRUE(SimLimitControl(2, 0x02));
  EXPECT_TRUE(SimLimitControl(8, 0x80));
  EXPECT_FALSE(SimLimitControl(9, 0xFF));
  EXPECT_FALSE(SimLimitControl(200, 0xFF));
}

TEST(FindBalanceInText, PositionMarkAndSign) {
  const struct {
    const char* text;
    bool found;
    std::int32_t value;
  } cases[] = {
      {"Баланс: 123.45 р.", true, 123},
      {"Balance -50 rub", true, -50},
      {"Ваш баланс минус 30 руб", true, -30},
      {"ваш баланс МиНуС 30", true, -30},
      {"Balance minus 7 rub", true, -7},
      {"минус 1 баланс", true, -1},
      {"   Сумма 5   ", true, 5},
      {"Счёт 1234567 р", true, 123456},
      {"Счёт:42 р", true, 42},
      {"12345 руб на счёте", false, 0},
      {"Итого=100 руб", false, 0},
      {"Баланс неизвестен", false, 0},
      {"abc 12", false, 0},
      // Positions are characters: the number starts at the fifth, not at byte eight.
      {"Бал 12 руб", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t value = 0;
    EXPECT_EQ(FindBalanceInText(c.text, value), c.found);
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(ObjRomXml, BalanceElementsLeaveOutWhatWasNotReported) {
  TDM_44 dm("", "", "", "test");
  const TDateTime dt = 46000.5;
  const std::string balance = GetXmlTagObjRom(dm, 300, 150, dt);
  EXPECT_EQ(balance.rfind("<OBJROM><TYPE>300</TYPE><DATA>150</DATA><DT>", 0), 0u) << balance;
  EXPECT_TRUE(GetXmlTagObjRom(dm, 0, 1, dt).empty());
  EXPECT_EQ(GetXmlObjRomBalance(dm, 2, 150, 100, 1, dt, false),
            balance + GetXmlTagObjRom(dm, 301, 100, dt) + GetXmlTagObjRom(dm, 302, 1, dt));
  EXPECT_EQ(GetXmlObjRomBalance(dm, 1, kNoBalance, 10, 5, dt, true), GetXmlTagObjRom(dm, 351, 10, dt));
  EXPECT_TRUE(GetXmlObjRomBalance(dm, 3, 1, 2, 0, dt, false).empty());
  EXPECT_EQ(GetXmlObjRomBattery(dm, 80, 20, 60, dt),
            GetXmlTagObjRom(dm, 450, 80, dt) + GetXmlTagObjRom(dm, 451, 20, dt) + GetXmlTagObjRom(dm, 452, 60, dt));
}

class UnitInfoTest : public ArmingTest {
 protected:
  static constexpr std::int32_t kUnit = 140;
  static constexpr std::int32_t kUnitCard = 540;
  void SetUp() override {
    ArmingTest::SetUp();
    Add(Node(kUnit).Par(kComp).Type(157).Sub(412).Cust(kUnitCard).Flags(1).Label("Блок"));
    TakeQueuedKrnRequests();
  }
  static TKrnMsgHandlerRec Balance(std::uint8_t Sim, std::uint8_t Control, std::int32_t B, std::int32_t L) {
    TKrnMsgHandlerRec rec = MhrBuilder(328).Op(kUnit).OpKind(157, 412).Cust(kUnitCard).Event(175).Build();
    rec.RelNum = Sim | (Control << 8);
    rec.PINCode = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(L)) << 32) |
                                            static_cast<std::uint32_t>(B));
    rec.MsgDT = 46000.25;
    return rec;
  }
  static std::vector<std::string> RomRequests() {
    std::vector<std::string> bodies;
    for (const TQueuedKrnRequest& r : RequestsOf(TakeQueuedKrnRequests(), 20)) bodies.push_back(r.Text);
    return bodies;
  }
  static std::size_t SimAlarms() {
    std::size_t n = 0;
    for (const TAlarmRec& a : StandingAlarms())
      if (a.ObjId == kUnit && a.id_Glass == 14) ++n;
    return n;
  }
};

TEST_F(UnitInfoTest, LowBalanceRaisesTheSimAlarmAndTheNextNormalOneRemovesIt) {
  TKrnMsgHandlerRec low = Balance(2, 0x02, 50, 100);
  auto calls = RunAndTake(low);
  auto events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 180);
  EXPECT_EQ(events[0].Text, "SIM 2 Баланс ниже критического. Пополнить баланс.");
  EXPECT_EQ(SimAlarms(), 1u);
  EXPECT_NE(xGetAlarmIdByOpIDAndTag(DM, kUnit, 14, 2, false), 0u);
  const auto rom = RomRequests();
  ASSERT_EQ(rom.size(), 1u);
  EXPECT_NE(rom[0].find("<TYPE>300</TYPE><DATA>50</DATA>"), std::string::npos) << rom[0];
  EXPECT_NE(rom[0].find("<TYPE>301</TYPE><DATA>100</DATA>"), std::string::npos) << rom[0];
  EXPECT_NE(rom[0].find("<TYPE>302</TYPE><DATA>1</DATA>"), std::string::npos) << rom[0];

  TKrnMsgHandlerRec normal = Balance(2, 0x02, 150, 100);
  calls = RunAndTake(normal);
  events = CallsOf(calls, "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 143);
  EXPECT_EQ(events[0].Args[4], 0x40000);
  EXPECT_EQ(events[0].Text, "SIM 2 Баланс в норме.");
  EXPECT_EQ(SimAlarms(), 0u);
}

TEST_F(UnitInfoTest, ReportWithoutLimitControlKeepsTheRecordsCode) {
  TKrnMsgHandlerRec rec = Balance(1, 0x02, kNoBalance, kNoBalance);
  const auto events = CallsOf(RunAndTake(rec), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 175);
  EXPECT_EQ(events[0].Args[4], 0x40400);
  EXPECT_EQ(events[0].Text, "SIM 1: Баланс не получен");
  // Nothing was reported but the control flag, which is stored.
  const auto rom = RomRequests();
  ASSERT_EQ(rom.size(), 1u);
  EXPECT_EQ(rom[0].find("<TYPE>250</TYPE>"), std::string::npos);
  EXPECT_NE(rom[0].find("<TYPE>252</TYPE><DATA>0</DATA>"), std::string::npos);
}

TEST_F(UnitInfoTest, UnknownSimNumberStoresNothing) {
  TKrnMsgHandlerRec rec = Balance(12, 0xFF, 10, 5);
  const auto events = CallsOf(RunAndTake(rec), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[4], 0x40400);
  EXPECT_EQ(events[0].Text, ": Баланс 10р. Лимит 5р.");
  EXPECT_TRUE(RomRequests().empty());
}

TEST_F(UnitInfoTest, ModemIdentifiersAreCheckedByTheirLength) {
  const struct {
    const char* info;
    std::int32_t result;
    std::vector<std::int64_t> classes;
    std::vector<std::string> texts;
  } cases[] = {
      {"info", 0x1001, {}, {}},
      {"Ответ: Info  imei 35123456789012 iccid1 89701012345678901234", 0x1001, {0x44400, 0x40400},
       {"Неверное значение IMEI\"35123456789012\"", "SIM1: ICCID: 89701012345678901234"}},
      {"INFO ICCID2 897010123456789012", 0x1001, {0x40400}, {"SIM2: ICCID: 897010123456789012"}},
      {"нет данных", 0x4000000, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    std::string info = c.info;
    TKrnMsgHandlerRec rec = MhrBuilder(329).Op(kUnit).Cust(kUnitCard).Build();
    rec.AddInfo = &info;
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(last, c.result);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), c.classes.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].Args[4], c.classes[i]);
      EXPECT_EQ(events[i].Text, c.texts[i]);
    }
  }
}

TEST_F(UnitInfoTest, NetworkBalanceNamesTheActiveSim) {
  std::string info = "Ваш баланс МИНУС 30 руб";
  TKrnMsgHandlerRec rec = MhrBuilder(332).Op(kUnit).OpKind(157, 412).Cust(kUnitCard).Build();
  rec.AddInfo = &info;
  auto events = CallsOf(RunAndTake(rec), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[2], 143);
  EXPECT_EQ(events[0].Text, "Активная SIM: Баланс -30р.");
  EXPECT_EQ(+rec.LoggedEventCount, 0);
  EXPECT_TRUE(RomRequests().empty());

  NodeOf(kUnit)->ObjInfo.LayoutA.ActiveSIM_Number = 1;
  info = "Balance: 250 rub";
  rec = MhrBuilder(332).Op(kUnit).OpKind(157, 412).Cust(kUnitCard).Build();
  rec.AddInfo = &info;
  events = CallsOf(RunAndTake(rec), "xLogEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Text, "SIM 1: Баланс 250р.");
  const auto rom = RomRequests();
  ASSERT_EQ(rom.size(), 1u);
  EXPECT_NE(rom[0].find("<TYPE>250</TYPE><DATA>250</DATA>"), std::string::npos) << rom[0];
  EXPECT_NE(rom[0].find("<TYPE>251</TYPE><DATA>0</DATA>"), std::string::npos) << rom[0];
}

TEST_F(UnitInfoTest, NetworkTextWithoutABalanceWritesNothing) {
  for (const char* text : {"баланс", "Итого=100 руб"}) {
    SCOPED_TRACE(text);
    std::string info = text;
    TKrnMsgHandlerRec rec = MhrBuilder(332).Op(kUnit).Cust(kUnitCard).Build();
    rec.AddInfo = &info;
    EXPECT_TRUE(CallsOf(RunAndTake(rec), "xLogEvent").empty());
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
