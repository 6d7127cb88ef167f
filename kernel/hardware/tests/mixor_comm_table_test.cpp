// The communication table of a Mixor object going to the Mixor thread.
#include "kernel/hardware/mixor_comm_table.h"

#include "kernel/channels/mixor_handler.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/hardware/tests/hardware_test_kit.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class TablePackets : public TMixorMsgHandler {
 public:
  std::int32_t BuildAndSendMixorCmd(const TMixorPacketHandler& P) override {
    Sent.push_back(Format("%d %d %d %d ", P.MHR.OP_id, P.ptype, P.port, P.len) + BufToHexStr(P.DataBytes()));
    return Answer;
  }
  std::vector<std::string> Sent;
  std::int32_t Answer = 0;
};

class MixorCommTable : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    Add(70, 0, 159, 7);
    Add(3, 70, 160, 1).ObjInfo.SerialNum = 0x1234;
    Add(4, 70, 160, 1).ObjInfo.SerialNum = 0x0506;
  }
  void TearDown() override {
    MixorMsgHandler.store(nullptr);
    HardwareTest::TearDown();
  }
  TablePackets Mixor;
};

TEST_F(MixorCommTable, TheTableOfTheActiveChildrenGoesToTheMixorThread) {
  MixorMsgHandler.store(&Mixor);
  ASSERT_TRUE(DoLoadMixorCommTable(70, false));
  ASSERT_TRUE(DoLoadMixorCommTable(70, true));
  EXPECT_THAT(Mixor.Sent, ElementsAre("70 5 0 10 22070334120406050000", "70 5 0 4 22070000"));
  EXPECT_EQ(States(70), "108,0,101");
}

TEST_F(MixorCommTable, WithoutTheMixorThreadOrWhenItRefusesTheObjectIsMarkedNotLoaded) {
  EXPECT_FALSE(DoLoadMixorCommTable(70, false));
  EXPECT_EQ(States(70), "109,0,102");
  EXPECT_THAT(DatedLogText("app"), HasSubstr("!!! - Не загрузили \"Узел 70\"."));
  MixorMsgHandler.store(&Mixor);
  Mixor.Answer = -1;
  EXPECT_FALSE(DoLoadMixorCommTable(70, false));
  EXPECT_EQ(Mixor.Sent.size(), 1u);
  EXPECT_FALSE(DoLoadMixorCommTable(99, false)) << "no such object";
  EXPECT_EQ(Mixor.Sent.size(), 1u);
}

}  // namespace
}  // namespace qardoa::krn::hwtest
