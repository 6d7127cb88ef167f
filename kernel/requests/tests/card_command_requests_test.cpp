// Commands by customer card (1104) and the error notices of relayed picture requests, on a
// real workstation link with the real caches.
#include "kernel/requests/card_command_requests.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/requests/tests/workstation_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CallsOf;
using testing::TakeEvents;

constexpr std::int32_t kTz = 50;

std::string CommandXml(std::int32_t Command, std::int32_t Cust, const std::string& More = {}) {
  return "<SendCommandByCustId><command>" + std::to_string(Command) + "</command><cust>" + std::to_string(Cust) +
         "</cust>" + More + "</SendCommandByCustId>";
}

class CardCommandTest : public testing::WorkstationTest {
 protected:
  void SetUp() override {
    WorkstationTest::SetUp();
    fSavedNever = NeverTimeId.exchange(9999);
    fSavedAlways = AlwaysTimeId.exchange(9998);
    KrnCompName.Set("PULT-1");
  }
  void TearDown() override {
    parForbidArmingOutsideSecureTimeZone.store(false);
    MixorMsgHandler.store(nullptr);
    NeverTimeId.store(fSavedNever);
    AlwaysTimeId.store(fSavedAlways);
    KrnUseSystemClock();
    WorkstationTest::TearDown();
  }
  void Send(const std::string& Xml) { Request(1104, testing::TextHex(Xml)); }
  // The builder calls as (card, device, command, parameter, text).
  struct TBuilt {
    std::int64_t Card, Dev, Code, Param;
    std::string Text;
    bool operator==(const TBuilt&) const = default;
  };
  static std::vector<TBuilt> Built(const std::vector<TPendingCall>& Calls) {
    std::vector<TBuilt> built;
    for (const TPendingCall& c : CallsOf(Calls, "KrnBuildAndRunCommand"))
      built.push_back({c.Args[0], c.Args[1], c.Args[2], c.Args[3], c.Text});
    return built;
  }
  std::vector<std::string> XmlArrivals() {
    std::vector<std::string> texts;
    for (std::string xml = NextXml(std::chrono::milliseconds(500)); !xml.empty();
         xml = NextXml(std::chrono::milliseconds(500)))
      texts.push_back(DecodeBytes(xml, CodePage::Cp1251));
    return texts;
  }

  std::int32_t fSavedNever = 0, fSavedAlways = 0;
};

TEST_F(CardCommandTest, ACardWithoutObjectDoesNothingWhateverTheCommand) {
  Workstation();
  AddCard(kCard);
  for (const std::int32_t command : {206, 188, 51, 52, 4, 15}) {
    Send(CommandXml(command, kCard, "<xoid>7</xoid><zonenum>3</zonenum>"));
    EXPECT_TRUE(TakeEvents().empty()) << command;
    EXPECT_TRUE(Built(TakePendingCalls()).empty()) << command;
  }
  EXPECT_TRUE(XmlArrivals().empty());
}

TEST_F(CardCommandTest, A433DeviceRefusesCommandsItDoesNotSupport) {
  Workstation();
  AddCard(kCard);
  PKrnConfigTreeNodeRec2 panel = AddNode(kPanel, 0, 157, 433, kCard);
  panel->State = 3;
  panel->state_ex = 44;
  Send(CommandXml(2, kCard));
  const std::vector<std::string> got = XmlArrivals();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("<Result>NotGood</Result><Param1>Команда не поддерживается</Param1>"), std::string::npos)
      << got[0];
  EXPECT_NE(got[0].find("<status>3</status><statusext>44</statusext>"), std::string::npos) << got[0];
  EXPECT_TRUE(Built(TakePendingCalls()).empty());

  Send(CommandXml(4, kCard));
  EXPECT_EQ(Built(TakePendingCalls()), (std::vector<TBuilt>{{kCard, kPanel, 4, 0, ""}}));
  EXPECT_TRUE(XmlArrivals().empty());
}

TEST_F(CardCommandTest, ArmingOutsideTheScheduleOnlyWarns) {
  Workstation();
  KrnSetManualClock(EncodeDateTime(2026, 12, 14, 10, 0, 0, 0));
  TKrnTzRec night;
  night.ID_TZ = kTz;
  night.NUM = 1;
  night.STHOUR = 0;
  night.ENDHOUR = 1;
  night.WEEKDAYS = 0x7F;
  ASSERT_TRUE(krnTzCache.load()->AddTZInterval(night));
  PKrnCustRec card = AddCard(kCard);
  {
    auto lock = kcusts.load()->LockCard(card);
    card->CustTZId = kTz;
  }
  AddNode(kPanel, 0, 157, 1, kCard);
  parForbidArmingOutsideSecureTimeZone.store(true);

  const std::string xml = CommandXml(1, kCard, "<cmdFlag>1</cmdFlag>");
  Send(xml);
  const std::vector<testing::TTapeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Code, 925);
  EXPECT_EQ(events[0].UserId, kOperator);
  EXPECT_EQ(events[0].EvClass, kOperatorActionClass);
  EXPECT_EQ(events[0].XoId, -1);
  const std::vector<std::string> warned = XmlArrivals();
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_NE(warned[0].find("<ShowMsgArmNoTZ>" + xml + "</ShowMsgArmNoTZ>"), std::string::npos) << warned[0];
  EXPECT_TRUE(Built(TakePendingCalls()).empty());

  Send(CommandXml(1, kCard, "<cmdFlag>0</cmdFlag>"));
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(Built(TakePendingCalls()).size(), 1u);
}

TEST_F(CardCommandTest, ArmingWithDelayPassesTheExitTimeAndTheTacticCode) {
  Workstation();
  PKrnCustRec card = AddCard(kCard);
  AddNode(kPanel, 0, 157, 1, kCard);
  AddNode(700, 0, 200, 1, 0, 6);
  AddNode(701, 0, 200, 1, 0, 5);
  struct TCase {
    std::int16_t ExitTime;
    std::int32_t Tactic;
    std::int64_t Code;
    std::string Text;
  } cases[] = {
      {0, 0, 0x0A0000C8, "30"},
      {0, 701, 0x0A0000C8, "30"},
      {0, 700, 0x02000017, "30"},
      {45, 0, 0x0A0000C8, "45"},
  };
  for (const TCase& c : cases) {
    {
      auto lock = kcusts.load()->LockCard(card);
      card->CustTimeForExit = c.ExitTime;
      card->CustTacticId = c.Tactic;
    }
    Send(CommandXml(15, kCard, "<xoid>-1</xoid>"));
    EXPECT_EQ(Built(TakePendingCalls()), (std::vector<TBuilt>{{kCard, kPanel, c.Code, 0, c.Text}}))
        << c.ExitTime << " " << c.Tactic;
  }
}

TEST_F(CardCommandTest, PersonZeroClearsTheModulesPersonAndSavesNoPerson) {
  Workstation();
  AddCard(kCard);
  AddNode(kPanel, 0, 157, 1, kCard);
  TakeQueuedKrnQueries();
  Send(CommandXml(1, kCard, "<xoid>0</xoid>"));
  EXPECT_EQ(Dm().US_xo_id, -1);
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) EXPECT_EQ(q.Sql.find("CURRENTXOID"), std::string::npos);

  Send(CommandXml(9, kCard, "<xoid>7</xoid>"));
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) EXPECT_EQ(q.Sql.find("CURRENTXOID"), std::string::npos);

  Send(CommandXml(1, kCard, "<xoid>7</xoid>"));
  EXPECT_EQ(Dm().US_xo_id, 7);
  bool saved = false;
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) saved |= q.Sql.find("CURRENTXOID") != std::string::npos;
  EXPECT_TRUE(saved);
}

TEST_F(CardCommandTest, AWorkstationCannotActAsAnotherOperator) {
  Workstation();
  AddCard(kCard);
  AddNode(kPanel, 0, 157, 1, kCard);
  Send(CommandXml(4, kCard, "<oper>99</oper>"));
  EXPECT_EQ(Dm().US_Op_id, kOperator);

  // The web router's own text names the operator it acts for.
  {
    auto module = fHandler->LockModule();
    crrSendCommandByCustIdHandler(*fHandler, CommandXml(4, kCard, "<oper>99</oper>"), Record(), 0, "router", -1,
                                  fLink, fLink, true);
    EXPECT_EQ(Dm().US_Op_id, 99);
  }
}

TEST_F(CardCommandTest, HandlingAReportedAlarm) {
  Workstation();
  AddCard(kCard);
  AddNode(kPanel, 0, 157, 1, kCard);
  PutAlarm(900, 2, kCard, kPanel);

  // Mode 2 with alarm 0 drops nothing.
  Send(CommandXml(188, kCard, "<zonenum>0</zonenum><cmdFlag>2</cmdFlag>"));
  EXPECT_TRUE(AlarmStands(900));
  EXPECT_TRUE(XmlArrivals().empty());

  // Mode 3 drops the alarm, logs 556 without text and tells the clients.
  Send(CommandXml(188, kCard, "<zonenum>900</zonenum><cmdFlag>3</cmdFlag><xoid>7</xoid>"));
  EXPECT_FALSE(AlarmStands(900));
  const std::vector<testing::TTapeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Code, 556);
  EXPECT_EQ(events[0].Text, "");
  EXPECT_EQ(events[0].ObjId, kPanel);
  EXPECT_EQ(events[0].XoId, 7);
  bool good = false;
  for (const std::string& xml : XmlArrivals())
    good |= xml.find("<Result>Good</Result>") != std::string::npos &&
            xml.find("<Param2>1509949628</Param2>") != std::string::npos;
  EXPECT_TRUE(good);
}

TEST_F(CardCommandTest, AGroupCommandRunsOnEveryMemberCard) {
  Workstation();
  for (const std::int32_t card : {kCard, 31, 32}) AddCard(card);
  AddNode(kPanel, 0, 157, 1, kCard);
  AddNode(310, 0, 157, 1, 31);
  AddNode(320, 0, 157, 1, 32);
  TkrnCustsCh& custs = *kcusts.load();
  ASSERT_TRUE(custs.Add_SCG(5, kCard, "group", "test"));
  for (const std::int32_t card : {kCard, 31, 32}) ASSERT_TRUE(custs.Add_SCG_Member(5, card, "test"));
  Send(CommandXml(1, kCard, "<group>1</group>"));
  std::vector<TBuilt> built = Built(TakePendingCalls());
  std::sort(built.begin(), built.end(), [](const TBuilt& A, const TBuilt& B) { return A.Card < B.Card; });
  EXPECT_EQ(built, (std::vector<TBuilt>{{kCard, kPanel, 1, 0, ""}, {31, 310, 1, 0, ""}, {32, 320, 1, 0, ""}}));
}

TEST_F(CardCommandTest, MixorRelayCommands) {
  Workstation();
  AddCard(kCard);
  AddNode(400, 0, 179, 1, 0);
  AddNode(401, 400, 157, 1, 0);
  PKrnConfigTreeNodeRec2 relay = AddNode(402, 401, 162, 11, kCard, 3);
  relay->ObjInfo.LayoutA.Rele_Time_On = 30;
  relay->ObjInfo.LayoutA.Rele_Time_Off = 5;
  TMixorMsgHandler mixor;
  MixorMsgHandler.store(&mixor);
  struct TCase {
    std::int32_t Command, MixorCommand;
    std::string Text;
    std::int32_t Event;
    std::string EventText;
  } cases[] = {
      {63, 280, "1E05", 106, "Реле №3 Вкл:30; Выкл: 5"},
      {45, 280, "FF00", 95, "№3(PULT-1)"},
      {46, 280, "FFFF", 96, "№3(PULT-1)"},
      {59, 281, "", 77, "№3(PULT-1)"},
  };
  for (const TCase& c : cases) {
    Send(CommandXml(c.Command, kCard, "<zonenum>3</zonenum><xoid>-1</xoid>"));
    const std::vector<TPendingCall> calls = TakePendingCalls();
    const std::vector<TPendingCall> queued = CallsOf(calls, "TMixorMsgHandler.AddMixorCmd");
    ASSERT_EQ(queued.size(), 1u) << c.Command;
    EXPECT_EQ(queued[0].Args, (std::vector<std::int64_t>{402, 400, c.MixorCommand, 3, -1, 0})) << c.Command;
    EXPECT_EQ(queued[0].Text, c.Text);
    EXPECT_TRUE(Built(calls).empty());
    const std::vector<testing::TTapeEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u) << c.Command;
    EXPECT_EQ(events[0].Code, c.Event);
    EXPECT_EQ(events[0].Text, c.EventText);
    EXPECT_EQ(events[0].UserId, kOperator);
    EXPECT_NE(relay->ObjInfo.OperatorCmdId, 0u);
  }
}

TEST_F(CardCommandTest, AlarmResetByTheOperatorLogsTheHostAndRemovesTheCardsAlarms) {
  Workstation();
  AddCard(kCard);
  AddNode(kPanel, 0, 157, 1, kCard);
  PutAlarm(960, 2, kCard, kPanel);
  Send(CommandXml(206, kCard, "<xoid>7</xoid>"));
  std::vector<testing::TTapeEvent> operatorEvents;
  for (const testing::TTapeEvent& e : TakeEvents())
    if (e.EvClass == kOperatorActionClass) operatorEvents.push_back(e);
  ASSERT_EQ(operatorEvents.size(), 1u);
  EXPECT_EQ(operatorEvents[0].Code, 548);
  EXPECT_EQ(operatorEvents[0].Text, Record()->GetHostName());
  EXPECT_EQ(operatorEvents[0].XoId, 7);
  EXPECT_FALSE(AlarmStands(960));
}

TEST_F(CardCommandTest, ReArmingStartsAControllerJobForTheTopDevice) {
  Workstation();
  AddCard(kCard);
  AddNode(500, 0, 156, 1, 0);
  AddNode(kPanel, 500, 157, 1, kCard);
  Send(CommandXml(51, kCard));
  const std::vector<testing::TTapeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Code, 169);
  EXPECT_EQ(events[0].ObjId, 500);
  const std::vector<TPendingCall> jobs = CallsOf(TakePendingCalls(), "InitControllerThread");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Args[1], 500);
  EXPECT_EQ(jobs[0].Args[2], 1334);
  bool told = false;
  for (const std::string& xml : XmlArrivals()) told |= xml.find("<crrReArmByAlarmUT>500</crrReArmByAlarmUT>") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(CardCommandTest, ErrorNoticesCarryTheReasonInTheKernelCodePage) {
  Workstation();
  {
    auto module = fHandler->LockModule();
    crrGetCustimgErrorHandler(*fHandler, fLink, 77, ctPlace, "Нет файла");
    crrGetSchemepackErrorHandler(*fHandler, fLink, 78, "Нет файла");
  }
  const std::vector<testing::TArrival> got = Arrivals();
  ASSERT_EQ(got.size(), 2u);
  const std::int32_t nine = 9;
  const std::string text = testing::TextHex("Нет файла");
  EXPECT_EQ(got[0].Code, 386);
  EXPECT_EQ(got[0].Length, 24);
  EXPECT_EQ(got[0].Hex, testing::FrameHex(386, testing::Int32Hex(77) + "0200" + "00000000" + "00" +
                                                   testing::Int32Hex(nine) + text));
  EXPECT_EQ(got[1].Code, 598);
  EXPECT_EQ(got[1].Length, 22);
  EXPECT_EQ(got[1].Hex,
            testing::FrameHex(598, testing::Int32Hex(78) + "00000000" + "00" + testing::Int32Hex(nine) + text));
}

}  // namespace
}  // namespace qardoa::krn
