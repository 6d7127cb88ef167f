// An operator's command to a device by id: the node that takes it, the operator event, the
// parameter text handed to the command builder, and the requests answered here instead.
#include "kernel/hardware/device_command_by_id.h"

#include "kernel/globals/command_menus.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/small_helpers.h"
#include "kernel/hardware/connection_server_ops.h"
#include "kernel/hardware/tests/hardware_test_kit.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/command_codes.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/kernel_routines.h"
#include "kernel/types/transport_results.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr std::uint64_t kLink = 9;
constexpr std::int32_t kOperator = 33;
constexpr std::int32_t kBoard = 40;       // 157/4
constexpr std::int32_t kSubPanel = 41;    // 157/3 below the board
constexpr std::int32_t kLoop = 42;        // a loop of the sub-panel, LA 45
constexpr std::int32_t kOldPanel = 50;    // 157/603 of card 7, old generation
constexpr std::int32_t kOldLoop = 51;     // its loop of subtype 16
constexpr std::int32_t kConnServer = 60;  // 156/34
constexpr std::int32_t kNewPanel = 70;    // 157/609, new generation
constexpr std::uint32_t kLabelled = 0x200000;
constexpr std::uint32_t kOverConnServer = 0x10000000;

struct TBody {
  std::int32_t Dev;
  std::int32_t Cmd;
  std::int32_t Tec = 0;
  std::int32_t P1 = 0;
  std::int32_t P2 = 0;
  std::int32_t P3 = 0;
  std::string Text;
  std::int32_t StatedLength = -1;  // the text length field; -1: the text's own
  std::int32_t Length = -1;        // the body length; -1: all of it
};

std::vector<std::uint8_t> Bytes(const TBody& B) {
  std::vector<std::uint8_t> out(28 + B.Text.size());
  const std::int32_t stated = B.StatedLength >= 0 ? B.StatedLength : static_cast<std::int32_t>(B.Text.size());
  const std::int32_t head[] = {B.Dev, B.Cmd, B.Tec, B.P1, B.P2, B.P3, stated};
  std::memcpy(out.data(), head, sizeof head);
  std::memcpy(out.data() + 28, B.Text.data(), B.Text.size());
  return out;
}

// The index of command Number in a menu.
std::int32_t MenuIndex(const TCmdVekraAMenu& Menu, std::int32_t Number) {
  for (std::size_t i = 0; i < Menu.size(); ++i)
    if (Menu[i].cmdNumber == Number) return static_cast<std::int32_t>(i);
  ADD_FAILURE() << "no command " << Number;
  return -1;
}

// Object, user, code, class and card of each event, then its text.
std::vector<std::string> CommandEvents(const std::vector<TPendingCall>& Calls) {
  std::vector<std::string> out;
  for (const TPendingCall& c : Calls)
    if (c.Name == "xLogEvent")
      out.push_back(Format("%d %d %d %x %d|", c.Args[0], c.Args[1], c.Args[2], c.Args[4], c.Args[5]) + c.Text);
  return out;
}

class CommandById : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    ASSERT_TRUE(InitCmdMenus());
    fSaved = ConnServerCalls();
    Add(kBoard, 0, 157, 4);
    Add(kSubPanel, kBoard, 157, 3).cust_id = 4;
    Add(kLoop, kSubPanel, 162, 1).LA = 45;
    TKrnObjNode& old = Add(kOldPanel, 0, 157, 603);
    old.cust_id = 7;
    old.LUID = 80;
    Add(kOldLoop, kOldPanel, 162, 16).cust_id = 8;
    Add(kConnServer, 0, 156, 34, 0x0700000A, 500);
    TKrnObjNode& fresh = Add(kNewPanel, 0, 157, 609);
    fresh.cust_id = 9;
    fresh.LUID = 90;
    fresh.ObjInfo.SetHWVersion("V2.24.83");
    TakeCallsAndEvents();
  }
  void TearDown() override {
    ConnServerCalls() = fSaved;
    ClearCmdMenus();
    HardwareTest::TearDown();
  }

  bool Send(const TBody& B) {
    const std::vector<std::uint8_t> bytes = Bytes(B);
    const std::int32_t length = B.Length >= 0 ? B.Length : static_cast<std::int32_t>(bytes.size());
    return WorkSendCommandByDevId(bytes.data(), length, kLink, kOperator, &DM, "ivan");
  }
  // The old panel reached through the connection server.
  void ChannelOverConnServer() {
    ASSERT_TRUE(fCache->UpdateTrelxConTable(kOldPanel, 80, 60, "", -1, "test"));
    ASSERT_TRUE(fCache->AddComDevOntoList(kOldPanel, kConnServer, "test", true));
  }
  static std::string Built(std::int32_t Card, std::int32_t Dev, std::uint32_t Word, const std::string& Text) {
    return Format("%d,%d,%d,0,0,1,%d", Card, Dev, static_cast<std::int32_t>(Word), static_cast<std::int64_t>(kLink)) +
           (Text.empty() ? "" : "|" + Text);
  }

 private:
  TConnServerCalls fSaved;
};

TEST_F(CommandById, TheBodyIsReadOnlyAsFarAsItGoes) {
  struct TCase {
    const char* Name;
    TBody Body;
    bool Answered;
    std::vector<std::string> Builder;
  };
  const TCase cases[] = {
      {"no device", {0, 169}, false, {}},
      {"a short body names no device", {kOldPanel, 169, 0, 0, 0, 0, "", -1, 3}, false, {}},
      {"a slot write of 27 bytes reads no text and sends nothing",
       {kOldPanel, 95, 0, 3, 0, 0, "10.0.0.1:5000", -1, 27}, true, {}},
      {"a text longer than the body is not read",
       {kOldPanel, 92, 0, 0, 0, 0, "secret", 7}, false, {Built(-1, kOldPanel, 92, "")}},
      {"a password goes to the panel",
       {kOldPanel, 92, 0, 0, 0, 0, "secret"}, false, {Built(-1, kOldPanel, 92, "secret")}},
      {"a slot write names slot, host and port",
       {kOldPanel, 95, 0, 3, 0, 0, "10.0.0.1:5000"}, false, {Built(-1, kOldPanel, 95, "#3:10.0.0.1:5000")}},
      {"a slot read by number", {kOldPanel, 94, 0, 2}, false, {Built(-1, kOldPanel, 94, "#2:")}},
      {"a slot read by port", {kOldPanel, 94, 0, 0, 8080}, false, {Built(-1, kOldPanel, 94, "@8080:")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Send(c.Body), c.Answered);
    EXPECT_EQ(CallsOf(TakeCallsAndEvents(), "KrnBuildAndRunCommand"), c.Builder);
  }
}

TEST_F(CommandById, APasswordNeverReachesTheEvent) {
  Send({kOldPanel, 92, 0, 0, 0, 0, "secret"});
  EXPECT_THAT(CommandEvents(TakeCallsAndEvents()), ElementsAre(Format("50 33 202 40100000 7|%s", KrnEventCodeToStr(220))));
}

TEST_F(CommandById, VersionRequestsPickTheNodeThatAnswers) {
  struct TCase {
    const char* Name;
    std::int32_t Dev;
    std::int32_t P1;
    std::string Built;
    std::string Event;
  };
  const TCase cases[] = {
      {"126 is 20, and a 157/3 under a 157/4 makes it 21", kLoop, 126, Built(4, kSubPanel, 8, "ADR=21;"),
       "41 33 202 40100000 4|Запросить версию"},
      {"20 on a panel of its own", kOldPanel, 20, Built(7, kOldPanel, 8, "ADR=20;"),
       "50 33 202 40100000 7|Запросить версию"},
      {"18 asks the panel for a module by its address", kLoop, 18, Built(-1, kSubPanel, 8, "ADR=18;"),
       "41 33 202 40100000 -1|ДМГ#2"},
      {"19 stays on the node", kLoop, 19, Built(-1, kLoop, 8, "ADR=19;"), "42 33 202 40100000 -1|Запросить версию"},
      {"any other asks for the panel program", kLoop, 5, Built(-1, kLoop, 8, "ADR=0;"),
       "42 33 202 40100000 -1|Запросить версию"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(Send({c.Dev, 8, 0, c.P1}));
    const auto calls = TakeCallsAndEvents();
    EXPECT_THAT(CallsOf(calls, "KrnBuildAndRunCommand"), ElementsAre(c.Built));
    EXPECT_THAT(CommandEvents(calls), ElementsAre(c.Event));
  }
}

TEST_F(CommandById, ModuleVersionOverTheConnectionServer) {
  ChannelOverConnServer();
  std::vector<std::string> asked;
  std::int32_t answer = 0;
  ConnServerCalls().device_version = [&](std::uint64_t Port, std::int32_t Luid) {
    asked.push_back(Format("%d %d", static_cast<std::int64_t>(Port), Luid));
    return answer;
  };
  EXPECT_TRUE(Send({kOldPanel, 8, 0, 127}));
  answer = 3;
  EXPECT_TRUE(Send({kOldPanel, 8, 0, 127}));
  answer = -7;
  EXPECT_TRUE(Send({kOldPanel, 8, 0, 127}));
  EXPECT_THAT(asked, ElementsAre("500 80", "500 80", "500 80"));
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "KrnBuildAndRunCommand"), IsEmpty());
  EXPECT_THAT(CommandEvents(calls), ElementsAre("50 11 361 0 7|", "50 11 362 2000 7|" + ErrNoToStr(3),
                                             "50 11 362 2000 7|" + KrnRavixResultToStr(-7)));
  // Without a channel the answer is the library's "no port".
  EXPECT_TRUE(Send({kNewPanel, 8, 0, 127}));
  EXPECT_THAT(CommandEvents(TakeCallsAndEvents()), ElementsAre("70 11 362 2000 9|" + KrnRavixResultToStr(-5)));
  // A node without a LUID is not asked.
  EXPECT_TRUE(Send({kSubPanel, 8, 0, 127}));
  EXPECT_THAT(TakeCallsAndEvents(), IsEmpty());
  EXPECT_EQ(asked.size(), 3u);
}

TEST_F(CommandById, NetworkPauseNeedsFirmware2_20Build97) {
  struct TCase {
    const char* Version;
    std::vector<std::string> Built;
  };
  const TCase cases[] = {{"V2.20.96", {}}, {"V2.20.97", {Built(-1, kOldPanel, 89, "1")}}, {"V3.0.0", {Built(-1, kOldPanel, 89, "1")}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    NodeOf(kOldPanel)->ObjInfo.SetHWVersion(c.Version);
    Send({kOldPanel, 89, 0, 1});
    EXPECT_EQ(CallsOf(TakeCallsAndEvents(), "KrnBuildAndRunCommand"), c.Built);
  }
  // Not a Vekra panel: nothing.
  Send({kLoop, 89, 0, 1});
  EXPECT_THAT(CallsOf(TakeCallsAndEvents(), "KrnBuildAndRunCommand"), IsEmpty());
}

TEST_F(CommandById, ParameterReadsOfANewPanelCarryTheirLabel) {
  const TCmdVekraAMenu& menu = *VekraCmdMenu();
  const std::int32_t info = MenuIndex(menu, 3);
  const std::int32_t ussd = MenuIndex(menu, 8);
  EXPECT_FALSE(Send({kNewPanel, 48, 0, info}));
  EXPECT_FALSE(Send({kNewPanel, 48, 0, ussd, 0, 0, "*100#"}));
  const auto calls = TakeCallsAndEvents();
  const std::uint32_t word = 48 | kLabelled;
  EXPECT_THAT(CallsOf(calls, "KrnBuildAndRunCommand"),
              ElementsAre(Built(9, kNewPanel, word, "PN=3;|" + menu[info].GetcmdLabel()),
                          Built(9, kNewPanel, word, "PN=7;CP=*100#;|" + menu[ussd].GetcmdLabel())));
  EXPECT_THAT(CommandEvents(calls), ElementsAre("70 33 202 40100000 9|" + menu[info].GetcmdLabel(),
                                             "70 33 202 40100000 9|" + menu[ussd].GetcmdLabel() + " *100#"));
}

TEST_F(CommandById, AnOldPanelIsReadOnlyOverAConnectionServer) {
  const TCmdVekraAMenu& menu = *GeneralCmdMenu();
  const std::int32_t info = MenuIndex(menu, 3);
  EXPECT_TRUE(Send({kOldPanel, 48, 0, info}));
  auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "KrnBuildAndRunCommand"), IsEmpty());
  EXPECT_THAT(CommandEvents(calls), IsEmpty());
  ChannelOverConnServer();
  EXPECT_FALSE(Send({kOldPanel, 48, 0, info}));
  calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "KrnBuildAndRunCommand"),
              ElementsAre(Built(7, kOldPanel, 48 | kLabelled | kOverConnServer, "PN=3;|" + menu[info].GetcmdLabel())));
  TTrelxConTableRec row{};
  ASSERT_TRUE(fCache->GetRowFromTrelxConTable(kOldPanel, row, "test"));
  EXPECT_EQ(row.ComDevId, kConnServer);
}

TEST_F(CommandById, ABrokenGroupKeyIsNamedByItsLengthOnly) {
  const std::int32_t index = MenuIndex(*VekraCmdMenu(), 13);
  const std::string shortKey(62, 'A');
  ASSERT_TRUE(fCache->Strings_AddString(5, 1, "<GROUPKEY>" + shortKey + "</GROUPKEY>"));
  EXPECT_TRUE(Send({kNewPanel, 48, 0, index, 0, 0, "5"}));
  EXPECT_THAT(CallsOf(TakeCallsAndEvents(), "KrnBuildAndRunCommand"), IsEmpty());
  const std::string log = DatedLogText("err");
  EXPECT_THAT(log, HasSubstr("Длина Группового ключа (id=5) 31 символов вместо 32 символов"));
  EXPECT_THAT(log, Not(HasSubstr(shortKey)));
  // A whole key is sent, the event naming the node of the key's id.
  Add(6, 0, 155, 0);
  ASSERT_TRUE(fCache->Strings_AddString(6, 1, "<GROUPKEY>" + std::string(64, 'B') + "</GROUPKEY>"));
  EXPECT_FALSE(Send({kNewPanel, 48, 0, index, 0, 0, "6"}));
  const auto calls = TakeCallsAndEvents();
  EXPECT_EQ(CallsOf(calls, "KrnBuildAndRunCommand").size(), 1u);
  EXPECT_THAT(CommandEvents(calls), ElementsAre(HasSubstr(" (Узел 6)")));
}

TEST_F(CommandById, KeyOperationsGoToTheKeyService) {
  const TCmdVekraAMenu& menu = *VekraCmdMenu();
  EXPECT_TRUE(Send({kNewPanel, 48, 0, MenuIndex(menu, 61)}));
  auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "Cmd78_Builder(packet)"), ElementsAre("70,0,2"));
  EXPECT_THAT(CommandEvents(calls), ::testing::Contains("70 33 202 40100000 -1|Сверить ключи и коды с системой"));
  EXPECT_THAT(CallsOf(calls, "KrnBuildAndRunCommand"), IsEmpty());
  // Firmware too old: nothing is built and the failure is written.
  NodeOf(kNewPanel)->ObjInfo.SetHWVersion("V2.24.82");
  EXPECT_TRUE(Send({kNewPanel, 48, 0, MenuIndex(menu, 63)}));
  calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "Cmd78_Builder(packet)"), IsEmpty());
  EXPECT_THAT(CommandEvents(calls),
              ElementsAre("70 33 202 40100000 -1|Стереть ключи и коды в приборе", "70 33 720 40100000 -1|"));
}

TEST_F(CommandById, FileCommandsOfAPanelGoThroughCommand78) {
  const std::int32_t play = MenuIndex(*VekraCmdMenu(), 10);
  EXPECT_TRUE(Send({kNewPanel, 48, 0, play, 0, 0, "7"}));
  EXPECT_TRUE(Send({kNewPanel, 48, 0, play, 0, 0, "x"}));
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "KrnRunCmd78OnDevice"), ElementsAre("7,70"));
  EXPECT_THAT(CallsOf(calls, "KrnBuildAndRunCommand"), IsEmpty());
}

TEST_F(CommandById, ParameterWritesAndValueRequests) {
  EXPECT_FALSE(Send({kLoop, 49, 0, 1, 2, 1}));
  EXPECT_FALSE(Send({kOldLoop, 53, 0, 4}));
  EXPECT_FALSE(Send({kSubPanel, 53, 0, 4}));
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "KrnBuildAndRunCommand"),
              ElementsAre(Built(4, kSubPanel, 49, "PN=1;PV=2;PF=1"), Built(8, kOldLoop, 53, "PN=4;"),
                          Built(4, kSubPanel, 53, "PN=4;")));
  EXPECT_THAT(CommandEvents(calls), ElementsAre("41 33 161 40100000 4|#1=2 для всей платы",
                                             "51 33 160 40100000 8|" + KrnLoopSubtypeToStr(16),
                                             "41 33 160 40100000 4|Тип 157:3"));
}

TEST_F(CommandById, OtherCommandsAreNamedWhenTheClientGaveNoEvent) {
  EXPECT_FALSE(Send({kOldPanel, 169}));
  EXPECT_FALSE(Send({kOldPanel, 169, 44}));
  // A module command of a node that is no Vekra panel is written on its parent.
  EXPECT_FALSE(Send({kOldLoop, 130}));
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CommandEvents(calls), ElementsAre("50 33 519 40100000 7|" + KrnGetCmdName(169), "50 33 44 40100000 7|",
                                             "50 33 519 40100000 7|" + KrnGetCmdName(130)));
  EXPECT_THAT(CallsOf(calls, "KrnBuildAndRunCommand"),
              ElementsAre(Built(-1, kOldPanel, 169, ""), Built(-1, kOldPanel, 169, ""), Built(7, kOldLoop, 130, "")));
}

}  // namespace
}  // namespace qardoa::krn::hwtest
