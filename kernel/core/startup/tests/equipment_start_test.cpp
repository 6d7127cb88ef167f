// The equipment step of the start and the base-station server list on a real object
// cache, with the device library's calls recorded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/core/kernel_settings.h"
#include "kernel/core/startup/equipment_start.h"
#include "kernel/core/startup/thread_liveness.h"
#include "kernel/globals/equipment_busy.h"
#include "kernel/hardware/tests/hardware_test_kit.h"

namespace qardoa::krn {
namespace {

using hwtest::HardwareTest;
using testing::QueuedEventTexts;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class EquipmentStart : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    RavixCalls().get_version = [this] { return fVersion; };
  }
  std::int32_t fVersion = 1300;
  TCfg fSettings;
};

TEST_F(EquipmentStart, WithoutComputerNodesNoStartEventIsQueued) {
  EXPECT_TRUE(Initdevices2(fSettings, &DM));
  EXPECT_THAT(QueuedEventTexts(0), Not(Contains("Инициализация всего оборудования")));
  EXPECT_FALSE(KrnBusyInitDevices);
}

TEST_F(EquipmentStart, ServersThatAreNotActiveAreSkipped) {
  Add(2, 0, 152, 0);
  Add(3, 0, 152, 0).isActive = 0;
  Add(4, 0, 152, 0).isActive = -1;
  Add(10, 3, 164, 0, 0x0700000A, 0);
  Add(11, 4, 164, 0, 0x0800000A, 0);
  EXPECT_TRUE(Initdevices2(fSettings, &DM));
  EXPECT_THAT(QueuedEventTexts(-1), Contains("Инициализация всего оборудования"));
  EXPECT_THAT(Ravix, Not(Contains(HasSubstr("create"))));
}

TEST_F(EquipmentStart, FailedVersionCheckAnswersFalse) {
  Add(2, 0, 152, 0);
  Add(10, 2, 164, 0);
  fVersion = 1200;
  EXPECT_FALSE(Initdevices2(fSettings, &DM));
  EXPECT_THAT(Ravix, Not(Contains(HasSubstr("create"))));
  EXPECT_FALSE(KrnBusyInitDevices);
}

TEST_F(EquipmentStart, ActiveServerBranchIsBroughtUp) {
  Add(2, 0, 152, 0);
  Add(10, 2, 164, 0);
  EXPECT_TRUE(Initdevices2(fSettings, &DM));
  EXPECT_THAT(Ravix, Contains("create 10.0.0.7|nil|nil"));
}

TEST_F(EquipmentStart, BaseStationServersAreListedWithTheirReception) {
  Add(10, 2, 164, 0, 0x0700000A, 55).State = 106;
  Add(11, 2, 164, 0, 0x0800000A, 56).State = 101;
  Add(12, 2, 159, 7, 0x0900000A, 57);
  EXPECT_EQ(GetActiveSBS(),
            "<SBSs><SBS><id>10</id><Label>Узел 10</Label><Port>55</Port><Messages>Прием событий "
            "включен</Messages></SBS><SBS><id>11</id><Label>Узел 11</Label><Port>56</Port>"
            "<Messages>Прием событий ВЫКЛЮЧЕН</Messages></SBS><SBS><id>12</id><Label>Узел 12"
            "</Label><Port>57</Port><Messages>НЕТ СОЕДИНЕНИЯ</Messages></SBS></SBSs>");
}

}  // namespace
}  // namespace qardoa::krn
