// M7 service messages $0E: alarms, loop alarms by loop number, direction trouble, message
// 135, no link with the responder and duress.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/intake/tests/m7_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using M7Service = M7Test;

TEST_F(M7Service, LoopAlarmByLoopNumber) {
  struct TCase {
    const char* Name;
    std::int16_t Panel;
    std::int16_t LoopSubtype;
    std::vector<std::int32_t> Codes;
    std::vector<std::int32_t> Events;
  };
  const TCase cases[] = {
      {"ordinary loop", 211, 1, {14}, {512}},
      {"round-the-clock loop whose state byte says restore", 214, 4, {15, 13}, {512, 510}},
      {"round-the-clock loop on a panel of another kind", 5, 4, {15}, {512}},
  };
  for (const TCase& c : cases) {
    PanelKind(c.Panel);
    const std::int32_t loop = kM7Panel + 3;
    if (NodeOf(loop) == nullptr) AddLoop(3, c.LoopSubtype);
    NodeOf(loop)->ObjSubtype = c.LoopSubtype;
    M7Handed().clear();
    Decode({0x0E, 0x03, 0, 0, 0, 0, 5});
    EXPECT_EQ(Codes(), c.Codes) << c.Name;
    for (std::size_t i = 0; i < M7Handed().size() && i < c.Events.size(); ++i) {
      EXPECT_EQ(std::int32_t{M7Handed()[i].Rec.EventCode}, c.Events[i]) << c.Name;
      EXPECT_EQ(std::int32_t{M7Handed()[i].Rec.ShleifId}, loop) << c.Name;
      EXPECT_EQ(std::int32_t{M7Handed()[i].Rec.ShleifNum}, 3) << c.Name;
    }
  }
}

TEST_F(M7Service, LoopAlarmOfAPanelWithoutLoopLookup) {
  PanelKind(358);
  AddLoop(5, 1);
  Decode({0x0E, 0x05, 0, 0, 0, 0, 0});
  ASSERT_THAT(Codes(), ElementsAre(14));
  EXPECT_NE(std::int32_t{Last().ShleifId}, kM7Panel + 5);
}

TEST_F(M7Service, LoopAlarmWithAllLoopStatesOfACardInAlarm) {
  PanelKind(203);
  AddLoop(2, 1);
  for (const std::int32_t state : {7, 3}) {
    CardState(state, 0);
    M7Handed().clear();
    Decode({0x0E, 0x02, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_FALSE(M7Handed().empty());
    EXPECT_EQ(Codes().front(), 14);
    // Applied once by the case for a card not in alarm, not at all for one in alarm.
    EXPECT_EQ(Calls("UpdateComDevChainForMHR").size(), state == 7 ? 0u : 1u) << state;
  }
}

TEST_F(M7Service, ParameterMessages) {
  struct TCase {
    std::vector<std::uint8_t> Bytes;
    std::int32_t Pm;
    std::int64_t Aer;
    std::uint32_t Class;
  };
  const TCase cases[] = {
      {{0x0E, 0x6D, 0, 0, 0, 0, 3}, 135, 877, 0x41000},
      {{0x0E, 0x6C, 0, 0, 0, 0, 0}, 41, 0x6C, 0},
      {{0x0E, 0xC9, 0, 0, 0, 0, 0}, 116, 0, 0x44000},
      {{0x0E, 0x00, 0, 0, 0, 0, 0}, 14, 0, 0},
  };
  for (const TCase& c : cases) {
    M7Handed().clear();
    TKrnMsgHandlerRec r = Rec();
    std::vector<std::uint8_t> buffer(16384, 0);
    std::copy(c.Bytes.begin(), c.Bytes.end(), buffer.begin());
    handler->xM7MsgParser_Auto2(r, buffer.data(), static_cast<std::int64_t>(c.Bytes.size()), false);
    ASSERT_THAT(Codes(), ElementsAre(c.Pm)) << int(c.Bytes[1]);
    EXPECT_EQ(AerValue(Last()), c.Aer) << int(c.Bytes[1]);
    if (c.Class != 0) EXPECT_EQ(std::uint32_t{Last().EventClass}, c.Class) << int(c.Bytes[1]);
  }
  EXPECT_EQ(std::int32_t{Last().EventCode}, 0);
}

TEST_F(M7Service, DuressAndAlarmFromAnUnknownSenderGoOverAsPmZero) {
  for (const std::uint8_t sub : {0xC9, 0x00, 0x6C, 0x6D}) {
    M7Handed().clear();
    TKrnMsgHandlerRec r = Rec();
    r.ComDevId = r.OP_id = 0;
    Decode(r, {0x0E, sub, 0, 0, 0, 0, 0});
    ASSERT_THAT(Codes(), ElementsAre(0)) << int(sub);
    if (sub == 0xC9) EXPECT_EQ(std::int32_t{Last().EventCode}, 604);
  }
}

TEST_F(M7Service, NoResponderTakesAtMostEightBytes) {
  TKrnMsgHandlerRec r = Rec();
  Decode(r, {0x0E, 0x6E, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ASSERT_THAT(Codes(), ElementsAre(48));
  EXPECT_EQ(std::int64_t{Last().PINCode}, 0x0807060504030201);
  EXPECT_EQ(AerValue(Last()), 0x6E);
  // Shorter: the rest of PINCode keeps what it held.
  M7Handed().clear();
  r = Rec();
  Decode(r, {0x0E, 0x6E, 0, 0, 0, 0, 0xAA});
  ASSERT_THAT(Codes(), ElementsAre(48));
  EXPECT_EQ(std::int64_t{Last().PINCode}, 0xAA);
}

TEST_F(M7Service, OtherSubCodesAreUnknown) {
  EXPECT_EQ(Decode({0x0E, 0x09, 0, 0, 0, 0, 0}), -1);
  EXPECT_THAT(Codes(), IsEmpty());
  EXPECT_EQ(UnknownEvents(), 1u);
}

}  // namespace
}  // namespace qardoa::krn::testing
