// The key operations of Vekra panels.
#include "kernel/hardware/controller_services.h"

#include "kernel/hardware/tests/hardware_test_kit.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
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
  SetPendingAnswer("FindControllerJob", 1, "ivan");
  EXPECT_FALSE(GetInit_Controller(51, 0, 912, 9, "op", &DM, nullptr));
  EXPECT_THAT(Calls("InitControllerThread"), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn::hwtest
