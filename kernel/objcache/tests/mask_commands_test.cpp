// A device's summary state, the device that carries a loop's arming or disarming command,
// the ISS bits of a device and the alarm flags of an access controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;
using testing::NodeSpec;

class ResultState : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    Add(Node(100));
  }

  void Loop(std::int32_t Id, std::int32_t LA, std::int16_t Subtype, std::int32_t Zone, std::int32_t State,
            std::int32_t Ex = 0) {
    ASSERT_NE(AddWith(Node(Id).Par(100).Type(162).Sub(Subtype).La(LA), [&](TKrnConfigTreeNodeRec2& r) {
      r.ZONE_ID = Zone;
      r.State = State;
      r.state_ex = Ex;
    }), nullptr);
  }

  std::pair<std::int32_t, std::int32_t> States(bool Expect = true) {
    std::int32_t state = -9, ex = -9;
    EXPECT_EQ(cache->GetResultState(100, state, ex), Expect);
    return {state, ex};
  }
};

TEST_F(ResultState, GuardLoopOnWins) {
  Loop(101, 1, 2, 4, 2);
  Loop(102, 2, 9, 4, 3);
  Loop(103, 3, 3, 4, 2);
  EXPECT_EQ(States(), std::make_pair(2, 0));
  Loop(103, 3, 3, 4, 7, 5);
  EXPECT_EQ(States(), std::make_pair(7, 5));
}

TEST_F(ResultState, OnlyTheFirstZoneByLogicalAddressCounts) {
  Loop(101, 3, 2, 5, 7, 1);
  Loop(102, 2, 2, 5, 2);
  Loop(103, 1, 2, 4, 3);
  EXPECT_EQ(States(), std::make_pair(3, 0));
}

TEST_F(ResultState, PanicAndFireLoopsWithoutGuardLoops) {
  Loop(101, 1, 4, 4, 3);
  Loop(102, 2, 3, 4, 2);
  EXPECT_EQ(States(), std::make_pair(2, 0));
  Loop(102, 2, 3, 4, 3);
  EXPECT_EQ(States(), std::make_pair(3, 0));
  Loop(103, 3, 15, 4, 7);  // subtypes above 14 are no kind
  Loop(104, 4, 7, 4, 7);
  EXPECT_EQ(States(), std::make_pair(3, 0));
}

TEST_F(ResultState, DeviceWithoutSuchLoops) {
  Loop(101, 1, 21, 4, 2);
  EXPECT_EQ(States(false), std::make_pair(3, 0));
}

class MaskCommands : public CacheTest {
 protected:
  void TearDown() override { kcusts.store(nullptr); }

  struct TOut {
    std::int32_t Mode, BaseDev, ZoneNum, CustId, Cmd, Luid;
  };

  TOut Prepare(std::int32_t DevId, std::int32_t CmdCode) {
    TOut out{-9, -9, -9, -9, -9, -9};
    out.Mode = cache->MaskCommandPreparing(DevId, CmdCode, out.BaseDev, out.ZoneNum, out.CustId, out.Cmd, out.Luid);
    return out;
  }

  void Panel(std::int32_t Id, std::int16_t Subtype, const char* Version, std::int32_t Parent = 0) {
    ASSERT_NE(AddWith(Node(Id).Par(Parent).Sub(Subtype).La(6).Cust(70).Luid(17),
                      [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.SetHWVersion(Version); }),
              nullptr);
  }
};

TEST_F(MaskCommands, LoopOfAZorviPanel) {
  Panel(100, 607, "2.15.44");
  AddAll({Node(101).Par(100).Type(162).Sub(2).La(3).Cust(71), Node(102).Par(100).Type(162).Sub(3).La(4).Cust(71)});
  TOut out = Prepare(101, 200);
  EXPECT_EQ(out.Mode, 1);
  EXPECT_EQ(out.Cmd, 54);
  EXPECT_EQ(out.ZoneNum, 3);
  EXPECT_EQ(out.BaseDev, 100);
  EXPECT_EQ(out.CustId, 70);
  EXPECT_EQ(out.Luid, 17);
  out = Prepare(101, 2);
  EXPECT_EQ(out.Mode, 1);
  EXPECT_EQ(out.Cmd, 55);
  out = Prepare(102, 1);  // a fire loop above 2.15.43
  EXPECT_EQ(out.Mode, 1);
  EXPECT_EQ(out.ZoneNum, 4);
}

TEST_F(MaskCommands, FireLoopOfOldZorviFirmwareTakesThePlainPath) {
  Panel(100, 607, "2.15.43");
  Add(Node(102).Par(100).Type(162).Sub(3).La(4).Cust(71).Luid(5));
  const TOut out = Prepare(102, 200);
  EXPECT_EQ(out.Mode, 0);
  EXPECT_EQ(out.Cmd, 200);
  EXPECT_EQ(out.ZoneNum, 0);
  EXPECT_EQ(out.BaseDev, 102);
  EXPECT_EQ(out.CustId, 71);
  EXPECT_EQ(out.Luid, 17);
}

TEST_F(MaskCommands, ModeByKindOfDevice) {
  const struct {
    const char* Name;
    std::int16_t Subtype;
    std::int32_t Cmd;
    std::int32_t Mode, NewCmd, ZoneNum, BaseDev;
  } cases[] = {
      {"157/45", 45, 202, 3, 55, 3, 100},
      {"157/41", 41, 200, 2, 1, 3, 100},
      {"157/310 is of the 300 group", 310, 202, 0, 202, 0, 101},
      {"200 group", 210, 1, 4, 1, 6, 100},
      {"205 of the 200 group", 205, 2, 4, 2, 6, 100},
      {"204 group", 412, 2, 5, 2, 6, 100},
      {"plain device", 1, 1, 0, 1, 0, 101},
      {"300 group", 305, 1, 0, 1, 0, 101},
      {"not a mask command", 210, 5, 4, 5, 0, 100},
  };
  for (const auto& c : cases) {
    SetUp();
    Panel(100, c.Subtype, "");
    Add(Node(101).Par(100).Type(162).Sub(2).La(3).Cust(71));
    const TOut out = Prepare(101, c.Cmd);
    EXPECT_EQ(out.Mode, c.Mode) << c.Name;
    EXPECT_EQ(out.Cmd, c.NewCmd) << c.Name;
    EXPECT_EQ(out.ZoneNum, c.ZoneNum) << c.Name;
    EXPECT_EQ(out.BaseDev, c.BaseDev) << c.Name;
    EXPECT_EQ(out.Luid, 17) << c.Name;
  }
}

TEST_F(MaskCommands, LoopOfAZoneGroupOfAModule) {
  Panel(100, 607, "2.16.0");
  AddAll({Node(110).Par(100).Sub(703), Node(111).Par(110).Type(185).Sub(2),
          Node(112).Par(111).Type(162).Sub(2).La(7).Cust(71)});
  const TOut out = Prepare(112, 1);
  EXPECT_EQ(out.Mode, 1);
  EXPECT_EQ(out.BaseDev, 100);
  EXPECT_EQ(out.ZoneNum, 7);
}

TEST_F(MaskCommands, ReceiverAccountPassesOnlyAnAwaitedCommand) {
  Panel(100, 411, "");
  Add(Node(101).Par(100).Type(162).Sub(2).La(3).Cust(71));
  TkrnCustsCh custs;
  TKrnCustRec card{};
  card.ID_CUST = 71;
  card.CustNum = 71;
  card.CustStatus = 7;
  card.CustStatusEx = 48;
  ASSERT_TRUE(custs.AddCust(card, "test"));
  kcusts.store(&custs);
  const struct {
    std::int32_t Cmd, Ex, NewCmd;
  } cases[] = {{1, 48, 0}, {1, 49, 1}, {200, 49, 200}, {2, 48, 2}, {202, 49, 0}, {5, 48, 0}};
  for (const auto& c : cases) {
    custs.Get_CustById(71)->CustStatusEx = c.Ex;
    const TOut out = Prepare(101, c.Cmd);
    EXPECT_EQ(out.Mode, 6) << c.Cmd << " " << c.Ex;
    EXPECT_EQ(out.Cmd, c.NewCmd) << c.Cmd << " " << c.Ex;
    EXPECT_EQ(out.BaseDev, 101);
    EXPECT_EQ(out.CustId, 71);
    EXPECT_EQ(out.Luid, 17);
  }
  kcusts.store(nullptr);
  EXPECT_EQ(Prepare(101, 1).Cmd, 0);  // no card: nothing awaited
}

TEST_F(MaskCommands, ObjectsThatAreNoLoops) {
  Add(Node(100).Sub(411).Cust(70).Luid(17));
  TOut out = Prepare(100, 1);
  EXPECT_EQ(out.Mode, 6);
  EXPECT_EQ(out.Cmd, 0);
  EXPECT_EQ(out.BaseDev, 100);
  EXPECT_EQ(out.Luid, 17);
  Add(Node(101).Type(156).Cust(8).Luid(3));
  out = Prepare(101, 1);
  EXPECT_EQ(out.Mode, 0);
  EXPECT_EQ(out.Cmd, 1);
  EXPECT_EQ(out.BaseDev, 101);
  EXPECT_EQ(out.CustId, 8);
  EXPECT_EQ(out.Luid, 3);
  out = Prepare(999, 1);
  EXPECT_EQ(out.Mode, -1);
  EXPECT_EQ(out.Cmd, -9);
  EXPECT_EQ(out.BaseDev, -9);
}

class IssBits : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    TakePendingCalls();
  }
  void TearDown() override { TakePendingCalls(); }

  PKrnConfigTreeNodeRec2 Device(std::uint8_t Iss) {
    return AddWith(Node(100), [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.LayoutA.IntOPSensors = Iss; });
  }

  static std::vector<TPendingCall> Notices() {
    std::vector<TPendingCall> calls;
    for (TPendingCall& call : TakePendingCalls())
      if (call.Name == "WardexNotyObjParam") calls.push_back(std::move(call));
    return calls;
  }
};

TEST_F(IssBits, SetAndClearWithAndWithoutTheLocker) {
  const struct {
    std::uint8_t Before;
    std::int32_t Bits;
    bool DoSet, CheckLocker;
    std::uint8_t After;
  } cases[] = {
      {0x00, 0x02, true, false, 0x02},  {0x03, 0x02, false, false, 0x01}, {0x80, 0x02, true, true, 0x9F},
      {0x9F, 0x06, false, true, 0x99},  {0x02, 0x02, true, false, 0x02},  {0x00, 0x02, true, true, 0x00},
      {0x1F, 0x01, false, true, 0x1F},  {0x00, 0x300, true, false, 0x00}, {0x00, 0x104, true, false, 0x04},
  };
  for (const auto& c : cases) {
    SetUp();
    const PKrnConfigTreeNodeRec2 node = Device(c.Before);
    const bool changed = c.Before != c.After;
    EXPECT_EQ(cache->UpdateOP_ISS_bit("IssThread", 100, c.Bits, c.DoSet, c.CheckLocker), changed)
        << int(c.Before) << " " << c.Bits;
    EXPECT_EQ(+node->ObjInfo.LayoutA.IntOPSensors, c.After) << int(c.Before) << " " << c.Bits;
    const auto notices = Notices();
    if (!changed) {
      EXPECT_TRUE(notices.empty());
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Args, (std::vector<std::int64_t>{100, 6000, c.After}));
    EXPECT_EQ(notices[0].Text, "IssThread");
  }
  EXPECT_FALSE(cache->UpdateOP_ISS_bit("T", 999, 1, true, false));
}

TEST_F(IssBits, CheckNeedsAllBits) {
  Device(0x05);
  EXPECT_TRUE(cache->CheckOP_ISS_bit(100, 0x05));
  EXPECT_TRUE(cache->CheckOP_ISS_bit(100, 0x04));
  EXPECT_TRUE(cache->CheckOP_ISS_bit(100, 0));
  EXPECT_FALSE(cache->CheckOP_ISS_bit(100, 0x06));
  EXPECT_FALSE(cache->CheckOP_ISS_bit(100, 0x105));
  EXPECT_FALSE(cache->CheckOP_ISS_bit(999, 0));
}

// Threads that each set their own bit of one device at once lose none of them.
TEST_F(IssBits, ConcurrentUpdatesOfOneDeviceLoseNoBit) {
  const PKrnConfigTreeNodeRec2 node = Device(0x00);
  for (int round = 0; round < 50; ++round) {
    node->ObjInfo.LayoutA.IntOPSensors = 0;
    std::vector<std::thread> threads;
    for (int bit = 0; bit < 5; ++bit)
      threads.emplace_back([&, bit] { cache->UpdateOP_ISS_bit("T", 100, 1 << bit, true, false); });
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(+node->ObjInfo.LayoutA.IntOPSensors, 0x1F) << round;
  }
  TakePendingCalls();
}

class AccessFlags : public CacheTest {
 protected:
  void Controller(std::int32_t Id, std::int16_t Subtype, std::int32_t Nmtws, std::int32_t Parent = 0) {
    ASSERT_NE(AddWith(Node(Id).Par(Parent).Type(159).Sub(Subtype),
                      [&](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.LayoutA.NMTWS = Nmtws; }),
              nullptr);
  }
};

TEST_F(AccessFlags, FlagsOfTheControllerAbove) {
  Controller(100, 6, 0x0080);
  Controller(200, 15, 0x0400);
  Controller(300, 7, 0x0480);
  AddAll({Node(101).Par(100).Type(162), Node(102).Par(101).Type(162), Node(201).Par(200),
          Node(301).Par(300), Node(110).Par(100).Sub(15), Node(111).Par(110).Type(162)});
  EXPECT_TRUE(cache->CheckAlarmOnForcedPassFlag(102));
  EXPECT_FALSE(cache->CheckAlarmOnAccessDeniedFlag(102));
  EXPECT_TRUE(cache->CheckAlarmOnForcedPassFlag(100));
  EXPECT_FALSE(cache->CheckAlarmOnForcedPassFlag(201));
  EXPECT_TRUE(cache->CheckAlarmOnAccessDeniedFlag(201));
  EXPECT_FALSE(cache->CheckAlarmOnForcedPassFlag(301));  // a controller of another subtype
  EXPECT_FALSE(cache->CheckAlarmOnForcedPassFlag(111));  // a node of subtype 15 on the way
  EXPECT_FALSE(cache->CheckAlarmOnForcedPassFlag(999));
}

TEST_F(AccessFlags, CycleOrMissingParentAnswersFalse) {
  AddAll({Node(1).Par(2).Type(162), Node(2).Par(1), Node(3).Par(50).Type(162)});
  EXPECT_FALSE(cache->CheckAlarmOnForcedPassFlag(1));
  EXPECT_FALSE(cache->CheckAlarmOnAccessDeniedFlag(1));
  EXPECT_FALSE(cache->CheckAlarmOnAccessDeniedFlag(3));
}

}  // namespace
}  // namespace qardoa::krn
