// Summaries over the loops of a device: the state of one zone, the state assumed for a
// device without a zone, a panic or fire loop in alarm, and troubled loops of other cards.
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;
using testing::NodeSpec;

class LoopSummaries : public CacheTest {
 protected:
  void Device(std::int16_t Subtype, std::int32_t Zone = 0, std::int32_t Nmtws = 0, std::int32_t Id = 100,
              std::int32_t Parent = 0) {
    ASSERT_NE(AddWith(Node(Id).Par(Parent).Sub(Subtype).Flags(1).Cust(7), [&](TKrnConfigTreeNodeRec2& r) {
      r.ZONE_ID = Zone;
      r.ObjInfo.LayoutA.NMTWS = Nmtws;
    }), nullptr);
  }

  // A loop of the device 100 (or Parent).
  void Loop(std::int32_t Id, std::int16_t Subtype, std::int32_t Zone, std::int32_t State, std::int16_t Hw,
            std::int32_t Ex = 0, std::int16_t Flags = 1, std::int32_t Cust = 7, std::int32_t Parent = 100) {
    ASSERT_NE(AddWith(Node(Id).Par(Parent).Type(162).Sub(Subtype).Flags(Flags).Cust(Cust),
                      [&](TKrnConfigTreeNodeRec2& r) {
                        r.ZONE_ID = Zone;
                        r.State = State;
                        r.state_hw = Hw;
                        r.state_ex = Ex;
                      }),
              nullptr);
  }

  struct TZone {
    std::int32_t Count, OS, TS, PS, KTL;
    bool operator==(const TZone&) const = default;
  };

  TZone ZoneState(std::int32_t LoopId) {
    TZone z{0, 9, 9, 9, 9};
    z.Count = cache->Get_ShlZoneState(LoopId, z.OS, z.TS, z.PS, z.KTL);
    return z;
  }

  struct TAssumed {
    std::int32_t Count, State, Ex;
    bool operator==(const TAssumed&) const = default;
  };

  TAssumed Assumed(bool UseHw = false, bool OnlyOS = false, std::int32_t Id = 100) {
    TAssumed a{0, 9, 9};
    a.Count = cache->Get_MShlSZDeviceStateAssumption(Id, a.State, a.Ex, UseHw, OnlyOS, false);
    return a;
  }
};

TEST_F(LoopSummaries, SecurityLoopsOfAZone) {
  Device(1);
  Loop(101, 2, 4, 0, 2);
  Loop(102, 9, 4, 0, 8);
  Loop(103, 14, 4, 0, 3);
  Loop(104, 2, 5, 0, 7);   // another zone
  Loop(105, 1, 4, 0, 7);   // no kind here
  Loop(106, -2, 4, 0, 7);  // a negative subtype is no kind
  Add(Node(107).Par(100).Sub(2));
  EXPECT_EQ(ZoneState(102), (TZone{3, 8, 0, 0, 0}));
  Loop(108, 2, 4, 0, 7);
  EXPECT_EQ(ZoneState(101), (TZone{4, 7, 0, 0, 0}));
  Loop(109, 2, 4, 0, 2);  // an alarm stays
  EXPECT_EQ(ZoneState(101).OS, 7);
}

TEST_F(LoopSummaries, OtherKindsOfAZone) {
  Device(1);
  Loop(101, 4, 4, 0, 2);
  Loop(102, 8, 4, 0, 3);
  Loop(103, 3, 4, 0, 0);
  Loop(104, 3, 4, 0, 3);
  Loop(105, 21, 4, 0, 3);
  Loop(106, 21, 4, 0, 7);
  EXPECT_EQ(ZoneState(101), (TZone{6, 0, 2, 3, 7}));
}

TEST_F(LoopSummaries, NoZoneStateWithoutALoopWithAZone) {
  Device(1);
  Loop(101, 2, 0, 0, 2);
  EXPECT_EQ(ZoneState(101), (TZone{-1, 0, 0, 0, 0}));
  EXPECT_EQ(ZoneState(100), (TZone{-1, 0, 0, 0, 0}));
  EXPECT_EQ(ZoneState(999), (TZone{-1, 0, 0, 0, 0}));
  EXPECT_EQ(ZoneState(0), (TZone{-1, 0, 0, 0, 0}));
}

TEST_F(LoopSummaries, ModuleRuleCountsActiveLoopsButRelays) {
  Device(205);
  Loop(101, 2, 0, 2, 0);
  Loop(102, 9, 0, 2, 0);
  Loop(103, 7, 0, 3, 0);           // relay output
  Loop(104, 2, 0, 3, 0, 0, 0);     // not active
  EXPECT_EQ(Assumed(), (TAssumed{2, 2, 0}));
  Loop(102, 9, 0, 3, 0);
  EXPECT_EQ(Assumed(), (TAssumed{2, 3, 0}));
  Loop(105, 3, 0, 7, 0, 5);
  EXPECT_EQ(Assumed(), (TAssumed{3, 7, 0}));  // only a security loop brings its extended state
  Loop(106, 2, 0, 7, 0, 9);
  EXPECT_EQ(Assumed(), (TAssumed{4, 7, 9}));
}

TEST_F(LoopSummaries, ModuleRuleWithoutSecurityLoops) {
  Device(210);
  EXPECT_EQ(Assumed(), (TAssumed{0, 3, 0}));  // no loop is no armed loop
  Loop(101, 4, 0, 2, 0);
  Loop(102, 3, 0, 2, 0);
  EXPECT_EQ(Assumed(), (TAssumed{2, 2, 0}));
  Loop(103, 5, 0, 2, 0);
  EXPECT_EQ(Assumed(), (TAssumed{3, 3, 0}));
  Loop(104, 8, 0, 7, 0, 0);
  EXPECT_EQ(Assumed(), (TAssumed{4, 7, 0}));
}

TEST_F(LoopSummaries, ZoneRuleByStateOrHardwareState) {
  Device(100);
  Loop(101, 2, 4, 7, 2, 12);
  EXPECT_EQ(Assumed(false), (TAssumed{1, 7, 12}));
  EXPECT_EQ(Assumed(true), (TAssumed{1, 2, 0}));
}

TEST_F(LoopSummaries, ZoneRuleTakesTheFirstZone) {
  Device(100);
  Loop(101, 3, 4, 2, 2);
  Loop(102, 3, 4, 2, 2);
  EXPECT_EQ(Assumed(), (TAssumed{0, 3, 0}));  // fire loops alone say nothing
  Loop(103, 2, 5, 7, 7);                      // another zone
  Loop(104, 2, 4, 3, 2);
  EXPECT_EQ(Assumed(), (TAssumed{1, 2, 0}));
  Loop(105, 4, 4, 7, 7, 3);
  EXPECT_EQ(Assumed(), (TAssumed{2, 7, 31}));
  EXPECT_EQ(Assumed(false, true), (TAssumed{1, 2, 0}));
}

TEST_F(LoopSummaries, ZoneRuleLetsLoopsWithoutZoneBeforeTheFirstZoneTakePart) {
  Device(100);
  Loop(101, 2, 0, 7, 7, 4);
  Loop(102, 2, 4, 2, 2);
  EXPECT_EQ(Assumed(), (TAssumed{1, 7, 4}));
}

TEST_F(LoopSummaries, NoAssumptionForADeviceWithAZoneOrAnotherNode) {
  Device(205, 3);
  Loop(101, 2, 3, 2, 2);
  EXPECT_EQ(Assumed(), (TAssumed{-1, 3, 0}));
  EXPECT_EQ(Assumed(false, false, 101), (TAssumed{-1, 3, 0}));
  EXPECT_EQ(Assumed(false, false, 999), (TAssumed{-1, 3, 0}));
  EXPECT_EQ(Assumed(false, false, 0), (TAssumed{-1, 3, 0}));
}

TEST_F(LoopSummaries, PanicOrFireLoopInAlarm) {
  Device(1);
  Loop(101, 3, 0, 7, 0, 21);
  Loop(102, 4, 0, 7, 0, 22);
  std::int32_t code = -1, ex = -1;
  EXPECT_TRUE(cache->Get_IsExistedAlarmedPSTS(100, code, ex));
  EXPECT_EQ(code, 568);
  EXPECT_EQ(ex, 21);
  Loop(101, 3, 0, 7, 0, 21, 0);  // not active
  EXPECT_TRUE(cache->Get_IsExistedAlarmedPSTS(100, code, ex));
  EXPECT_EQ(code, 611);
  EXPECT_EQ(ex, 22);
  Loop(102, 8, 0, 7, 0, 22);
  code = -1;
  ex = -1;
  EXPECT_FALSE(cache->Get_IsExistedAlarmedPSTS(100, code, ex));
  EXPECT_EQ(code, -1);
  EXPECT_EQ(ex, -1);
}

class TroubledSiblings : public LoopSummaries {
 protected:
  void SetUp() override {
    LoopSummaries::SetUp();
    Card(7, 0, 0, 0);
    Card(8, 2, 6, 0);
    Card(9, 2, 5, 40);
    Card(10, 2, 6, 50);
    kcusts.store(&custs);
  }
  void TearDown() override { kcusts.store(nullptr); }

  void Card(std::int32_t Id, std::int32_t Status, std::int32_t StatusEx, std::int16_t CallWait) {
    TKrnCustRec card{};
    card.ID_CUST = Id;
    card.CustNum = Id;
    card.CustStatus = Status;
    card.CustStatusEx = StatusEx;
    card.CustTimeCallWait = CallWait;
    ASSERT_TRUE(custs.AddCust(card, "test"));
  }

  // The asking loop 101 of card 7 and loops of the cards 8 to 10 beside it.
  void Siblings(std::int32_t Parent = 100) {
    Loop(101, 2, 0, 7, 0, 0, 1, 7, Parent);
    Loop(102, 2, 0, 7, 0, 0, 1, 8, Parent);
    Loop(103, 9, 0, 7, 0, 0, 1, 9, Parent);   // card not in trouble
    Loop(104, 3, 0, 7, 0, 0, 1, 10, Parent);  // fire loop
    Loop(105, 14, 0, 2, 0, 0, 1, 10, Parent); // not in alarm
  }

  TkrnCustsCh custs;
};

TEST_F(TroubledSiblings, LoopsOfOtherCardsInAlarmWhileInTrouble) {
  Device(1, 0, 0x08);
  Siblings();
  Tabc list{55};
  EXPECT_TRUE(cache->Get_TroubledSiblings(101, list, true, false));
  EXPECT_EQ(list, (Tabc{102}));
  EXPECT_TRUE(cache->Get_TroubledSiblings(101, list, true, true));
  EXPECT_EQ(list, (Tabc{102}));
  std::int32_t delay = -1;
  EXPECT_TRUE(cache->Has_TroubledSibling(101, delay));
  EXPECT_EQ(delay, 120);
  Loop(106, 1, 0, 7, 0, 0, 1, 10);
  EXPECT_TRUE(cache->Get_TroubledSiblings(101, list, true, false));
  EXPECT_EQ(list, (Tabc{102, 106}));
  EXPECT_TRUE(cache->Has_TroubledSibling(101, delay));
  EXPECT_EQ(delay, 50);
  // The card of the asking loop never counts.
  EXPECT_TRUE(cache->Get_TroubledSiblings(102, list, true, false));
  EXPECT_EQ(list, (Tabc{106}));
}

TEST_F(TroubledSiblings, DeviceWithoutTheTroubleFlag) {
  Device(1, 0, 0);
  Siblings();
  Tabc list{55};
  EXPECT_FALSE(cache->Get_TroubledSiblings(101, list, true, false));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(cache->Get_TroubledSiblings(101, list, false, false));
  EXPECT_EQ(list, (Tabc{102}));
  std::int32_t delay = -1;
  EXPECT_FALSE(cache->Has_TroubledSibling(101, delay));
  EXPECT_EQ(delay, 120);
}

TEST_F(TroubledSiblings, ObjectsThatAreNoLoopsOfADevice) {
  Device(1, 0, 0x08);
  Add(Node(200).Type(156).Cust(7));
  Loop(201, 2, 0, 7, 0, 0, 1, 7, 200);
  Tabc list{55};
  std::int32_t delay = -1;
  for (const std::int32_t id : {100, 201, 999}) {
    EXPECT_FALSE(cache->Has_TroubledSibling(id, delay)) << id;
    EXPECT_EQ(delay, 0) << id;
    EXPECT_FALSE(cache->Get_TroubledSiblings(id, list, false, false)) << id;
    EXPECT_TRUE(list.empty()) << id;
  }
}

TEST_F(TroubledSiblings, LoopOfAZorviModuleLooksAtThePanel) {
  Device(607, 0, 0x08);
  Device(703, 0, 0, 200, 100);
  Siblings(200);
  Tabc list;
  EXPECT_TRUE(cache->Get_TroubledSiblings(101, list, true, false));
  EXPECT_EQ(list, (Tabc{102}));
  std::int32_t delay = -1;
  EXPECT_TRUE(cache->Has_TroubledSibling(101, delay));
  EXPECT_EQ(delay, 120);
}

TEST_F(TroubledSiblings, DefaultDelayIsTheKernelsSetting) {
  Device(1, 0, 0x08);
  Siblings();
  DefaultT2ADelay = 33;
  std::int32_t delay = -1;
  EXPECT_TRUE(cache->Has_TroubledSibling(101, delay));
  DefaultT2ADelay = 120;
  EXPECT_EQ(delay, 33);
}

}  // namespace
}  // namespace qardoa::krn
