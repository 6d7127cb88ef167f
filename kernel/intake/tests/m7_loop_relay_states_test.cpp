// M7 loop states ($06, $09), relay states ($0A, $4B), battery restored ($0F $04) and the
// arm mask with the arming of the card ($24).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/globals/device_kinds.h"
#include "kernel/intake/tests/m7_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using M7LoopRelay = M7Test;

TEST_F(M7LoopRelay, LoopStates) {
  AddLoop(3, 1);
  AddLoop(4, 1);
  struct TCase {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::int32_t> Codes;
    std::size_t Unknown;
  };
  const TCase cases[] = {
      {{0x09, 4, 0, 0, 0, 0, 64}, {26}, 0},
      {{0x09, 3, 0, 0, 0, 0, 16}, {59}, 0},
      {{0x06, 3, 0, 0, 0, 0, 8}, {58}, 0},
      {{0x09, 0xFF, 0, 0, 0, 0, 1}, {0}, 0},
      {{0x09, 0, 0, 0, 0, 0, 1}, {0}, 0},
      {{0x09, 7, 0, 0, 0, 0, 0}, {}, 0},
      {{0x09, 7, 0, 0, 0, 0, 32}, {25}, 0},
      // An unknown state is written once, not again by the tail.
      {{0x09, 3, 0, 0, 0, 0, 5}, {}, 1},
  };
  for (const TCase& c : cases) {
    M7Handed().clear();
    TKrnMsgHandlerRec r = Rec();
    std::vector<std::uint8_t> buffer(16384, 0);
    std::copy(c.Bytes.begin(), c.Bytes.end(), buffer.begin());
    handler->xM7MsgParser_Auto2(r, buffer.data(), static_cast<std::int64_t>(c.Bytes.size()), false);
    EXPECT_EQ(Codes(), c.Codes) << int(c.Bytes[1]) << "/" << int(c.Bytes[6]);
    EXPECT_EQ(UnknownEvents(), c.Unknown) << int(c.Bytes[1]) << "/" << int(c.Bytes[6]);
    if (!c.Codes.empty() && c.Codes[0] != 0 && NodeOf(kM7Panel + c.Bytes[1]) != nullptr)
      EXPECT_EQ(std::int32_t{Last().ShleifId}, kM7Panel + c.Bytes[1]) << int(c.Bytes[1]);
  }
}

std::int16_t VekraSubtype() {
  for (std::int16_t s = 1; s < 1000; ++s)
    if (isVekraAEx(157, s, true) && !IsDevSubtype700to722(157, s, false, false) && !(s >= 200 && s <= 217)) return s;
  return 0;
}

TEST_F(M7LoopRelay, RelayStatesOfPanels) {
  const std::int16_t vekra = VekraSubtype();
  ASSERT_GT(vekra, 0);
  struct TCase {
    const char* Name;
    std::int16_t Panel;
    std::vector<std::uint8_t> Bytes;
    std::vector<std::int32_t> Codes;
    std::int32_t Event;
    std::int64_t Aer;
  };
  const TCase cases[] = {
      {"unknown relay of a Vekra panel", vekra, {0x0A, 0x30, 0, 9, 0, 0, 0}, {203}, 145, 9},
      {"relay off on a module", vekra, {0x4B, 0, 4, 9, 0, 0, 0x20}, {203}, 98, 9},
      {"another panel's relay state", 5, {0x0A, 2, 0, 9, 0, 0, 0}, {213}, 0, 2},
      {"another panel's report kind", 5, {0x0A, 0x20, 0, 9, 0, 0, 0}, {}, 0, 0},
  };
  for (const TCase& c : cases) {
    PanelKind(c.Panel);
    M7Handed().clear();
    TKrnMsgHandlerRec r = Rec();
    std::vector<std::uint8_t> buffer(16384, 0);
    std::copy(c.Bytes.begin(), c.Bytes.end(), buffer.begin());
    handler->xM7MsgParser_Auto2(r, buffer.data(), static_cast<std::int64_t>(c.Bytes.size()), false);
    EXPECT_EQ(Codes(), c.Codes) << c.Name;
    if (c.Codes.empty()) {
      EXPECT_EQ(UnknownEvents(), 1u) << c.Name;
      continue;
    }
    EXPECT_EQ(AerValue(Last()), c.Aer) << c.Name;
    EXPECT_EQ(std::int32_t{Last().ShleifNum}, 9) << c.Name;
    // Byte 3 is the relay, no relay number of the header.
    EXPECT_EQ(std::int32_t{Last().RelNum}, 0) << c.Name;
    if (c.Event != 0) EXPECT_EQ(std::int32_t{Last().EventCode}, c.Event) << c.Name;
  }
}

TEST_F(M7LoopRelay, BatteryRestored) {
  Decode({0x0F, 0x04, 0, 0, 0, 0, 0});
  EXPECT_THAT(Codes(), ElementsAre(32));
}

TEST_F(M7LoopRelay, EmptyArmMaskOfAPanelOfKind43RunsCommand199) {
  PanelKind(43);
  Decode({0x24, 0, 0, 0, 0, 0, 0});
  EXPECT_THAT(Codes(), ElementsAre(1, 97));
  const auto commands = Calls("KrnBuildAndRunCommand");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].Args[0], kM7Card);
  EXPECT_EQ(commands[0].Args[1], kM7Panel);
  EXPECT_EQ(commands[0].Args[2], 199);
}

TEST_F(M7LoopRelay, ArmMaskOfAnArmedCard) {
  CardState(2, 0);
  TKrnMsgHandlerRec r = Rec();
  Decode(r, {0x24, 0x03, 0, 0, 0, 0, 0});
  EXPECT_THAT(Codes(), ElementsAre(73));
  EXPECT_THAT(Calls("KrnBuildAndRunCommand"), IsEmpty());
  // A panel of kind 3 hands the line's arm-state mask instead.
  PanelKind(3);
  M7Handed().clear();
  Decode({0x24, 0x03, 0, 0, 0, 0, 0});
  EXPECT_THAT(Codes(), ElementsAre(18));
}

}  // namespace
}  // namespace qardoa::krn::testing
