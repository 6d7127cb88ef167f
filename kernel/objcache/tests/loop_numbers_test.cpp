// The loop selections of a device, the category and range-flag questions, and the
// relative numbers of the radio systems.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/device_connectivity.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;
using testing::NodeSpec;

class LoopSelections : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    Add(Node(100).Flags(1));
  }

  // An active loop of the device 100 in a state.
  void Loop(std::int32_t Id, std::int16_t Subtype, std::int32_t State, std::int16_t Flags = 1) {
    ASSERT_NE(AddWith(Node(Id).Par(100).Type(162).Sub(Subtype).Flags(Flags),
                      [&](TKrnConfigTreeNodeRec2& r) { r.State = State; }),
              nullptr);
  }
};

TEST_F(LoopSelections, AlarmLoopOfTheDevice) {
  Loop(101, 3, 2);
  Loop(102, 4, 2);
  EXPECT_EQ(cache->Get_TCShleifId(100, false), 102);
  Loop(103, 3, 7);
  EXPECT_EQ(cache->Get_TCShleifId(100, false), 103);
  std::int32_t tsps = -1, other = -1;
  EXPECT_EQ(cache->Get_TCShleifId(100, tsps, other, false), 103);
  EXPECT_EQ(tsps, 1);
  EXPECT_EQ(other, 0);
}

TEST_F(LoopSelections, LaterLoopInAlarmReplacesAnEarlierOne) {
  Loop(101, 4, 7);
  Loop(102, 8, 7);
  Loop(103, 4, 2);
  Loop(104, 1, 7, 0);  // not active
  Loop(105, 7, 7);     // relay output
  EXPECT_EQ(cache->Get_TCShleifId(100, false), 102);
  std::int32_t tsps = 0, other = 0;
  EXPECT_EQ(cache->Get_TCShleifId(100, tsps, other, false), 102);
  EXPECT_EQ(tsps, 2);
}

TEST_F(LoopSelections, RoundTheClockLoopOnlyWhenAsked) {
  Loop(101, 21, 2);
  EXPECT_EQ(cache->Get_TCShleifId(100, true), 101);
  std::int32_t tsps = 5, other = 5;
  EXPECT_EQ(cache->Get_TCShleifId(100, tsps, other, true), -1);
  EXPECT_EQ(tsps, 0);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(cache->Get_TCShleifId(100, tsps, other, false), 101);
}

TEST_F(LoopSelections, OtherLoopsAnswerOnlyWithoutRealTS) {
  Loop(101, 2, 2);
  Loop(102, 9, 7);
  EXPECT_EQ(cache->Get_TCShleifId(100, false), 101);
  EXPECT_EQ(cache->Get_TCShleifId(100, true), -1);
  std::int32_t tsps = 0, other = 0;
  EXPECT_EQ(cache->Get_TCShleifId(100, tsps, other, false), 102);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(cache->Get_TCShleifId(100, tsps, other, true), -1);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(cache->Get_TCShleifId(999, false), -1);
}

TEST_F(LoopSelections, RoundTheClockLoopsGuarded) {
  EXPECT_FALSE(cache->Get_CheckTCShleifs(100));
  Loop(101, 3, 3);
  Loop(102, 2, 3);
  EXPECT_FALSE(cache->Get_CheckTCShleifs(100));
  Loop(103, 4, 2);
  Loop(104, 21, 2);
  EXPECT_TRUE(cache->Get_CheckTCShleifs(100));
  Loop(105, 8, 3);
  EXPECT_FALSE(cache->Get_CheckTCShleifs(100));
}

TEST_F(LoopSelections, AlarmedSiblings) {
  Loop(101, 2, 7);
  Loop(102, 3, 7);
  Loop(103, 7, 7);
  Loop(104, 2, 2);
  EXPECT_EQ(cache->Get_AlarmedSiblingCnt(101), 1);
  EXPECT_EQ(cache->Get_AlarmedSiblingCnt(104), 2);
  EXPECT_EQ(cache->Get_AlarmedSiblingCnt(100), 2);
  EXPECT_EQ(cache->Get_AlarmedSiblingCnt(999), -1);
  Add(Node(200).Type(156));
  EXPECT_EQ(cache->Get_AlarmedSiblingCnt(200), -1);
  Add(Node(201).Par(999).Type(162).Sub(2));
  EXPECT_EQ(cache->Get_AlarmedSiblingCnt(201), -1);
}

TEST_F(LoopSelections, RangeFlagOfTheCommunicationDevice) {
  const struct {
    std::int16_t Subtype;
    std::int32_t Tactic;
    bool Flag;
  } cases[] = {{5, 0, true}, {18, 7, true}, {11, 0x10000, true}, {11, 1, false}, {24, 0, true}, {34, 0, false}};
  for (const auto& c : cases) {
    SetUp();
    AddWith(Node(50).Type(156).Sub(c.Subtype), [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.TACTIC = c.Tactic; });
    Add(Node(51).Par(50));
    EXPECT_EQ(cache->Get_RT_RangeFlag(51), c.Flag) << c.Subtype << " " << c.Tactic;
  }
  EXPECT_FALSE(cache->Get_RT_RangeFlag(100));
  AddAll({Node(60).Par(61), Node(61).Par(60)});
  EXPECT_FALSE(cache->Get_RT_RangeFlag(60));  // a parent cycle ends the walk
}

class Categories : public CacheTest {
 protected:
  void TearDown() override { kcusts.store(nullptr); }

  void Card(std::int32_t Id, std::int32_t CategoryNode) {
    TKrnCustRec card{};
    card.ID_CUST = Id;
    card.CustNum = Id;
    card.ObjectCategoryId = CategoryNode;
    ASSERT_TRUE(custs.AddCust(card, "test"));
  }

  TkrnCustsCh custs;
};

TEST_F(Categories, CardOrACardBelowOfTheCategory) {
  AddAll({Node(900).Type(190).La(1), Node(901).Type(190).La(4), Node(100).Cust(7).Flags(1),
          Node(101).Par(100).Type(162).Cust(8).Flags(1), Node(102).Par(100).Cust(9).Flags(1),
          Node(103).Par(102).Type(162).Cust(10).Flags(1), Node(104).Par(100).Type(162).Cust(11)});
  Card(7, 0);
  Card(8, 901);
  Card(9, 0);
  Card(10, 900);
  Card(11, 901);
  EXPECT_FALSE(cache->Get_ChildCategory(100, 4));  // no customer cache yet
  kcusts.store(&custs);
  EXPECT_TRUE(cache->Get_ChildCategory(100, 4));   // the loop's card
  EXPECT_TRUE(cache->Get_ChildCategory(100, 1));   // the card under the device below
  EXPECT_FALSE(cache->Get_ChildCategory(102, 5));
  EXPECT_TRUE(cache->Get_ChildCategory(100, 5));   // a device below is asked for category 1
  EXPECT_FALSE(cache->Get_ChildCategory(104, 4));  // not active
  EXPECT_FALSE(cache->Get_ChildCategory(999, 4));
}

TEST_F(Categories, ABranchLeadingBackIntoItselfEndsTheWalk) {
  AddAll({Node(100).Par(102).Cust(7).Flags(1), Node(101).Par(100).Cust(8).Flags(1), Node(102).Par(101).Cust(9).Flags(1)});
  Card(7, 0);
  Card(8, 0);
  Card(9, 0);
  kcusts.store(&custs);
  EXPECT_FALSE(cache->Get_ChildCategory(100, 1));
}

class RelativeNumbers : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    SetDeviceConnectivityList({{156, 2, 157, 0, 100}, {156, 2, 162, 0, 8}, {156, 3, 157, 0, 50}});
    // The object device 10 holds its units under 11: A (LA 1, range 100), B (LA 2, 50).
    AddAll({Node(10).Type(155), Node(11).Par(10).Type(170), Node(kA).Par(11).Type(156).Sub(2).La(1),
            Node(kB).Par(11).Type(156).Sub(3).La(2), Node(31).Par(kB).La(17), Node(32).Par(kA).La(3),
            Node(33).Par(31).Type(162).La(2)});
  }
  void TearDown() override { SetDeviceConnectivityList({}); }

  static constexpr std::int32_t kA = 21;
  static constexpr std::int32_t kB = 22;
};

TEST_F(RelativeNumbers, DeviceByUnitRanges) {
  std::int32_t ut = 0;
  bool unconfigured = true;
  EXPECT_EQ(cache->Get_OPidByRelNum(10, 1176, ut, unconfigured, "T"), 31);
  EXPECT_TRUE(unconfigured);  // not written by this form
  EXPECT_EQ(NodeInfoTag(*cache->Get_ObjectById(kA, "")), 0);
  EXPECT_EQ(NodeInfoTag(*cache->Get_ObjectById(kB, "")), 100);
  EXPECT_EQ(cache->Get_OPidByRelNum(10, 1004, ut, unconfigured, "T"), -1);
  Add(Node(34).Par(kA).La(100));
  EXPECT_EQ(cache->Get_OPidByRelNum(10, 1004, ut, unconfigured, "T"), 34);
  EXPECT_EQ(cache->Get_OPidByRelNum(10, 1506, ut, unconfigured, "T"), -1);
  EXPECT_EQ(cache->Get_OPidByRelNum(99, 1176, ut, unconfigured, "T"), -1);
}

TEST_F(RelativeNumbers, NamedUnitIsTheOnlyOneSearched) {
  std::int32_t ut = kB;
  bool unconfigured = false;
  EXPECT_EQ(cache->Get_OPidByRelNum(10, 1176, ut, unconfigured, "T"), 31);
  EXPECT_EQ(cache->Get_OPidByRelNum(10, 30, ut, unconfigured, "T"), -1);  // A's range: LA -97 in B
  ut = kA;
  EXPECT_EQ(cache->Get_OPidByRelNum(10, 30, ut, unconfigured, "T"), 32);
}

TEST_F(RelativeNumbers, NewFormReportsAnUnconfiguredZone) {
  std::int32_t ut = 0;
  bool unconfigured = false;
  // 0x17 = 23: unit A at 23 has no device.
  EXPECT_EQ(cache->Get_OpIdByRelNum_New(10, 0x1703, ut, unconfigured, "T"), -1);
  EXPECT_FALSE(unconfigured);
  // 0x75 = 117: B's device 31, whose only loop has LA 2.
  EXPECT_EQ(cache->Get_OpIdByRelNum_New(10, 0x7503, ut, unconfigured, "T"), 31);
  EXPECT_TRUE(unconfigured);
  EXPECT_EQ(cache->Get_OpIdByRelNum_New(10, 0x7502, ut, unconfigured, "T"), 31);
  EXPECT_FALSE(unconfigured);
  unconfigured = true;
  EXPECT_EQ(cache->Get_OpIdByRelNum_New(10, 0x7500, ut, unconfigured, "T"), 31);
  EXPECT_FALSE(unconfigured);
  // A controller holds its units itself.
  AddAll({Node(40).Sub(356), Node(41).Par(40).Type(156).Sub(2).La(1), Node(42).Par(41).La(0x17)});
  EXPECT_EQ(cache->Get_OpIdByRelNum_New(40, 0x1703, ut, unconfigured, "T"), 42);
  EXPECT_TRUE(unconfigured);
}

TEST_F(RelativeNumbers, FixedRangesAndUnitPlaces) {
  EXPECT_TRUE(cache->RadioBuildUTRelAdrRange(10, kB, "T"));
  EXPECT_EQ(NodeInfoTag(*cache->Get_ObjectById(kA, "")), 0);
  EXPECT_EQ(NodeInfoTag(*cache->Get_ObjectById(kB, "")), 100);
  EXPECT_FALSE(cache->RadioBuildUTRelAdrRange(10, 31, "T"));
  EXPECT_FALSE(cache->RadioBuildUTRelAdrRange(99, kA, "T"));
  EXPECT_EQ(cache->Get_RTUtLogicAdressById(kA), 0);
  EXPECT_EQ(cache->Get_RTUtLogicAdressById(kB), 1);
  EXPECT_EQ(cache->Get_RTUtLogicAdressById(10), 0);
}

TEST_F(RelativeNumbers, RealTimeLookupByUnitNumber) {
  AddAll({Node(23).Par(11).Type(156).Sub(2).La(3), Node(24).Par(11).Type(156).Sub(2).La(4),
          Node(35).Par(24).La(6)});
  TKrnMsgHandlerRec mhr{};
  mhr.OK_id = 10;
  mhr.UT_num = 203;
  mhr.RelNum = 6;
  EXPECT_TRUE(cache->Get_RtOpIdByRelNum(mhr, "T"));
  EXPECT_EQ(+mhr.UT_id, 24);
  EXPECT_EQ(+mhr.OP_id, 35);
  EXPECT_EQ(+mhr.QardoType, 0);  // the holder's subtype
  TKrnMsgHandlerRec past{};
  past.OK_id = 10;
  past.UT_num = 4;
  past.RelNum = 6;
  past.UT_id = 77;
  EXPECT_FALSE(cache->Get_RtOpIdByRelNum(past, "T"));
  EXPECT_EQ(+past.UT_id, 77);
  EXPECT_EQ(+past.OP_id, 0);
}

TEST_F(RelativeNumbers, RealTimeLookupOfHolderKind14) {
  AddAll({Node(50).Type(155), Node(51).Par(50).Type(170).Sub(14), Node(52).Par(51).Type(156).Sub(2).La(3),
          Node(53).Par(52).La(9)});
  TKrnMsgHandlerRec mhr{};
  mhr.OK_id = 50;
  mhr.UT_num = 2;
  mhr.RelNum = 9;
  EXPECT_TRUE(cache->Get_RtOpIdByRelNum(mhr, "T"));
  EXPECT_EQ(+mhr.UT_id, 52);
  EXPECT_EQ(+mhr.UTType, 156);
  EXPECT_EQ(+mhr.UTSubtype, 2);
  EXPECT_EQ(+mhr.OP_id, 53);
  mhr.UT_num = 5;
  EXPECT_FALSE(cache->Get_RtOpIdByRelNum(mhr, "T"));
  EXPECT_EQ(+mhr.UT_id, -1);
  TKrnMsgHandlerRec none{};
  none.OK_id = 999;
  EXPECT_FALSE(cache->Get_RtOpIdByRelNum(none, "T"));
}

TEST_F(RelativeNumbers, MT040Unit) {
  AddAll({Node(60).Type(156).Sub(34), Node(61).Par(60).Type(156).Sub(40).La(3).Flags(1),
          Node(62).Par(60).Type(156).Sub(40).La(4), Node(63).Par(60).Type(156).Sub(41).La(5)});
  TKrnMsgHandlerRec mhr{};
  mhr.ComDevId = 60;
  mhr.UT_num = 3;
  EXPECT_TRUE(cache->Get_MT040Info(mhr, "T"));
  EXPECT_EQ(+mhr.UT_id, 61);
  EXPECT_EQ(+mhr.UTSubtype, 40);
  mhr.UT_num = 4;
  EXPECT_FALSE(cache->Get_MT040Info(mhr, "T"));  // inactive
  EXPECT_EQ(+mhr.UT_id, 62);
  mhr.UT_num = 5;
  EXPECT_FALSE(cache->Get_MT040Info(mhr, "T"));
  EXPECT_EQ(+mhr.UT_id, -1);
}

class CommandNumbers : public RelativeNumbers {
 protected:
  TKrnEventHandlerRec Command(std::int32_t Qardo, std::int32_t Unit) {
    TKrnEventHandlerRec chr{};
    chr.QardoType = Qardo;
    chr.UT_id = Unit;
    chr.OK_id = 10;
    chr.ShleifId = 33;
    chr.ShleifNum = 2;
    chr.Mask = 0x100;
    return chr;
  }
};

TEST_F(CommandNumbers, NumberByKindOfEquipment) {
  const struct {
    std::int32_t Qardo;
    std::int32_t Unit;
    std::int32_t RelNum;
    std::uint32_t Mask;
  } cases[] = {
      {16, kB, 17 * 10 + 2, 0x101},
      {18, kA, 17 * 10 + 2, 0x100},
      {22, kB, 17 * 256 + 2, 0x102},
      {19, kB, 100 * 256 + 17 * 256 + 2, 0x100},
      {23, kB, 17 * 256 + 2, 0x100},
      {5, kB, 100 * 10 + 17 * 10 + 2, 0x100},
      {5, kA, 17 * 10 + 2, 0x100},  // A is not the device's unit: the number has no base
  };
  for (const auto& c : cases) {
    SetUp();
    ASSERT_TRUE(cache->RadioBuildUTRelAdrRange(10, kA, "T"));
    TKrnEventHandlerRec chr = Command(c.Qardo, c.Unit);
    cache->Get_RelNum1(31, 0, chr, "T");
    EXPECT_EQ(+chr.RelNum, c.RelNum) << c.Qardo << " " << c.Unit;
    EXPECT_EQ(+chr.Mask, c.Mask) << c.Qardo << " " << c.Unit;
  }
}

TEST_F(CommandNumbers, ControllersAndConnectionServers) {
  AddAll({Node(70).Sub(356), Node(71).Type(156).Sub(34), Node(72).Type(156).Sub(37)});
  TKrnEventHandlerRec chr = Command(16, 70);
  cache->Get_RelNum1(31, 0, chr, "T");
  EXPECT_EQ(+chr.RelNum, 17 * 256 + 2);
  EXPECT_EQ(+chr.Mask, 0u);
  chr = Command(16, 71);
  cache->Get_RelNum1(31, 0, chr, "T");
  EXPECT_EQ(+chr.RelNum, 2);
  EXPECT_EQ(+chr.Mask, 0u);
  chr = Command(16, 72);
  chr.ComDevId = 71;
  chr.SlaveId = 4;
  chr.SlaveNum = 6;
  cache->Get_RelNum1(31, 0, chr, "T");
  EXPECT_EQ(+chr.RelNum, 6);
  chr = Command(16, 999);
  chr.RelNum = 55;
  cache->Get_RelNum1(31, 0, chr, "T");
  EXPECT_EQ(+chr.RelNum, 55);
  EXPECT_EQ(+chr.Mask, 0x100u);
}

}  // namespace
}  // namespace qardoa::krn
