// M7 messages with one pm code: line and device notices, masks, arming and disarming by
// mask, zone states and internal sensor values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/intake/tests/m7_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using M7OneCode = M7Test;

TEST_F(M7OneCode, LineReportsCarryTheirParameterAndNoCard) {
  struct TCase {
    std::vector<std::uint8_t> Bytes;
    std::int32_t Pm;
    std::int64_t Aer;
  };
  const TCase cases[] = {
      {{0x1A, 5, 0, 2, 3, 0, 0}, 45, 197125},
      {{0x1B, 0, 0, 0, 9, 0, 0}, 200, 9},
      {{0x1C, 0, 0, 0, 8, 0, 0}, 201, 8},
      {{0x1D, 0, 0, 0, 7, 0, 0}, 202, 7},
      {{0x2B, 0x21, 0, 0, 0, 0, 0}, 146, 0x21},
      {{0x48, 0x22, 0, 0, 0, 0, 0}, 146, 0x22},
      {{0x4D, 0x23, 0, 0, 0, 0, 0}, 135, 0x23},
  };
  for (const TCase& c : cases) {
    M7Handed().clear();
    TKrnMsgHandlerRec r = Rec();
    std::vector<std::uint8_t> buffer(16384, 0);
    std::copy(c.Bytes.begin(), c.Bytes.end(), buffer.begin());
    handler->xM7MsgParser_Auto2(r, buffer.data(), static_cast<std::int64_t>(c.Bytes.size()), false);
    ASSERT_THAT(Codes(), ElementsAre(c.Pm)) << int(c.Bytes[0]);
    EXPECT_EQ(AerValue(Last()), c.Aer) << int(c.Bytes[0]);
    if (c.Pm >= 200 || c.Bytes[0] == 0x1A) EXPECT_EQ(std::int32_t{Last().cust_id}, -1) << int(c.Bytes[0]);
  }
}

TEST_F(M7OneCode, MaskRequestsTakeTheKeyLastByteLowest) {
  TKrnMsgHandlerRec r = Rec();
  Decode(r, {0x21, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6});
  ASSERT_THAT(Codes(), ElementsAre(141));
  EXPECT_EQ(std::int64_t{Last().PINCode}, 0x010203040506);
  EXPECT_EQ(std::int32_t{Last().EventCode}, 504);
  EXPECT_EQ(std::uint32_t{Last().EventClass}, 0x40000u);
  M7Handed().clear();
  Decode({0x26, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6});
  ASSERT_THAT(Codes(), ElementsAre(140));
  EXPECT_EQ(std::int32_t{Last().EventCode}, 503);
}

TEST_F(M7OneCode, LineArmMaskOfAnOperatorsAnswer) {
  PanelKind(3);
  awaited.Command = 5;
  Decode({0x22, 0, 0, 0, 0, 0, 0x05});
  EXPECT_THAT(Codes(), ElementsAre(18, 43));
  EXPECT_EQ(std::uint32_t{Last().Mask}, 0x05u);
  M7Handed().clear();
  Decode({0x2A, 0, 0, 0, 0, 0, 0x05});
  EXPECT_THAT(Codes(), ElementsAre(18));
}

TEST_F(M7OneCode, DisarmedByMaskArmsTheWholeCardFirstUnlessItIsArmed) {
  struct TCase {
    std::int32_t State, StateEx;
    std::vector<std::int32_t> Codes;
  };
  for (const TCase& c : {TCase{3, 0, {1, 74}}, TCase{2, 0, {74}}, TCase{2, 5, {1, 74}}}) {
    CardState(c.State, c.StateEx);
    M7Handed().clear();
    Decode({0x25, 0, 0, 0, 0, 0, 4});
    EXPECT_EQ(Codes(), c.Codes) << c.State << "/" << c.StateEx;
    if (c.Codes.size() == 2) {
      EXPECT_TRUE(M7Handed().front().Rec.IsBranchCard);
      EXPECT_EQ(std::int32_t{M7Handed().front().Rec.ShleifId}, -1);
    }
    EXPECT_EQ(std::int32_t{Last().Cust_CurrentXoNum}, 4);
  }
}

TEST_F(M7OneCode, MaskResultHandsTheMaskAndForgetsItsAddress) {
  TKrnMsgHandlerRec r = Rec();
  Decode(r, {0x60, 3, 0, 2, 0, 0, 0xAA, 0xBB, 0xCC});
  ASSERT_THAT(Codes(), ElementsAre(1, 138));
  EXPECT_NE(M7Handed().front().Rec.Mode & 2u, 0u);
  EXPECT_THAT(M7Handed().back().Mask, ElementsAre(2, 0xAA, 0xBB));
  EXPECT_EQ(std::uint32_t{Last().Mask}, 0u);
  EXPECT_EQ(AerValue(r), 0) << "the record keeps no address of the decoder's buffer";
}

TEST_F(M7OneCode, MaskRequestOfARequestedCardAndItsKey) {
  CardState(2, 142);
  TKrnMsgHandlerRec r = Rec();
  Decode(r, {0x61, 2, 0, 1, 0, 0, 0x0F, 1, 2, 3, 4, 5, 6});
  ASSERT_THAT(Codes(), ElementsAre(141));
  EXPECT_THAT(M7Handed().back().Mask, ElementsAre(1, 0x0F));
  EXPECT_EQ(std::int64_t{Last().PINCode}, 0x010203040506);
  // The key lies past the message: it reads as zero, not as what the buffer held.
  M7Handed().clear();
  Decode(r, {0x61, 3, 0, 1, 0, 0, 0x0F}, false, {1, 2, 3, 4, 5, 6});
  ASSERT_THAT(Codes(), ElementsAre(140));
  EXPECT_EQ(std::int64_t{Last().PINCode}, 0);
}

TEST_F(M7OneCode, KeyHolderMaskRequest) {
  Decode({0x62, 7, 0, 2, 0, 0, 0x01, 0x02, 9});
  ASSERT_THAT(Codes(), ElementsAre(148));
  EXPECT_THAT(M7Handed().back().Mask, ElementsAre(2, 1, 2));
  EXPECT_EQ(std::int32_t{Last().Cust_CurrentXoNum}, 9);
  EXPECT_EQ(std::int32_t{Last().RelNum}, 7);
}

TEST_F(M7OneCode, MaskCodesNeedASenderWithACard) {
  constexpr std::int32_t kNoCardPanel = 6150;
  AddAll({Node(kNoCardPanel).Par(kM7Comm).Type(157).Sub(5).La(2)});
  for (const std::uint8_t code : {0x27, 0x28, 0x29, 0x60, 0x61, 0x62}) {
    M7Handed().clear();
    TKrnMsgHandlerRec r = Rec();
    r.OP_id = kNoCardPanel;
    Decode(r, {code, 1, 0, 1, 0, 0, 1});
    EXPECT_THAT(Codes(), IsEmpty()) << int(code);
    EXPECT_EQ(UnknownEvents(), 1u) << int(code);
  }
}

TEST_F(M7OneCode, ZoneStatesByHalvesAndSensorValues) {
  AddLoop(1, 1, kM7Card);
  AddLoop(2, 1, kM7Card);
  NodeOf(kM7Panel)->ObjInfo.LayoutA.IntOPModes = 0xFF;
  Decode({0x27, 1, 0, 0, 0, 0, 0x52});
  ASSERT_THAT(Codes(), ElementsAre(212, 212));
  EXPECT_EQ(std::int32_t{M7Handed()[0].Rec.ShleifNum}, 1);
  EXPECT_EQ(AerValue(M7Handed()[0].Rec), 2);
  EXPECT_EQ(std::int32_t{M7Handed()[1].Rec.ShleifNum}, 2);
  EXPECT_EQ(AerValue(M7Handed()[1].Rec), 5);
  EXPECT_EQ(M7Handed()[1].Prev, 340);
  EXPECT_EQ(NodeOf(kM7Panel)->ObjInfo.LayoutA.IntOPModes, 0x7F) << "no sensor block";

  NodeOf(kM7Panel)->ObjInfo.LayoutA.IntOPModes = 0xFF;
  M7Handed().clear();
  Decode({0x27, 1, 0, 0, 0, 0, 0x00, 2, 0xAA, 0xBB});
  // Zones with value 0 are handed over too when they exist.
  ASSERT_THAT(Codes(), ElementsAre(212, 212, 194));
  EXPECT_EQ(std::int64_t{Last().PINCode}, 0xBBAA);
  EXPECT_EQ(NodeOf(kM7Panel)->ObjInfo.LayoutA.IntOPModes, 0xFF);

  // A sensor block longer than the message is no block.
  M7Handed().clear();
  Decode({0x27, 1, 0, 0, 0, 0, 0x00, 5, 0xAA});
  EXPECT_THAT(Codes(), ElementsAre(212, 212));
  EXPECT_EQ(NodeOf(kM7Panel)->ObjInfo.LayoutA.IntOPModes, 0x7F);
}

TEST_F(M7OneCode, ArmedFromAnUnknownSenderIsOnlyCountedAndWritten) {
  const std::int32_t before = handler->CountArmArmed.load();
  TKrnMsgHandlerRec r = Rec();
  r.ComDevId = r.OP_id = 0;
  Decode(r, {0x64, 0, 0, 0, 0, 0, 0});
  EXPECT_THAT(Codes(), IsEmpty());
  EXPECT_EQ(UnknownEvents(), 1u);
  EXPECT_EQ(std::int32_t{r.MsgCode}, 0);
  EXPECT_EQ(handler->CountArmArmed.load(), before + 1);
}

TEST_F(M7OneCode, ArmedAndDisarmedFromTheirPanel) {
  Decode({0x64, 0, 0, 0, 0, 0, 0});
  ASSERT_THAT(Codes(), ElementsAre(1));
  EXPECT_EQ(std::int32_t{Last().MHExResult}, 0x64);
  M7Handed().clear();
  Decode({0x65, 0, 0, 0, 0, 0, 0});
  ASSERT_THAT(Codes(), ElementsAre(2));
  EXPECT_EQ(std::int32_t{Last().MHExResult}, 0x65);
}

TEST_F(M7OneCode, ControllerResetEndsWithTwo) {
  M7Answers()[50] = -1;
  EXPECT_EQ(Decode({0x40, 1, 0, 0, 0, 0, 0}), 2);
  EXPECT_THAT(Codes(), ElementsAre(50));
  M7Handed().clear();
  EXPECT_EQ(Decode({0x40, 4, 0, 0, 0, 0, 0}), 2);
  EXPECT_THAT(Codes(), ElementsAre(46));
}

TEST_F(M7OneCode, PhysicalLoopStatesGoToTheBuffer) {
  Decode({0x37, 3, 0, 0, 0, 0, 7, 8, 9});
  ASSERT_THAT(Codes(), ElementsAre(341));
  EXPECT_THAT(std::vector<std::uint8_t>(Last().buf256.begin(), Last().buf256.begin() + 4), ElementsAre(3, 7, 8, 9));
}

}  // namespace
}  // namespace qardoa::krn::testing
