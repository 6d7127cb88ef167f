// The sub-coded M7 families: arming failures ($07), service messages ($0E) and zone and link
// messages ($0F).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/intake/tests/m7_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using M7SubCoded = M7Test;

TEST_F(M7SubCoded, NotArmedByCardSubState) {
  struct TCase {
    std::int32_t StateEx;
    std::int32_t Pm;
  };
  for (const TCase& c : {TCase{60, 8}, TCase{17, 130}, TCase{18, 129}, TCase{5, 14}, TCase{4, 67}, TCase{3, 9}}) {
    CardState(3, c.StateEx);
    M7Handed().clear();
    Decode({0x07, 0x00, 0, 0, 0, 0, 0});
    EXPECT_THAT(Codes(), ElementsAre(c.Pm)) << c.StateEx;
  }
}

TEST_F(M7SubCoded, PlainSubCodes) {
  struct TCase {
    std::uint8_t Family, Sub;
    std::int32_t Pm;
  };
  for (const TCase& c : {TCase{0x07, 0x04, 31}, TCase{0x07, 0x05, 29}, TCase{0x07, 0xFE, 48}, TCase{0x0E, 0xFC, 47},
                         TCase{0x0F, 0x00, 72}, TCase{0x0F, 0x05, 30}, TCase{0x0F, 0xFD, 95},
                         TCase{0x0F, 0x6C, 42}}) {
    M7Handed().clear();
    Decode({c.Family, c.Sub, 0, 0, 0, 0, 0});
    EXPECT_THAT(Codes(), ElementsAre(c.Pm)) << int(c.Family) << "/" << int(c.Sub);
  }
}

TEST_F(M7SubCoded, OtherArmingFailureGoesOverAsPmZeroWithItsEvent) {
  Decode({0x07, 0x2A, 0, 0, 0, 0, 0});
  ASSERT_THAT(Codes(), ElementsAre(0));
  EXPECT_EQ(std::int32_t{Last().EventCode}, 527);
}

TEST_F(M7SubCoded, ZoneFaultAndRestoreOfZonePanels) {
  ProgramTree(606, 1, false);
  struct TCase {
    std::uint8_t Family;
    std::uint8_t Loop;
    std::int32_t Pm;
  };
  for (const TCase& c : {TCase{0x0F, 2, 39}, TCase{0x0F, 0, 38}, TCase{0x0E, 2, 37}, TCase{0x0E, 0, 48}}) {
    M7Handed().clear();
    TKrnMsgHandlerRec r = ProgramRec();
    Decode(r, {c.Family, 0xFE, 0, c.Loop, 1, 0, 0});
    EXPECT_THAT(Codes(), ElementsAre(c.Pm)) << int(c.Family) << "/" << int(c.Loop);
  }
  // The same with a known loop on a panel of kind 604: no zone of it.
  NodeOf(kOp)->ObjSubtype = 604;
  M7Handed().clear();
  TKrnMsgHandlerRec r = ProgramRec();
  Decode(r, {0x0E, 0xFE, 0, 2, 1, 0, 0});
  EXPECT_THAT(Codes(), ElementsAre(48));
}

TEST_F(M7SubCoded, TechnologicalAlarmWithoutItsLoopIsAnUnknownZone) {
  PanelKind(211);
  TKrnMsgHandlerRec r = Rec();
  Decode(r, {0x0E, 0xFF, 0, 0, 0, 0, 1, 2, 3});
  ASSERT_THAT(Codes(), ElementsAre(15));
  EXPECT_TRUE(Last().UnknownZone);
  EXPECT_THAT(Calls("UpdateComDevChainForMHR"), IsEmpty());
  // With its technological loop.
  const std::int32_t loop = AddLoop(1, 22);
  M7Handed().clear();
  Decode({0x0E, 0xFF, 0, 0, 0, 0, 0});
  ASSERT_THAT(Codes(), ElementsAre(15));
  EXPECT_EQ(std::int32_t{Last().ShleifId}, loop);
  EXPECT_FALSE(Last().UnknownZone);
}

TEST_F(M7SubCoded, CodeGuessFromAnUnknownSenderKeepsItsEvent) {
  TKrnMsgHandlerRec r = Rec();
  r.ComDevId = r.OP_id = 0;
  Decode(r, {0x0E, 0xC8, 0, 0, 0, 0, 0});
  ASSERT_THAT(Codes(), ElementsAre(0));
  EXPECT_EQ(std::int32_t{Last().EventCode}, 602);
  EXPECT_EQ(std::uint32_t{Last().EventClass}, 0x44000u);
  M7Handed().clear();
  Decode({0x0E, 0xC8, 0, 0, 0, 0, 0});
  EXPECT_THAT(Codes(), ElementsAre(76));
}

TEST_F(M7SubCoded, InformationLossAndSubstitutionCarryTheirBytes) {
  Decode({0x0E, 0xFD, 0, 0, 0, 0, 0x33, 1, 2, 3, 4, 5, 6});
  ASSERT_THAT(Codes(), ElementsAre(47));
  EXPECT_EQ(AerValue(Last()), 0x33);
  EXPECT_EQ(std::int64_t{Last().PINCode}, 0x0504030201);
  M7Handed().clear();
  Decode({0x0E, 0x6F, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_THAT(Codes(), ElementsAre(35));
  EXPECT_EQ(std::int64_t{Last().PINCode}, 0x0807060504030201);
  EXPECT_EQ(std::uint32_t{Last().EventClass}, 0x44000u);
}

TEST_F(M7SubCoded, UnlistedSubCodesAreUnknown) {
  for (const std::uint8_t family : {0x0E, 0x0F}) {
    EXPECT_EQ(Decode({family, 0x09, 0, 0, 0, 0, 0}), -1);
    EXPECT_EQ(UnknownEvents(), 1u) << int(family);
  }
  EXPECT_THAT(Codes(), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn::testing
