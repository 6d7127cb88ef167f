#include "kernel/hardware/hardware_shutdown.h"

#include <thread>

#include "kernel/hardware/tests/hardware_test_kit.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class HardwareShutdown : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    ResetReinitRest();
  }
  void TearDown() override {
    ResetReinitRest();
    HardwareTest::TearDown();
  }
};

TEST_F(HardwareShutdown, ASecondRequestWithinTheRestIsRefusedWithOneEventAndNothingElse) {
  Add(2, 0, 152, 0);
  ReinitAllDevices(nullptr);
  EXPECT_THAT(QueuedEventTexts(-1), Contains("Переинициализация всего оборудования"));
  TakeCallsAndEvents();
  Ravix.clear();
  KrnAdvanceClock(119000);
  ReinitAllDevices(nullptr);
  EXPECT_THAT(QueuedEventTexts(), ElementsAre("Повторный запрос переинициализации всего оборудования!!!"));
  EXPECT_THAT(TakeCallsAndEvents(), IsEmpty());
  EXPECT_THAT(Ravix, IsEmpty());
  KrnAdvanceClock(2000);
  ReinitAllDevices(nullptr);
  EXPECT_THAT(QueuedEventTexts(-1), Contains("Переинициализация всего оборудования"));
}

TEST_F(HardwareShutdown, TwoRequestsAtTheSameInstantRunOnce) {
  Add(2, 0, 152, 0);
  std::thread a([] { ReinitAllDevices(nullptr); });
  std::thread b([] { ReinitAllDevices(nullptr); });
  a.join();
  b.join();
  std::int32_t runs = 0;
  for (const std::string& e : QueuedEventTexts(-1)) runs += e == "Переинициализация всего оборудования" ? 1 : 0;
  EXPECT_EQ(runs, 1);
}

TEST_F(HardwareShutdown, ABaseStationUnderAProxyKeepsTheProxysPortAndNothingIsDeleted) {
  TKrnObjNode& proxy = Add(20, 0, 176, 1, 0x0700000A, 77);
  proxy.State = 104;
  proxy.state_hw = 101;
  Add(21, 20, 164, 0, 0x0700000A, 77);
  EXPECT_TRUE(KillDeviceBranch(21, &DM));
  EXPECT_EQ(PortOf(21), std::uint64_t{77});
  EXPECT_EQ(States(21), "104,0,101");
  EXPECT_THAT(Ravix, IsEmpty());
  EXPECT_THAT(QueuedEventTexts(21), ElementsAre("Принудительное отсоединение(h=77)"));
}

TEST_F(HardwareShutdown, AnOwnPortIsDisabledDeletedAndForgotten) {
  Add(10, 0, 164, 0, 0x0700000A, 55);
  EXPECT_TRUE(KillDeviceBranch(10, &DM));
  EXPECT_THAT(Ravix, ElementsAre("disable 55", "delete 55"));
  EXPECT_EQ(PortOf(10), std::uint64_t{0});
  EXPECT_EQ(States(10), "105,0,105");
}

TEST_F(HardwareShutdown, AGpsBaseDeviceOfDataType2Gets102WhateverItsParent) {
  Add(2, 0, 159, 12);
  TKrnObjNode& gps = Add(60, 2, 168, 1);
  gps.ObjInfo.GPSBASESettings.DATATYPE = 2;
  gps.ObjInfo.GPSBASESettings.comport = 3;
  EXPECT_TRUE(KillDeviceBranch(60, &DM));
  EXPECT_EQ(States(60), "102,0,102");
  EXPECT_THAT(CallsOf(TakeCallsAndEvents(), "SetGpsComPortDevice"), ElementsAre("3,60,2"));
  EXPECT_THAT(QueuedEventTexts(60), ElementsAre("Принудительное отсоединение"));
}

TEST_F(HardwareShutdown, StoppingTheServerPortsLeavesOutTheGsmGprsUnits) {
  Add(10, 0, 164, 0, 0x0700000A, 11);
  Add(12, 0, 159, 12, 0x0700000A, 12);
  Add(13, 0, 159, 13, 0x0700000A, 13);
  StopRavixConnections2();
  EXPECT_THAT(Ravix, ElementsAre("disable 11", "delete 11", "disable 13", "delete 13"));
  EXPECT_EQ(PortOf(10), std::uint64_t{11}) << "the kill walk clears it afterwards";
  PortStatus = 0;
  Ravix.clear();
  StopRavixConnections2();
  EXPECT_THAT(Ravix, IsEmpty());
  EXPECT_THAT(QueuedEventTexts(10), Contains("  Неправильный порт соединения!!!"));
}

TEST_F(HardwareShutdown, TheKillWalkStopsTheLinksAndLeavesAProxysChildren) {
  Add(2, 0, 152, 0);
  Add(20, 2, 176, 4);
  Add(21, 20, 164, 0, 0x0700000A, 9);
  Add(30, 2, 184, 101);
  Add(31, 2, 159, 16);
  KillAllDevices2(&DM);
  const std::vector<TPendingCall> calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "Done_i_SMP"), ElementsAre("20,1"));
  EXPECT_THAT(CallsOf(calls, "Done_i_Wardex"), ElementsAre("30,1"));
  EXPECT_THAT(CallsOf(calls, "Done_i_Morvik"), ElementsAre("31,1"));
  EXPECT_EQ(PortOf(21), std::uint64_t{9});
  EXPECT_THAT(QueuedEventTexts(-1), Contains("Прибиваем все оборудование"));
  EXPECT_FALSE(KrnHwReinit);
}

TEST_F(HardwareShutdown, TheCommonBranchIsTheSharedMainNodeOrNoneUnderOneComputer) {
  Add(2, 0, 152, 0);
  Add(10, 2, 164, 0);
  Add(11, 10, 154, 0);
  Add(12, 10, 157, 356);
  Add(13, 12, 170, 0);
  Add(20, 2, 164, 0);
  Add(21, 20, 157, 356);
  Add(3, 0, 152, 0);
  Add(30, 3, 160, 0);
  Add(31, 30, 157, 357);
  EXPECT_EQ(FindMainHW(13), 10);
  EXPECT_EQ(FindCommonHWBranch(12, 13), 10);
  EXPECT_EQ(FindCommonHWBranch(12, 21), -1);
  EXPECT_EQ(FindCommonHWBranch(12, 31), 0) << "two computers: the parent of the first";
  EXPECT_EQ(FindMainHW(999), -1);
}

}  // namespace
}  // namespace qardoa::krn::hwtest
