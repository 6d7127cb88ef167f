#include "kernel/dbops/branch_arm_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dbops/tests/dbops_time_fixture.h"

namespace qardoa::krn {
namespace {

using testing::Dec;
using testing::ErrorLog;
using testing::kAlwaysTz;
using testing::kNeverTz;
using testing::Node;

constexpr std::int16_t kArmActive = 1;
constexpr std::int16_t kArmActiveTest = 1 | 0x20;

class BranchArmCheck : public testing::TimeFixture {
 protected:
  void CardState(std::int32_t Id, std::int32_t State, std::int32_t StateEx, std::int32_t Tz = 0) {
    Card(Id, [&](TKrnCustRec& c) {
      c.CustStatus = State;
      c.CustStatusEx = StateEx;
      c.CustTZId = Tz;
    });
  }
  std::int32_t Armed(std::int32_t Dev, std::int32_t Mode) { return xCheckIsArmed(dm, Dev, Mode); }
};

// A group-200 controller is judged by its own card: armed, or disarmed while its regime
// time holds; NMTWS bit 15 and test mode mark the answer.
TEST_F(BranchArmCheck, ControllerCard) {
  Interval(50, 1, 8, 0, 20, 0);
  AddAll({Node(100).Sub(200).Cust(10).Flags(kArmActive), Node(101).Sub(200).Cust(11).Flags(kArmActive),
          Node(102).Sub(200).Cust(12).Flags(kArmActive), Node(103).Sub(200).Cust(13).Flags(kArmActive),
          Node(104).Sub(200).Cust(14).Flags(kArmActiveTest), Node(105).Sub(200).Cust(10).Flags(0x20)});
  CardState(10, 2, 0);
  CardState(11, 3, 0, kAlwaysTz);
  CardState(12, 3, 0, kNeverTz);
  CardState(13, 3, 0, 50);
  CardState(14, 3, 0);
  cache->Get_ObjectById(104, "t")->ObjInfo.LayoutA.NMTWS = 0x8000;
  struct TCase {
    std::int32_t Dev, Mode, Result;
  } const cases[] = {
      {100, 0x01, 1},  {101, 0x03, 2}, {101, 0x01, 0}, {102, 0x03, 0}, {103, 0x03, 2},
      {104, 0x01, 12}, {105, 0x01, 0}, {100, 0x00, 0}, {100, 0x100, 1}};
  for (const TCase& c : cases) EXPECT_EQ(Armed(c.Dev, c.Mode), c.Result) << c.Dev << " mode " << c.Mode;
  KrnSetManualClock(Dec(14, 21, 0));  // outside the regime time of card 13
  EXPECT_EQ(Armed(103, 0x03), 0);
}

TEST_F(BranchArmCheck, BranchWalk) {
  AddAll({Node(200).Sub(5).Flags(kArmActive), Node(201).Par(200).Type(162).Sub(1).Cust(20).Flags(kArmActive),
          Node(202).Par(200).Type(162).Sub(1).Cust(21).Flags(kArmActive),
          // a concentrator answers for its child at address 0
          Node(300).Sub(300).Flags(kArmActive), Node(301).Par(300).Sub(200).La(0).Cust(22).Flags(kArmActive),
          Node(302).Par(300).Sub(200).La(1).Cust(23).Flags(kArmActive),
          Node(400).Sub(433).Flags(kArmActive),
          // a controller's loops are judged by their own state
          Node(500).Sub(200).Cust(24).Flags(kArmActive), Node(501).Par(500).Type(162).Sub(9).Cust(25).Flags(kArmActive),
          // an inactive child decides nothing
          Node(600).Sub(5).Flags(kArmActive), Node(601).Par(600).Type(162).Sub(1).Cust(20).Flags(0)});
  CardState(20, 2, 0);
  CardState(21, 3, 0);
  CardState(22, 2, 0);
  CardState(23, 3, 0);
  CardState(24, 3, 0);
  CardState(25, 2, 0);
  cache->Get_ObjectById(400, "t")->ObjInfo.TACTIC = 1;
  EXPECT_EQ(Armed(200, 1), 1);
  EXPECT_EQ(Armed(300, 1), 1) << "the child at address 0 is armed";
  CardState(22, 3, 0);
  EXPECT_EQ(Armed(300, 1), 0);
  EXPECT_EQ(Armed(400, 1), 1);
  EXPECT_EQ(Armed(500, 1), 0) << "the loop's card is armed, its own state is not";
  cache->Get_ObjectById(501, "t")->State = 2;
  EXPECT_EQ(Armed(500, 1), 1);
  EXPECT_EQ(Armed(600, 1), 0);
}

// The short check after power-up: a group-200 controller's own card decides; a card in
// alarm counts as armed.
TEST_F(BranchArmCheck, PowerUpCheck) {
  AddAll({Node(100).Sub(200).Cust(10).Flags(kArmActive),
          Node(101).Par(100).Type(162).Sub(9).Cust(11).Flags(kArmActive),
          Node(110).Sub(5).Cust(10).Flags(kArmActive)});
  CardState(10, 7, 36);
  CardState(11, 3, 0);
  cache->Get_ObjectById(101, "t")->State = 2;
  EXPECT_EQ(Armed(100, 0x102), 1);
  EXPECT_EQ(Armed(110, 0x100), 0) << "no group-200 controller";
  CardState(10, 3, 0);
  EXPECT_EQ(Armed(100, 0x100), 0) << "a disarmed card, whatever its loops";
  EXPECT_EQ(Armed(100, 0x100 | 0x20), 0);
}

TEST_F(BranchArmCheck, DependentRanges) {
  AddAll({Node(100).Sub(356).Flags(kArmActive), Node(101).Par(100).Type(156).Flags(kArmActive),
          Node(200).Type(160).Flags(kArmActive), Node(201).Par(200).Type(156).Flags(kArmActive),
          Node(202).Par(200).Type(156).Flags(kArmActive),
          Node(300).Sub(700).Flags(kArmActive), Node(301).Par(300).Type(162).Cust(30).Flags(kArmActive),
          Node(302).Par(300).Type(162).Cust(31).Flags(kArmActive), Node(303).Par(300).Type(162).Cust(32).Flags(kArmActive),
          Node(304).Par(300).Type(162).Cust(33).Flags(kArmActive)});
  ASSERT_TRUE(cache->Ranges_AddRange(7, 100, 0, 100, 1000, 100, 0, "root"));
  ASSERT_TRUE(cache->Ranges_AddRange(8, 0, 7, 100, 1000, 10, 0, "sub"));
  ASSERT_TRUE(cache->Ranges_AddRange(9, 202, 0, 202, 2000, 100, 0, "server"));
  Card(30, [](TKrnCustRec& c) { c.CustNum = 12;
    c.CustZoneNum = 3; });
  Card(31, [](TKrnCustRec& c) { c.CustNum = 15;
    c.CustZoneNum = 1; });
  Card(32, [](TKrnCustRec& c) { c.CustNum = 12;
    c.CustZoneNum = 7; });
  Card(33, [](TKrnCustRec& c) { c.CustNum = 12;
    c.CustZoneNum = 0; });

  Tabc list;
  std::int32_t mode = -1;
  EXPECT_TRUE(xGetDependentRangeList(dm, 100, list, mode));
  EXPECT_EQ(list, (Tabc{7, 8})) << "the controller's own range skips the walk";
  EXPECT_EQ(mode, 0);
  list = {1};
  EXPECT_TRUE(xGetDependentRangeList(dm, 200, list, mode));
  EXPECT_EQ(list, (Tabc{1, 9})) << "the walk appends to what the list held";
  list.clear();
  EXPECT_TRUE(xGetDependentRangeList(dm, 300, list, mode));
  EXPECT_EQ(list, (Tabc{12, 3, 12, 7}));
  EXPECT_EQ(mode, 1);
  list.clear();
  EXPECT_FALSE(xGetDependentRangeList(dm, 999, list, mode));
  EXPECT_THAT(ErrorLog(), ::testing::HasSubstr("DevId=100,DRC=2"));
  EXPECT_THAT(ErrorLog(), ::testing::HasSubstr("DevId=999,DRC=0"));
}

}  // namespace
}  // namespace qardoa::krn
