// The scenario hand-off on the real object and customer caches, with the scenario servers'
// links recorded; events go through the recorded request queue. The case-open event and
// the case test of branch cards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/hardware/request_queue.h"
#include "kernel/intake/device_scenarios.h"
#include "kernel/intake/tests/intake_fixture.h"
#include "kernel/objcache/object_node.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct TScenarioSend {
  std::string Data;
  std::int16_t Code = 0;
  std::string Xml;
  std::int32_t AcCode = 0;
};

class Scenarios : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    SetKrnRequestRecording(true);
    TakeQueuedKrnRequests();
    SetScenarioTransport({[this](std::int16_t AppCode) { return AppCode == 15 && connected; },
                          [this](const TKrnMemoryStream& S, std::int16_t Code, const std::string& Xml,
                                 std::int32_t AcCode) {
                            sent.push_back({std::string(S.Bytes.begin(), S.Bytes.end()), Code, Xml, AcCode});
                            return 1;
                          }});
  }
  void TearDown() override {
    SetScenarioTransport({});
    TakeQueuedKrnRequests();
    InterpreterTest::TearDown();
  }

  void Script(std::int32_t ScriptId, std::int32_t ObjId, const std::string& Text, const std::string& Name = "Свет") {
    ASSERT_GE(cache->Scripts_AddScript(ScriptId, Text, Name), 0);
    ASSERT_GE(cache->Scripts_AddScriptLink(ScriptId, ObjId), 0);
  }
  void LoopStates(std::int32_t Id, std::int32_t State, std::int32_t StateEx, std::int16_t Hw) {
    const PKrnConfigTreeNodeRec2 node = NodeOf(Id);
    NodeStore(node->State, State);
    NodeStore(node->state_ex, StateEx);
    NodeStore(node->state_hw, Hw);
  }
  bool HandOff(std::int32_t Device, std::int32_t Loop, std::int32_t PrevHwValue = 0) {
    return HandOffDeviceScenario(Device, Loop, kLoop1Card, 3, 1, PrevHwValue, 3, 0, 2, 0);
  }
  std::vector<std::string> Events() {
    std::vector<std::string> texts;
    for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests()) texts.push_back(r.Text);
    return texts;
  }

  bool connected = true;
  std::vector<TScenarioSend> sent;
};

TEST_F(Scenarios, VersionedScenarioGetsTheStateXmlInOrder) {
  AddCard(kLoop1Card, [](TKrnCustRec& c) {
    c.CustNum = 123;
    c.CustZoneNum = 4;
  });
  Script(1, kLoop1, "-- SCRIPT_V3\nrun()", "");
  LoopStates(kLoop1, 7, 33, 12);
  ASSERT_TRUE(HandOff(kDevice, kLoop1, 9));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, 1536);
  EXPECT_EQ(sent[0].AcCode, 15);
  EXPECT_EQ(sent[0].Data, "-- SCRIPT_V3\nrun()");
  EXPECT_EQ(sent[0].Xml,
            "<SCRIPT><Prev_Cust_State>3</Prev_Cust_State><Curr_Cust_State>2</Curr_Cust_State>"
            "<Prev_Cust_StateEx>0</Prev_Cust_StateEx><Curr_Cust_StateEx>0</Curr_Cust_StateEx>"
            "<Prev_Hw_State>3</Prev_Hw_State><Curr_Hw_State>7</Curr_Hw_State>"
            "<Prev_Hw_StateEx>1</Prev_Hw_StateEx><Curr_Hw_StateEx>33</Curr_Hw_StateEx>"
            "<Prev_Hw_StateHw>9</Prev_Hw_StateHw><Curr_Hw_StateHw>12</Curr_Hw_StateHw>"
            "<CustNum>123</CustNum><ZoneNum>4</ZoneNum></SCRIPT>");
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0], HasSubstr("<CODE>52</CODE>"));
  EXPECT_THAT(events[0], HasSubstr("<OBJ_ID>101</OBJ_ID>"));
  EXPECT_THAT(events[0], HasSubstr("<USER_ID>9001</USER_ID>"));
  EXPECT_THAT(events[0], HasSubstr("<Ev_Class>2097152</Ev_Class>"));
  EXPECT_THAT(events[0], HasSubstr("Сценарий_101"));
}

TEST_F(Scenarios, ScenarioWithoutMarkerGetsTheEmptyXml) {
  Script(1, kLoop1, "run()");
  ASSERT_TRUE(HandOff(kDevice, kLoop1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Xml, "<SCRIPT></SCRIPT>");
}

struct THwCase {
  std::int16_t Subtype;
  std::int16_t Hw;
  std::int32_t PrevHw;
  const char* Expected;
};

TEST_F(Scenarios, HumidityAndTemperatureLoopsSendHundredths) {
  const THwCase cases[] = {
      {17, 6543, 6543, "<Prev_Hw_StateHw>65</Prev_Hw_StateHw><Curr_Hw_StateHw>65</Curr_Hw_StateHw>"},
      {17, static_cast<std::int16_t>(65436), 65436, "<Prev_Hw_StateHw>-1</Prev_Hw_StateHw><Curr_Hw_StateHw>-1</Curr_Hw_StateHw>"},
      {16, 2150, 2150, "<Prev_Hw_StateHw>21</Prev_Hw_StateHw><Curr_Hw_StateHw>21</Curr_Hw_StateHw>"},
      {1, 2150, 2150, "<Prev_Hw_StateHw>2150</Prev_Hw_StateHw><Curr_Hw_StateHw>2150</Curr_Hw_StateHw>"},
  };
  Script(1, kLoop1, "SCRIPT_V2");
  for (const THwCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    NodeOf(kLoop1)->ObjSubtype = c.Subtype;
    LoopStates(kLoop1, 2, 0, c.Hw);
    sent.clear();
    ASSERT_TRUE(HandOff(kDevice, kLoop1, c.PrevHw));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_THAT(sent[0].Xml, HasSubstr(c.Expected));
  }
}

TEST_F(Scenarios, LoopOfACardWithoutZoneSendsItsAddressAsZone) {
  AddCard(kLoop1Card, [](TKrnCustRec& c) {
    c.CustNum = 1205;
    c.CustZoneNum = -1;
  });
  NodeOf(kLoop1)->LA = 5;
  Script(1, kLoop1, "SCRIPT_V3");
  ASSERT_TRUE(HandOff(kDevice, kLoop1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0].Xml, HasSubstr("<CustNum>1200</CustNum><ZoneNum>5</ZoneNum>"));

  sent.clear();
  Script(2, kDevice, "SCRIPT_V3");
  AddCard(kDeviceCard, [](TKrnCustRec& c) {
    c.CustNum = 77;
    c.CustZoneNum = -1;
  });
  ASSERT_TRUE(HandOff(kDevice, -1));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0].Xml, HasSubstr("<CustNum>77</CustNum><ZoneNum>0</ZoneNum>"));
}

TEST_F(Scenarios, SearchClimbsFourObjectsAtMost) {
  AddAll({Node(701).Type(150), Node(702).Par(701).Type(150), Node(703).Par(702).Type(150),
          Node(704).Par(703).Type(157).Sub(5), Node(705).Par(704).Type(162).Sub(1).La(1)});
  std::string script, name;
  std::int32_t obj = 0;
  Script(1, 702, "found()", "Верхний");
  ASSERT_TRUE(FindDeviceScenario(705, 704, script, obj, name));
  EXPECT_EQ(obj, 702);
  EXPECT_EQ(script, "found()");
  EXPECT_EQ(name, "Верхний");
  ASSERT_TRUE(cache->Scripts_DeleteScriptLink(1, 702));
  Script(2, 701, "too_far()");
  EXPECT_FALSE(FindDeviceScenario(705, 704, script, obj, name));
  // Without a loop the search starts at the device, so the fourth object is reached.
  EXPECT_TRUE(FindDeviceScenario(-1, 704, script, obj, name));
  EXPECT_EQ(obj, 701);
}

TEST_F(Scenarios, DevicesOutsideTheFamiliesHandNothing) {
  Add(Node(720).Type(157).Sub(411));
  Add(Node(721).Type(155));
  Script(1, 720, "SCRIPT_V3");
  Script(2, 721, "SCRIPT_V3");
  EXPECT_FALSE(HandOff(720, -1));
  EXPECT_FALSE(HandOff(721, -1));
  EXPECT_FALSE(HandOff(999, -1));
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(Events().empty());
}

TEST_F(Scenarios, WithoutAScenarioServerTheRefusalIsLoggedAndNothingSent) {
  connected = false;
  Script(1, kDevice, "SCRIPT_V3", "Ворота");
  EXPECT_FALSE(HandOff(kDevice, kLoop1));
  EXPECT_TRUE(sent.empty());
  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_THAT(events[0], HasSubstr("<CODE>52</CODE>"));
  EXPECT_THAT(events[0], HasSubstr("Ворота"));
  EXPECT_THAT(events[1], HasSubstr("<CODE>53</CODE>"));
  EXPECT_THAT(events[1], HasSubstr("<OBJ_ID>100</OBJ_ID>"));
  EXPECT_THAT(events[1], HasSubstr("<Ev_Class>2113536</Ev_Class>"));
  EXPECT_THAT(events[1], HasSubstr("\"Сервер cценариев\" не запущен"));
  EXPECT_THAT(events[1], Not(HasSubstr("Сервер сценариев")));  // the Latin "c" stays
}

TEST_F(Scenarios, NoScenarioNoEvent) {
  EXPECT_FALSE(HandOff(kDevice, kLoop1));
  EXPECT_TRUE(Events().empty());
}

// Case events of a polled Vekra panel's branch card.
class CaseEvents : public InterpreterTest {
 protected:
  TKrnMsgHandlerRec Answer(std::int32_t Code) {
    return MhrBuilder(Code)
        .Op(kDevice)
        .OpKind(157, 603)
        .Cust(kDeviceCard)
        .With([](TKrnMsgHandlerRec& r) {
          r.IsBranchCard = true;
          r.IsOperatorCmdAnswer = true;
          r.QueryCmdCode = 4;
        })
        .Build();
  }
};

TEST_F(CaseEvents, PolledCaseAnswersWriteEvent71) {
  struct TCase {
    std::int32_t Code;
    std::int32_t Mode;
    std::int64_t Class;  // 0: no event
    const char* Text;
  };
  const TCase cases[] = {{131, 1, 0x40400, "Закрыт"}, {180, 1, 0x44400, "Вскрыт"}, {17, 3, 0x44400, "Вскрыт"},
                         {180, 2, 0, ""},             {54, 1, 0, ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    TKrnMsgHandlerRec r = Answer(c.Code);
    EXPECT_EQ(LogCaseOpenClosedEvent(r, DM, c.Mode), c.Class != 0);
    const auto events = TakeTapeEvents();
    if (c.Class == 0) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], kDevice);
    EXPECT_EQ(events[0].Args[2], 71);
    EXPECT_EQ(events[0].Args[4], c.Class);
    EXPECT_EQ(events[0].Text, c.Text);
  }
}

TEST_F(CaseEvents, OnlyBranchCardsOfPolledVekraPanels) {
  TKrnMsgHandlerRec notBranch = Answer(131);
  notBranch.IsBranchCard = false;
  TKrnMsgHandlerRec notPolled = Answer(131);
  notPolled.IsOperatorCmdAnswer = false;
  TKrnMsgHandlerRec otherPanel = Answer(131);
  otherPanel.OPSubtype = 604;
  for (TKrnMsgHandlerRec* r : {&notBranch, &notPolled, &otherPanel}) EXPECT_FALSE(LogCaseOpenClosedEvent(*r, DM, 1));
  EXPECT_TRUE(TakeTapeEvents().empty());
}

TEST_F(CaseEvents, CaseIsOpenOnlyWithBothSensorBits) {
  const std::pair<std::uint8_t, bool> cases[] = {{0x88, true}, {0xFF, true}, {0x08, false}, {0x80, false}, {0, false}};
  for (const auto& [bits, open] : cases) {
    SCOPED_TRACE(int(bits));
    NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors = bits;
    EXPECT_EQ(IsBranchCaseOpen(Answer(0), DM), open);
  }
  TKrnMsgHandlerRec plain = Answer(0);
  plain.IsBranchCard = false;
  EXPECT_FALSE(IsBranchCaseOpen(plain, DM));
}

}  // namespace
}  // namespace qardoa::krn::testing
