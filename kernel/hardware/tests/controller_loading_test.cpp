// Access-control controllers: their parameter set, state, program load and single
// parameters going to the Mixor thread.
#include "kernel/hardware/controller_loading.h"

#include "kernel/channels/mixor_handler.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/hardware/tests/hardware_test_kit.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class MixorCommands : public TMixorMsgHandler {
 public:
  bool AddMixorCmd(std::int32_t Server, std::int32_t Dev, std::int32_t Cmd, std::int32_t P1, std::int32_t P2,
                   const std::string&, TDateTime, TDateTime, TDateTime, std::int32_t) override {
    Sent.push_back(Format("%d %d %d %d %d", Server, Dev, Cmd, P1, P2));
    return true;
  }
  std::vector<std::string> Sent;
};

class AwaitedEvents : public TCockedEventHandler {
 public:
  bool AddCockedEvent(const TKrnEventHandlerRec& Rec, std::int32_t, std::int32_t, bool) override {
    Added.push_back(Rec);
    return true;
  }
  std::vector<TKrnEventHandlerRec> Added;
};

// Code and text of each event written.
std::vector<std::string> EventLines(const std::vector<TPendingCall>& Calls) {
  std::vector<std::string> out;
  for (const TPendingCall& c : Calls)
    if (c.Name == "xLogEvent") out.push_back(Format("%d %d %d|", c.Args[0], c.Args[2], c.Args[4]) + c.Text);
  return out;
}

class ControllerLoading : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    Add(70, 0, 159, 10);                       // tracker-kind module
    TKrnObjNode& c = Add(71, 70, 159, 6);      // access-control controller
    Add(72, 71, 160, 1);                       // a reader of it
    Add(80, 0, 164, 0);                        // base-station server
    Add(81, 80, 159, 6);
    TKrnSKDControllerSettings& s = c.ObjInfo.SKDControllerSettings;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&s);
    for (std::size_t i = 0; i < 21; ++i) bytes[i] = static_cast<std::uint8_t>(100 + i);
    TakeCallsAndEvents();
  }
  void TearDown() override {
    MixorMsgHandler.store(nullptr);
    KrnCockedEvents.store(nullptr);
    HardwareTest::TearDown();
  }
  MixorCommands Mixor;
};

TEST_F(ControllerLoading, TheParameterSetGoesAsParameters0To18Then22And23) {
  MixorMsgHandler.store(&Mixor);
  ASSERT_TRUE(InitQardoSKD(71, &DM));
  std::vector<std::string> expected;
  for (std::int32_t p = 0; p <= 18; ++p) expected.push_back(Format("70 71 260 %d %d", p, 100 + p));
  expected.push_back("70 71 260 22 119");  // Net_Mode
  expected.push_back("70 71 260 23 120");  // Yellow_Timeout
  EXPECT_THAT(Mixor.Sent, ElementsAreArray(expected));
  EXPECT_THAT(EventLines(TakeCallsAndEvents()),
              ElementsAre("71 168 266240|Старт инициализации", "71 168 266240|Инициализация выполнена"));
}

TEST_F(ControllerLoading, NothingIsSentBelowABaseStationServerOrWithoutTheMixorThread) {
  MixorMsgHandler.store(&Mixor);
  EXPECT_FALSE(InitQardoSKD(81, &DM));
  GetStatusControllerSKD(81, &DM);
  LoadControllerStep1(81, 0, 3, 5, 0, &DM);
  EXPECT_THAT(Mixor.Sent, IsEmpty());
  TakeCallsAndEvents();
  MixorMsgHandler.store(nullptr);
  EXPECT_FALSE(InitQardoSKD(71, &DM));
  EXPECT_THAT(EventLines(TakeCallsAndEvents()), ElementsAre("71 168 266240|Старт инициализации"));
}

TEST_F(ControllerLoading, TheStateRequest) {
  MixorMsgHandler.store(&Mixor);
  GetStatusControllerSKD(71, &DM);
  EXPECT_THAT(Mixor.Sent, ElementsAre("70 71 229 -1 -1"));
}

TEST_F(ControllerLoading, OneParameterIsReadOrWritten) {
  MixorMsgHandler.store(&Mixor);
  Add(73, 70, 159, 8);
  TakeCallsAndEvents();
  LoadControllerStep1(71, 0, 3, 5, 9, &DM);
  LoadControllerStep1(73, 0, 3, 5, 9, &DM);
  LoadControllerStep1(71, 2, 3, 5, 9, &DM);
  EXPECT_THAT(Mixor.Sent, ElementsAre("70 71 261 3 5", "70 73 264 3 -1", "70 71 260 3 9"));
  EXPECT_THAT(EventLines(TakeCallsAndEvents()),
              ElementsAre("71 160 1048576|№=3", "73 160 1048576|№=3", "71 161 1048576|№3=9"));
}

TEST_F(ControllerLoading, AProgramLoadStartsAndIsAwaitedForThreeMinutes) {
  MixorMsgHandler.store(&Mixor);
  AwaitedEvents awaited;
  KrnCockedEvents.store(&awaited);
  LoadControllerStep1(70, 72, 9, &DM, 44);
  EXPECT_THAT(Mixor.Sent, ElementsAre("70 71 260 79 0", "70 71 228 -1 -1"));
  EXPECT_THAT(EventLines(TakeCallsAndEvents()), ElementsAre("70 735 262144|Загрузка контроллера"));
  ASSERT_EQ(awaited.Added.size(), 1u);
  const TKrnEventHandlerRec& r = awaited.Added[0];
  // Code, device, object, module, link (the record is packed: read its fields by value).
  EXPECT_EQ(Format("%d %d %d %d %d", std::int32_t{r.aeEventCode}, std::int32_t{r.DevId}, std::int32_t{r.OP_id},
                   std::int32_t{r.PC_id}, static_cast<std::int64_t>(r.Link)),
            "800 71 71 70 9");
  const TDateTime fire = r.FireDT;
  EXPECT_NEAR(fire - KrnNow(), 3.0 / (24 * 60), 1e-6);
}

TEST_F(ControllerLoading, AProgramLoadNeedsATrackerKindModule) {
  MixorMsgHandler.store(&Mixor);
  LoadControllerStep1(80, 81, 9, &DM, -1);
  LoadControllerStep1(99, 71, 9, &DM, -1);
  EXPECT_THAT(Mixor.Sent, IsEmpty());
  EXPECT_THAT(EventLines(TakeCallsAndEvents()), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn::hwtest
