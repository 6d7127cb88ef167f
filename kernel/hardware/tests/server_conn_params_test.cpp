// Writing and erasing the server connection slots of a panel.
#include "kernel/hardware/server_conn_params.h"

#include "kernel/hardware/tests/hardware_test_kit.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Object, user, code and class of each event written, then its text.
std::vector<std::string> EventLines(const std::vector<TPendingCall>& Calls) {
  std::vector<std::string> out;
  for (const TPendingCall& c : Calls)
    if (c.Name == "xLogEvent")
      out.push_back(Format("%d %d %d %x|", c.Args[0], c.Args[1], c.Args[2], c.Args[4]) + c.Text);
  return out;
}

std::string Sent(const std::string& Slot, const std::string& HostPort) {
  return "61,95," + Slot + "|" + HostPort + std::string(1, '\0');
}

TCSParamsRec Slot(std::int32_t Num, const std::string& Ip, std::int32_t Port) {
  TCSParamsRec r;
  r.Num = Num;
  r.Port = Port;
  r.SetIPAddress(Ip);
  return r;
}

class ServerSlots : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    Add(61, 0, 157, 603);
    TakeCallsAndEvents();
  }
};

TEST_F(ServerSlots, ErasingWritesEightEmptySlotsAsTheKernel) {
  ASSERT_TRUE(WriteServerConnParams(61, 0, 9, &DM, false, nullptr, false));
  const auto calls = TakeCallsAndEvents();
  std::vector<std::string> expected;
  for (std::int32_t i = 0; i < 8; ++i) expected.push_back(Sent(std::to_string(i), "0.0.0.0:0"));
  EXPECT_EQ(CallsOf(calls, "KrnRunCommandOverValidChannel"), expected);
  const auto events = EventLines(calls);
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events.front(), "61 11 202 100000|Стереть параметры подключения");
  EXPECT_EQ(events[1], "61 11 168 100000|" + KrnServerParamsText(0, 5, "0.0.0.0", "0"));
  EXPECT_EQ(events.back(), "61 11 62 100000|Стереть параметры подключения");
}

TEST_F(ServerSlots, AnOperatorsListIsWrittenSlotBySlot) {
  const std::vector<TCSParamsRec> list{Slot(4, "10.0.0.1", 5000), Slot(5, "10.0.0.2", 5001)};
  ASSERT_TRUE(WriteServerConnParams(61, 33, 9, &DM, false, &list, false));
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "KrnRunCommandOverValidChannel"),
              ElementsAre(Sent("4", "10.0.0.1:5000"), Sent("5", "10.0.0.2:5001")));
  EXPECT_THAT(EventLines(calls),
              ElementsAre("61 33 202 40100000|Записать параметры подключения",
                          "61 33 168 40100000|" + KrnServerParamsText(4, 5, "10.0.0.1", "5000"),
                          "61 33 168 40100000|" + KrnServerParamsText(5, 5, "10.0.0.2", "5001"),
                          "61 33 62 40100000|Записать параметры подключения"));
}

TEST_F(ServerSlots, TheFirstFailedSlotEndsTheWrite) {
  SetPendingAnswer("KrnRunCommandOverValidChannel", 0, "нет канала");
  EXPECT_FALSE(WriteServerConnParams(61, 33, 9, &DM, true, nullptr, false));
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "KrnRunCommandOverValidChannel"), ElementsAre(Sent("0", "0.0.0.0:0")));
  EXPECT_THAT(EventLines(calls), ElementsAre("61 33 202 40100000|Стереть параметры подключения",
                                             "61 11 720 42000|Стереть параметры подключения"));
}

TEST_F(ServerSlots, AMissingPanelGetsNothing) {
  EXPECT_FALSE(WriteServerConnParams(99, 33, 9, &DM, true, nullptr, false));
  EXPECT_THAT(TakeCallsAndEvents(), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn::hwtest
