// The requests that start controller jobs, the key operations of Vekra panels, clearing a
// communication server's database and the LPP direction configuration.
#include "kernel/hardware/controller_services.h"

#include "kernel/channels/sarnix_handler.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/hardware/tests/hardware_test_kit.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class VekraKeys : public HardwareTest {
 protected:
  TKrnObjNode& Panel(std::int32_t Id, std::int16_t Subtype, const std::string& Version) {
    TKrnObjNode& n = Add(Id, 0, 157, Subtype);
    n.LUID = 7000 + Id;
    n.ObjInfo.SetHWVersion(Version);
    return n;
  }
  std::vector<std::string> Calls(const std::string& Name) { return CallsOf(TakePendingCalls(), Name); }
};

TEST_F(VekraKeys, TheDataOfCompareAndErase) {
  std::vector<std::uint8_t> packet;
  EXPECT_EQ(VekraKeyCommandData(5, packet), 2);
  EXPECT_EQ(packet.size(), 384u);
  EXPECT_EQ(packet[0], 0xCD);  // 461
  EXPECT_EQ(packet[1], 0x01);
  EXPECT_EQ(packet[2], 0);
  EXPECT_EQ(VekraKeyCommandData(10, packet), 3);
  EXPECT_EQ(packet[0], 0xCE);  // 462
  EXPECT_EQ(packet[1], 0x01);
  EXPECT_EQ(packet[2], 3);
}

TEST_F(VekraKeys, OnlyAnAllowedPanelFrom2_24Build83TakesThem) {
  Panel(50, 603, "V2.24.82");
  Panel(51, 603, "V2.24.83");
  Panel(52, 604, "V3.0.0");
  TakePendingCalls();
  EXPECT_FALSE(GetInit_Controller(50, 5, 912, 9, "op", &DM, nullptr));
  EXPECT_FALSE(GetInit_Controller(52, 5, 912, 9, "op", &DM, nullptr));
  EXPECT_FALSE(GetInit_Controller(99, 5, 912, 9, "op", &DM, nullptr));
  EXPECT_THAT(Calls("Cmd78_Builder(packet)"), IsEmpty());
  GetInit_Controller(51, 5, 912, 9, "op", &DM, nullptr);
  GetInit_Controller(51, 10, 912, 9, "op", &DM, nullptr);
  EXPECT_THAT(Calls("Cmd78_Builder(packet)"), ElementsAre("51,0,2", "51,0,3"));
}

TEST_F(VekraKeys, AJobStartsOnlyWhileNoneRunsForThePanel) {
  Panel(51, 603, "V2.24.83");
  TakePendingCalls();
  const std::vector<std::uint8_t> keys{1, 2, 3};
  EXPECT_TRUE(GetInit_Controller(51, 0, 912, 9, "op", &DM, nullptr));
  EXPECT_TRUE(GetInit_Controller(51, 15, 912, 9, "op", &DM, &keys));
  EXPECT_FALSE(GetInit_Controller(51, 15, 912, 9, "op", &DM, nullptr));
  EXPECT_FALSE(GetInit_Controller(51, 7, 912, 9, "op", &DM, nullptr));
  EXPECT_THAT(Calls("InitControllerThread"), ElementsAre("9,51,912,0|op", "9,51,912,15,3|op"));
  TKrnContrListRec running;
  running.id = 51;
  running.SetuserName("ivan");
  AddControllerListItem(running);
  EXPECT_FALSE(GetInit_Controller(51, 0, 912, 9, "op", &DM, nullptr));
  RemoveControllerListItem(51);
  EXPECT_THAT(Calls("InitControllerThread"), IsEmpty());
}

class ControllerJobs : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    Add(60, 0, 152, 0);  // another computer
    Add(61, 60, 159, 6);
    TakeCallsAndEvents();
  }
  void TearDown() override {
    KrnUseOnlyOwnHw.store(false);
    RemoveControllerListItem(61);
    HardwareTest::TearDown();
  }
  static void Busy(const std::string& User) {
    TKrnContrListRec running;
    running.id = 61;
    running.SetuserName(User);
    AddControllerListItem(running);
  }
  std::vector<std::string> Jobs() { return CallsOf(TakePendingCalls(), "InitControllerThread"); }
};

TEST_F(ControllerJobs, AFreeControllerGetsItsJob) {
  EXPECT_TRUE(GetInit_Controller(61, 64, 9, 848, "host-a", &DM));
  EXPECT_TRUE(GetTest_Controller(61, 16, 9, 851, "host-a", &DM));
  GetVersion_Controller(61, 64, 9, 853, "host-a", &DM);
  EXPECT_THAT(Jobs(), ElementsAre("9,61,848,64|host-a", "9,61,851,16|host-a", "9,61,853,64|host-a"));
}

TEST_F(ControllerJobs, ABusyControllerGetsNoSecondJobButAVersionRequestRuns) {
  Busy("ivan");
  EXPECT_FALSE(GetInit_Controller(61, 64, 9, 848, "host-a", &DM));
  EXPECT_FALSE(GetTest_Controller(61, 64, 9, 849, "host-a", &DM));
  EXPECT_THAT(Jobs(), IsEmpty());
  GetVersion_Controller(61, 64, 9, 853, "host-a", &DM);
  EXPECT_THAT(Jobs(), ElementsAre("9,61,853,64|host-a"));
}

TEST_F(ControllerJobs, OnlyInitialisingAsksWhetherTheControllerIsOurs) {
  KrnUseOnlyOwnHw.store(true);
  EXPECT_FALSE(GetInit_Controller(61, 64, 9, 848, "host-a", &DM));
  EXPECT_THAT(Jobs(), IsEmpty());
  EXPECT_TRUE(GetTest_Controller(61, 64, 9, 849, "host-a", &DM));
  EXPECT_THAT(Jobs(), ElementsAre("9,61,849,64|host-a"));
}

TEST_F(ControllerJobs, ClearingHandsTheControllerIdToTheDatabaseFileSender) {
  EXPECT_TRUE(GetClear_Controller(61, 9, &DM));
  EXPECT_THAT(CallsOf(TakePendingCalls(), "xSendKVDB"), ElementsAre("61,4,9,0"));
}

TEST_F(ControllerJobs, AnUnknownLinkHasNoUserText) { EXPECT_EQ(GetAddUserInfo(123456789), ""); }

class LppBoards : public HardwareTest {
 protected:
  void TearDown() override {
    SarnixMsgHandler.store(nullptr);
    HardwareTest::TearDown();
  }
  TSarnixMsgHandler Sarnix;
};

TEST_F(LppBoards, WithoutTheSarnixThreadNothingHappens) {
  Add(62, 0, 159, 6);
  TakeCallsAndEvents();
  EXPECT_TRUE(Load_TypeNaprLPP(62, 9, 32, &DM));
  EXPECT_THAT(TakeCallsAndEvents(), IsEmpty());
}

TEST_F(LppBoards, DirectionsMarkTheBoardThenGoToTheSarnixThread) {
  Add(62, 0, 159, 6);
  TakeCallsAndEvents();
  SarnixMsgHandler.store(&Sarnix);
  struct TCase {
    std::int32_t Code;
    std::vector<std::string> States;
  };
  const TCase cases[] = {{32, {"62,104,0,104"}}, {33, {}}, {34, {}}};
  for (const TCase& c : cases) {
    EXPECT_TRUE(Load_TypeNaprLPP(62, 9, c.Code, &DM));
    const auto calls = TakeCallsAndEvents();
    EXPECT_THAT(CallsOf(calls, "xUpdateDeviceState"), ElementsAreArray(c.States)) << c.Code;
    EXPECT_THAT(CallsOf(calls, "TSarnixMsgHandler.SarnixCmdBuilder"), ElementsAre(Format("62,%d", c.Code)));
  }
}

}  // namespace
}  // namespace qardoa::krn::hwtest
