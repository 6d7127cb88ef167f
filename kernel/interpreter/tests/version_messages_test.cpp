// Codes 132 to 136 and 146: version, registration, parameter and unit-type answers.
#include "kernel/interpreter/version_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/intake/device_channels.h"
#include "kernel/interpreter/tests/arming_test_kit.h"
#include "kernel/types/device_texts.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

void* CodeAer(std::uint32_t Value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value)); }

// One event queued for the request thread: its code and the whole request body.
struct TQueuedEvent {
  std::int64_t Code;
  std::string Body;
};
std::vector<TQueuedEvent> QueuedEvents() {
  std::vector<TQueuedEvent> events;
  for (const TQueuedKrnRequest& r : RequestsOf(TakeQueuedKrnRequests(), 6)) {
    const std::size_t at = r.Text.find("<CODE>");
    events.push_back({at == std::string::npos ? -1 : std::stoll(r.Text.substr(at + 6)), r.Text});
  }
  return events;
}

TEST(VersionTexts, RadioModuleVersionKeepsTheWholeByteAfterTheHundreds) {
  EXPECT_EQ(TrelxModuleVersionText(12), "Trelx-XX-XX V0.12x");
  EXPECT_EQ(TrelxModuleVersionText(123), "Trelx-XX-XX V1.123x");
}

TEST(VersionTexts, NetnodeVersionPacketLayout) {
  const std::string text = "Trelx-XX-XX V0.12x";
  const TkrnNetnodePacketHandlerRec p = UTVersionPacket(5, 101, 0x12ABCDEF, text);
  EXPECT_EQ(p.ComDevId, 5);
  EXPECT_EQ(p.DevId, 101);
  const std::uint8_t head[] = {0x12, 0xEF, 0xCD, 0xAB, 0, 0xFF, 0, 0x31, 7, 0, 0, static_cast<std::uint8_t>(text.size() + 1)};
  EXPECT_EQ(std::memcmp(p.data, head, sizeof head), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data + 12), text.size()), text);
  EXPECT_EQ(p.data[12 + text.size()], 0);
  EXPECT_EQ(p.DataLen, static_cast<std::int32_t>(13 + text.size()));
  EXPECT_EQ(p.Tag, 0);
  EXPECT_EQ(p.Mask, 0);
}

class VersionTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    TakeQueuedKrnRequests();
  }
  void TearDown() override {
    KrnNetnodeMsgHandler.store(nullptr);
    ArmingTest::TearDown();
  }
  TKrnNetnodeMessageHandler netnode;
};

TEST_F(VersionTest, RadioModuleVersionGoesToTheNetworkNodeWithoutEvent) {
  KrnNetnodeMsgHandler.store(&netnode);
  TKrnMsgHandlerRec rec = MhrBuilder(132).ComDev(kComp).Build();
  rec.UT_id = kDevice;
  rec.RelNum = 1;
  rec.Mask = 34 | (12 << 8);
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(+rec.OP_id, kLoop1);
  const auto sent = CallsOf(calls, "AddNetnodeMsg");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Args, (TArgs{kComp, 13 + 18}));
  EXPECT_TRUE(QueuedEvents().empty());
  EXPECT_TRUE(EventCodes(calls).empty());
  // No module at that address: nothing is sent.
  TKrnMsgHandlerRec missing = rec;
  missing.OP_id = 0;
  missing.RelNum = 9;
  EXPECT_TRUE(CallsOf(RunAndTake(missing), "AddNetnodeMsg").empty());
}

TEST_F(VersionTest, BoardVersionIsQueuedAndCompletesTheRequest) {
  cocked.FoundCmd = 5;
  TKrnMsgHandlerRec rec = MhrBuilder(132).Op(kDevice).Cust(kDeviceCard).Pin(0x0201).Build();
  rec.Mask = 20 | (7 << 8);
  RunAndTake(rec);
  const auto events = QueuedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Code, 166);
  EXPECT_NE(events[0].Body.find("Вер.7 С.Н.513"), std::string::npos) << events[0].Body;
  EXPECT_EQ(cocked.Finds, (std::vector<std::vector<std::int32_t>>{{kDevice, 1280, 1}}));
}

TEST_F(VersionTest, RadioModuleThatLoggedAnEventStillCompletesAndStoresTheVersion) {
  cocked.FoundCmd = 5;
  // Module type 1, address 2, MAC 0x030405, model 0x0123, hardware 0x0A.
  const std::int64_t pin = 0x0A2301050403'0201;
  TKrnMsgHandlerRec rec = MhrBuilder(133).Op(kDevice).OpKind(157, 700).Cust(kDeviceCard).Pin(pin).Build();
  rec.LoggedEventCount = 1;
  const auto calls = RunAndTake(rec);
  std::string full;
  const std::string shortName = KrnDevModelToStr(0x12, 3, full, 0);
  if (full.empty()) full = shortName;
  const std::string ver = full + " VA";
  const auto requests = TakeQueuedKrnRequests();
  EXPECT_TRUE(RequestsOf(requests, 6).empty());
  const auto configs = RequestsOf(requests, 16);
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_NE(configs[0].Text.find("19070986"), std::string::npos) << configs[0].Text;
  EXPECT_EQ(cocked.Finds, (std::vector<std::vector<std::int32_t>>{{kDevice, 1280, 1}}));
  const auto params = CallsOf(calls, "xUpdateDeviceParam");
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].Text, "VERSION=" + ver);
  EXPECT_EQ(NodeOf(kDevice)->ObjInfo.GetHWVersion(), ver);
  // The same answer again changes nothing stored.
  TKrnMsgHandlerRec again = MhrBuilder(133).Op(kDevice).OpKind(157, 700).Cust(kDeviceCard).Pin(pin).Build();
  again.LoggedEventCount = 1;
  EXPECT_TRUE(CallsOf(RunAndTake(again), "xUpdateDeviceParam").empty());
}

TEST_F(VersionTest, RegistrationAnswers) {
  const struct {
    std::uint32_t aer;
    std::int64_t event;
    const char* text;
  } cases[] = {
      {0x026D, 164, "Р2 с расш.адр. из т.к."},
      {0x826D, 164, "Р2 с расш.адр. из устр."},
      {0x10, 165, "Код ошибки 16"},
      {0, 164, "<AddInfo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TKrnMsgHandlerRec rec = MhrBuilder(135).Op(kDevice).Cust(kDeviceCard).Build();
    rec.AER = CodeAer(c.aer);
    RunAndTake(rec);
    const auto events = QueuedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Code, c.event);
    EXPECT_NE(events[0].Body.find(c.text), std::string::npos) << events[0].Body;
  }
}

TEST_F(VersionTest, ModuleConfigurationAnswerOfARadioSystem) {
  cocked.FoundCmd = 5;
  const struct {
    std::uint32_t v;
    std::int64_t event;  // -1: nothing at all
    const char* text;
  } cases[] = {
      {0xF0000006, 62, "Запись параметра #6"},
      {6, 163, "#6"},
      {5, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    cocked.Finds.clear();
    TKrnMsgHandlerRec rec = MhrBuilder(136).Op(kDevice).OpKind(157, 700).Cust(kDeviceCard).Build();
    rec.AER = CodeAer(c.v);
    RunAndTake(rec);
    const auto events = QueuedEvents();
    if (c.event < 0) {
      EXPECT_TRUE(events.empty());
      EXPECT_TRUE(cocked.Finds.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Code, c.event);
    EXPECT_NE(events[0].Body.find(c.text), std::string::npos) << events[0].Body;
    EXPECT_EQ(cocked.Finds.size(), 1u);
  }
}

TEST_F(VersionTest, DeviceParameterNamesTheParameterFromTheDictionary) {
  cocked.FoundCmd = 49;
  SetPendingAnswer("GetParLabelByNumAndObjId", 0, "Задержка");
  TKrnMsgHandlerRec rec = MhrBuilder(136).Op(kDevice).OpKind(157, 5).Cust(kDeviceCard).Build();
  rec.UT_id = kDevice;
  rec.AER = CodeAer(0x010A03);
  const auto calls = RunAndTake(rec);
  const auto events = QueuedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Code, 163);
  EXPECT_NE(events[0].Body.find("#3=10(для всей платы)"), std::string::npos) << events[0].Body;
  EXPECT_EQ(CallsOf(calls, "GetParLabelByNumAndObjId").at(0).Args, (TArgs{kDevice, 3}));
}

TEST_F(VersionTest, MismatchingUnitTypeWritesBothEvents) {
  const struct {
    std::int64_t matches;
    std::vector<std::int64_t> events;
  } cases[] = {{1, {153}}, {0, {153, 159}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.matches);
    SetPendingAnswer("KrnObjDevTypeCheck", c.matches, "Пульт");
    TKrnMsgHandlerRec rec = MhrBuilder(146).Op(kDevice).Cust(kDeviceCard).Build();
    rec.AER = CodeAer(7);
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    std::vector<std::int64_t> codes;
    for (const auto& e : events) {
      codes.push_back(e.Args[2]);
      EXPECT_EQ(e.Text, "{07}Пульт");
    }
    EXPECT_EQ(codes, c.events);
    EXPECT_EQ(+rec.MHResult & 0x30000, 0x30000);
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
