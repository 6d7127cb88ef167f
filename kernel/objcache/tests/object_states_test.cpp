// The three states with their times, the channel a client is shown, the status word of
// the two panel families and the small collectors over nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/globals/pending_calls.h"
#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

class ObjectStates : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    TakePendingCalls();
  }
  void TearDown() override { TakePendingCalls(); }

  // The device requests queued on the state-update thread since the last take: device, tag.
  std::vector<TPendingCall> StateUpdates() {
    std::vector<TPendingCall> calls;
    for (const TUpdateQueueRec& r : fStateUpdates.Take())
      if (r.ObjId > 0) calls.push_back({"PushObjStateUpdate", {r.ObjId, r.Tag_}, {}});
    return calls;
  }

  testing::StateUpdateProbe fStateUpdates;

  PKrnConfigTreeNodeRec2 AddStates(std::int32_t Id, std::int32_t State, std::int32_t Ex, std::int16_t Hw) {
    return AddWith(Node(Id), [&](TKrnConfigTreeNodeRec2& r) {
      r.State = State;
      r.state_ex = Ex;
      r.state_hw = Hw;
      r.statechanged = 100.5;
      r.state_hwchanged = 200.25;
    });
  }
};

TEST_F(ObjectStates, AllUnchangedRaisesTheVersionAndQueuesOneUpdateOnly) {
  const PKrnConfigTreeNodeRec2 node = AddStates(10, 3, 4, 5);
  const std::uint32_t version = cache->Version();
  StateUpdates();
  EXPECT_EQ(cache->Set_ObjectStates(10, -1, -1, -1), 0);
  EXPECT_EQ(node->State, 3);
  EXPECT_EQ(node->state_ex, 4);
  EXPECT_EQ(node->state_hw, 5);
  EXPECT_EQ(node->statechanged, 100.5);
  EXPECT_EQ(node->state_hwchanged, 200.25);
  EXPECT_EQ(cache->Version(), version + 1);
  const auto calls = StateUpdates();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Args, (std::vector<std::int64_t>{10, 0}));
}

TEST_F(ObjectStates, SetterAnswersTheNewArmStateOnlyWhenItChanged) {
  const struct {
    std::int32_t OldState, OldEx, NewState, NewEx, Answer;
  } cases[] = {
      {2, 0, 2, 0, 0}, {3, 0, 2, 0, 2}, {2, 0, 3, 0, 3}, {2, 5, 2, 0, 2},
      {3, 0, 2, 5, 0}, {2, 0, 2, 5, 0}, {3, 0, 7, 0, 0}, {3, 0, 2, -1, 0},
  };
  for (const auto& c : cases) {
    const PKrnConfigTreeNodeRec2 node = AddStates(10, c.OldState, c.OldEx, 9);
    EXPECT_EQ(cache->Set_ObjectStates(10, c.NewState, c.NewEx, -1), c.Answer)
        << c.OldState << "/" << c.OldEx << " -> " << c.NewState << "/" << c.NewEx;
    EXPECT_EQ(node->State, c.NewState);
    EXPECT_EQ(node->state_ex, c.NewEx == -1 ? c.OldEx : c.NewEx);
    EXPECT_GT(node->statechanged, 100.5);
    EXPECT_EQ(node->state_hw, 9);
    EXPECT_EQ(node->state_hwchanged, 200.25);
  }
}

TEST_F(ObjectStates, HardwareStateAloneStampsOnlyItsOwnTime) {
  const PKrnConfigTreeNodeRec2 node = AddStates(10, 3, 0, 9);
  EXPECT_EQ(cache->Set_ObjectStates(10, -1, -1, 105), 0);
  EXPECT_EQ(node->state_hw, 105);
  EXPECT_GT(node->state_hwchanged, 200.25);
  EXPECT_EQ(node->statechanged, 100.5);
  EXPECT_EQ(node->State, 3);
}

TEST_F(ObjectStates, MissingNodeChangesNothing) {
  const std::uint32_t version = cache->Version();
  StateUpdates();
  EXPECT_EQ(cache->Set_ObjectStates(77, 2, 0, 2), 0);
  EXPECT_EQ(cache->Version(), version);
  EXPECT_TRUE(StateUpdates().empty());
  std::int32_t state = -5, ex = -5, hw = -5;
  TDateTime dt = -5, hwdt = -5;
  EXPECT_FALSE(cache->Get_ObjectStates(77, state, ex, hw, dt, hwdt));
  EXPECT_EQ(state, -5);
  EXPECT_EQ(dt, -5);
  TObjStateUpdateRec1 info{};
  info.ObjId = 3;
  EXPECT_FALSE(cache->Get_ObjectStates2(77, info));
  EXPECT_EQ(info.ObjId, 3);
}

TEST_F(ObjectStates, ReadsTheThreeStatesWithTheirTimes) {
  AddStates(10, 7, 31, -2);
  std::int32_t state = 0, ex = 0, hw = 0;
  TDateTime dt = 0, hwdt = 0;
  ASSERT_TRUE(cache->Get_ObjectStates(10, state, ex, hw, dt, hwdt));
  EXPECT_EQ(state, 7);
  EXPECT_EQ(ex, 31);
  EXPECT_EQ(hw, -2);
  EXPECT_EQ(dt, 100.5);
  EXPECT_EQ(hwdt, 200.25);
  TObjStateUpdateRec1 info{};
  ASSERT_TRUE(cache->Get_ObjectStates2(10, info));
  EXPECT_EQ(info.ObjId, 10);
  EXPECT_EQ(info.state, 7);
  EXPECT_EQ(info.StateEx, 31);
  EXPECT_EQ(info.StateHW, -2);
  EXPECT_EQ(info.StateDt, 100.5);
  EXPECT_EQ(info.StateHWDT, 200.25);
  EXPECT_EQ(info.DevCurChn, 0);
}

// The channel a client is shown: the panel's own value for the 412 group, the channel
// table's otherwise; a radio device by its socket.
TEST_F(ObjectStates, ShownChannelByDeviceKind) {
  const struct {
    const char* Name;
    std::int32_t Type;
    std::int16_t Subtype;
    std::int32_t Luid;
    std::int16_t RowChannel;  // 0: no row change
    std::int16_t OwnChannel;
    bool SocketUp;
    std::int16_t Hw;
    std::int16_t Shown;
  } cases[] = {
      {"no LUID", 157, 1, 0, 0, 6, false, 0, 0},
      {"412 group", 157, 412, 7, 0, 6, false, 0, 6},
      {"424 group member", 157, 424, 7, 0, 6, false, 0, 6},
      {"row above own", 157, 1, 7, 9, 6, false, 0, 9},
      {"own above row", 157, 1, 7, 3, 6, false, 0, 6},
      {"radio 13 keeps 255 of its row", 169, 13, 7, 255, 0, false, 0, 255},
      {"radio 7 socket down", 169, 7, 7, 255, 0, false, 0, 0},
      {"radio 7 socket up", 169, 7, 7, 0, 0, true, 2, 255},
      {"radio 7 socket up, no link state", 169, 7, 7, 0, 0, true, 105, 0},
      {"radio 7 socket up, state 323", 169, 7, 7, 0, 0, true, 323, 0},
      {"radio 2 socket up", 169, 2, 0, 0, 0, true, 0, 5},
      {"radio 2 socket down", 169, 2, 0, 0, 0, false, 0, 4},
  };
  for (const auto& c : cases) {
    SetUp();
    const PKrnConfigTreeNodeRec2 node = AddWith(Node(10).Type(c.Type).Sub(c.Subtype).Luid(c.Luid), [&](TKrnConfigTreeNodeRec2& r) {
      r.state_hw = c.Hw;
      r.Socket.dt = c.SocketUp ? 45000.5 : 0;
    });
    ASSERT_NE(node, nullptr) << c.Name;
    if (c.RowChannel != 0) {
      cache->UpdateTrelxConTable(10, c.Luid, 0, "", 0, "test");
      ASSERT_TRUE(cache->UpdateTrelxComDevChn(10, c.RowChannel, "test")) << c.Name;
    }
    krn::NodeStore(node->DevChnInfo, c.OwnChannel);
    TObjStateUpdateRec1 info{};
    ASSERT_TRUE(cache->Get_ObjectStates2(10, info)) << c.Name;
    EXPECT_EQ(info.DevCurChn, c.Shown) << c.Name;
    const std::int16_t kept = c.Type == 169 ? c.Shown : c.OwnChannel;
    EXPECT_EQ(node->DevChnInfo, kept) << c.Name;
  }
}

class PanelStatus : public ObjectStates {
 protected:
  // A kind-1 panel: both option bytes marked in bit 7.
  PKrnConfigTreeNodeRec2 AddPanel(std::int16_t Subtype, std::uint8_t Sensors, std::uint8_t Modes,
                                  const char* Version, std::int16_t Flags = 1) {
    return AddWith(Node(10).Sub(Subtype).Flags(Flags), [&](TKrnConfigTreeNodeRec2& r) {
      r.ObjInfo.LayoutA.IntOPSensors = Sensors;
      r.ObjInfo.LayoutA.IntOPModes = Modes;
      r.ObjInfo.QueueCount = 99;
      r.ObjInfo.SetHWVersion(Version);
    });
  }

  std::int32_t Word() {
    TUpdateObjParamsRec params{};
    EXPECT_TRUE(cache->Get_ObjectStatus(10, params));
    EXPECT_EQ(params.ObjId, 10);
    EXPECT_EQ(+cache->Get_ObjectById(10, "")->ObjInfo.QueueCount, params.Params1);
    return params.Params1;
  }
};

TEST_F(PanelStatus, FirmwareVersionDecidesTheModeBits) {
  const struct {
    const char* Version;
    std::int32_t Word;
  } cases[] = {
      {"", 0x0055},
      {"no version here", 0x0055},
      {"2.14.127", 0x0055},
      {"2.14.128", 0x0155},
      {"2.17.60", 0x0055},
      {"2.17.61", 0x0155},
      {"2.18.93", 0x0155},
      {"2.21.56", 0x0455},
      {"2.21.57", 0x0555},
      {"2.20.96", 0x0055},
      {"2.20.97", 0x0455},
      {"2.22.0", 0x0555},
      {"3.0.0", 0x0455},
      {"Векра-02 V2.14(128)", 0x0155},
  };
  for (const auto& c : cases) {
    SetUp();
    AddPanel(607, 0x80, 0x80, c.Version);
    EXPECT_EQ(Word(), c.Word) << c.Version;
  }
}

TEST_F(PanelStatus, OptionBitsOfBothKinds) {
  const struct {
    std::int16_t Subtype;
    std::uint8_t Sensors, Modes;
    std::int16_t Flags;
    std::int32_t Word;
  } cases[] = {
      {607, 0x80 | 0x01 | 0x02 | 0x04 | 0x08, 0x80, 1, 0x00AA},
      {607, 0x80, 0x80 | 0x04, 1, 0x00D5},
      {607, 0x80, 0x80 | 0x02, 1, 0x0355},
      {607, 0x80, 0x80 | 0x02, 0x21, 0x0255},
      {607, 0x80, 0x80 | 0x01, 1, 0x0855},
      {204, 0x01, 0x04 | 0x02 | 0x01, 1, 0x0056},
      {205, 0x08, 0, 1, 0x0095},
      {412, 0x00, 0, 1, 0x0055},
      {607, 0x00, 0x00, 1, 0},  // without the marks a general panel is of neither kind
      {424, 0x00, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    AddPanel(c.Subtype, c.Sensors, c.Modes, "2.10.1", c.Flags);
    if (c.Word == 0) {
      TUpdateObjParamsRec params{5, 6};
      EXPECT_FALSE(cache->Get_ObjectStatus(10, params)) << c.Subtype;
      EXPECT_EQ(params.Params1, 6);
      EXPECT_EQ(+cache->Get_ObjectById(10, "")->ObjInfo.QueueCount, 0) << c.Subtype;
    } else {
      EXPECT_EQ(Word(), c.Word) << c.Subtype << " " << int(c.Sensors) << " " << int(c.Modes);
    }
  }
}

TEST_F(ObjectStates, TestModeListLeavesZorviModulesOut) {
  AddAll({Node(1).Flags(0x21).Cust(5), Node(2).Flags(0x01).Cust(6), Node(3).Sub(703).Flags(0x21).Cust(7),
          Node(4).Type(162).Sub(2).Flags(0x20).Cust(8), Node(5).Sub(702).Flags(0x20)});
  T2IA list{{99, 99}};
  ASSERT_EQ(cache->GetObjByModeTest(list), 3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].I0, 1);
  EXPECT_EQ(list[0].I1, 5);
  EXPECT_EQ(list[1].I0, 4);
  EXPECT_EQ(list[1].I1, 8);
  EXPECT_EQ(list[2].I0, 5);
  EXPECT_EQ(cache->getRealCapacity(), 5);
}

TEST_F(ObjectStates, ModemOfANodeAndKindPredicates) {
  AddAll({Node(1).Type(163).Sub(1), Node(2).Par(1), Node(3).Par(2).Type(162), Node(4).Type(163).Sub(2),
          Node(5).Par(4), Node(6).Par(7), Node(7).Par(6)});
  const auto modem = [&](std::int32_t Id) { return cache->IsObjHaveModem(*cache->Get_ObjectById(Id, "")); };
  EXPECT_EQ(modem(1), 1);
  EXPECT_EQ(modem(3), 1);
  EXPECT_EQ(modem(5), -1);
  EXPECT_EQ(modem(6), -1);  // a parent cycle ends the walk
  TKrnObjNode node{};
  node.objType = 155;
  node.ObjSubtype = 4;
  EXPECT_TRUE(IsKSPI_04(node));
  EXPECT_FALSE(IsLPP(node));
  node.ObjSubtype = 100;
  EXPECT_TRUE(IsLPP(node));
  node.objType = 157;
  EXPECT_FALSE(IsLPP(node));
}

}  // namespace
}  // namespace qardoa::krn
