#include "kernel/globals/web_relay_numbers.h"

#include <gtest/gtest.h>

#include <map>

namespace qardoa::krn {
namespace {

struct TRelayCase {
  std::int32_t Subtype, Relay, Command, Duration;
  bool Mapped;
  std::int32_t NewRelay, NewCommand;
};

TEST(WebRelayNumbers, ModelTable) {
  const TRelayCase cases[] = {
      {606, 12, 45, 0, true, 4, 45},       {606, 13, 45, 0, false, 13, 45},
      {606, 8, 46, 0, false, 8, 46},       {603, 5, 45, 0, true, 1, 45},
      {614, 7, 45, 0, false, 7, 45},       {618, 9, 45, 0, true, 4, 45},
      {609, 14, 46, 0, true, 6, 46},       {610, 22, 45, 0, true, 6, 45},
      {613, 17, 45, 0, true, 1, 45},       {605, 255, 45, 0, true, 255, 45},
      {709, 0, 45, 0, false, 0, 45},       {713, 127, 45, 0, true, 127, 45},
      {713, 2, 45, 0, false, 2, 45},
      {400, 7, 46, 0, true, 0, 46},        {400, 7, 58, 0, false, 0, 58},
      {711, 3, 58, 5, true, 2 + 5 * 65536, 66},
      {711, 2, 58, 0, true, 1, 66},        {711, 3, 45, 5, true, 2, 45},
      {711, 4, 45, 0, false, 4, 45},
      // A timed pulse on a mapped relay gets 256.
      {606, 9, 58, 3, true, 1 + 256, 58},  {606, 9, 58, 0, true, 1, 58},
      // Without a lookup the 42x/43x models find no relay.
      {430, 5, 45, 0, false, 5, 45},
  };
  for (const TRelayCase& c : cases) {
    std::int32_t relay = c.Relay, command = c.Command;
    EXPECT_EQ(MapWebRelayNumber(157, c.Subtype, relay, command, nullptr, c.Duration), c.Mapped)
        << c.Subtype << "/" << c.Relay;
    EXPECT_EQ(relay, c.NewRelay) << c.Subtype << "/" << c.Relay;
    EXPECT_EQ(command, c.NewCommand) << c.Subtype << "/" << c.Relay;
  }
  std::int32_t relay = 12, command = 45;
  EXPECT_FALSE(MapWebRelayNumber(156, 606, relay, command, nullptr, 0));
  EXPECT_EQ(relay, 12);
}

TEST(WebRelayNumbers, ChildOutputs) {
  // Children by number: 3 is a zone output, 4 a plain zone, 5 a relay loop.
  const std::map<std::int32_t, TRelayChild> children = {
      {3, {182, 2, 7}}, {4, {182, 1, 8}}, {5, {162, 11, 12}}, {6, {162, 3, 13}}};
  const TRelayChildLookup lookup = [&children](std::int32_t Number, TRelayChild& Child) {
    const auto found = children.find(Number);
    if (found == children.end()) return false;
    Child = found->second;
    return true;
  };
  std::int32_t relay = 3, command = 58;
  // A Vekra panel keeps the number of a relay it has as a child.
  EXPECT_TRUE(MapWebRelayNumber(157, 615, relay, command, lookup, 2));
  EXPECT_EQ(relay, 3 + 256);
  relay = 5;
  command = 45;
  EXPECT_TRUE(MapWebRelayNumber(157, 606, relay, command, lookup, 0));
  EXPECT_EQ(relay, 5);
  // Otherwise its model table decides.
  relay = 4;
  EXPECT_FALSE(MapWebRelayNumber(157, 606, relay, command, lookup, 0));
  EXPECT_EQ(relay, 4);

  relay = 3;
  EXPECT_TRUE(MapWebRelayNumber(157, 430, relay, command, lookup, 0));
  EXPECT_EQ(relay, 3);  // child number 7 - 4
  relay = 5;
  EXPECT_FALSE(MapWebRelayNumber(157, 432, relay, command, lookup, 0));
  EXPECT_EQ(relay, 5);
  relay = 5;
  EXPECT_TRUE(MapWebRelayNumber(157, 427, relay, command, lookup, 0));
  EXPECT_EQ(relay, 4);  // child number 12 - 8
  relay = 5;
  command = 58;
  EXPECT_FALSE(MapWebRelayNumber(157, 423, relay, command, lookup, 0));
  EXPECT_EQ(relay, 5);
}

}  // namespace
}  // namespace qardoa::krn
