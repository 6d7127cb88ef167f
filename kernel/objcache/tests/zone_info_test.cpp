// The zone, loop and card of a device message or a command, completed from the tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/objcache/index_trace.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;
using testing::NodeSpec;

class ZoneInfo : public CacheTest {
 protected:
  PKrnConfigTreeNodeRec2 AddZoned(const NodeSpec& Spec, std::int32_t Zone) {
    return AddWith(Spec, [&](TKrnConfigTreeNodeRec2& r) { r.ZONE_ID = Zone; });
  }

  std::string NamedLogs(std::string_view Prefix) {
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::TestLogFolder()))
      if (entry.path().filename().string().starts_with(Prefix)) text += test::ReadFile(entry.path());
    return text;
  }
};

TEST_F(ZoneInfo, DeviceInfoOfALoop) {
  AddZoned(Node(100).Sub(1).Cust(7), 3);
  AddZoned(Node(101).Par(100).Type(162).Sub(2).La(5).Cust(7), 3);
  TKrnMsgHandlerRec mhr{};
  KrnObjIdxTrace = true;
  EXPECT_TRUE(cache->GetDeviceInfo(101, 55, mhr, "InfoThread"));
  KrnObjIdxTrace = false;
  EXPECT_EQ(+mhr.ShleifId, 101);
  EXPECT_EQ(+mhr.ShleifNum, 5);
  EXPECT_EQ(+mhr.OP_id, 100);
  EXPECT_EQ(+mhr.cust_id, 7);
  EXPECT_EQ(+mhr.zoneId, 3);
  EXPECT_EQ(+mhr.OPType, 157);  // completed by the zone step
  EXPECT_EQ(+mhr.ZoneCount, 1);
  EXPECT_FALSE(mhr.IsBranchCard);
  const std::string trace = NamedLogs("ObjIdxSynchro");
  EXPECT_THAT(trace, ::testing::HasSubstr("InfoThread:GetDeviceInfo ---> Id=101"));
  EXPECT_THAT(trace, ::testing::HasSubstr("InfoThread:GetDeviceInfo <--- Id=101"));
}

TEST_F(ZoneInfo, DeviceInfoOfADeviceTakesItsChannelAndQardoKind) {
  AddWith(Node(100).Sub(1).Cust(7).Luid(9), [](TKrnConfigTreeNodeRec2& r) {
    r.ZONE_ID = 3;
    r.ObjInfo.TACTIC = 44;
    r.ObjInfo.QardoType = -3;
  });
  TKrnMsgHandlerRec mhr{};
  mhr.ComDevId = 0;
  EXPECT_TRUE(cache->GetDeviceInfo(100, 55, mhr, "T"));
  EXPECT_EQ(+mhr.ShleifId, -1);
  EXPECT_EQ(+mhr.OP_id, 100);
  EXPECT_EQ(+mhr.OPType, 157);
  EXPECT_EQ(+mhr.OPSubtype, 1);
  EXPECT_EQ(+mhr.Cust_TimeFailToAlarm, 44);
  EXPECT_EQ(+mhr.QardoType, -3);
  EXPECT_TRUE(mhr.IsBranchCard);
  // Any other node gives only the caller's card.
  Add(Node(200).Type(156).Sub(34).Cust(8));
  TKrnMsgHandlerRec other{};
  EXPECT_FALSE(cache->GetDeviceInfo(200, 55, other, "T"));
  EXPECT_EQ(+other.cust_id, 55);
  EXPECT_EQ(+other.OP_id, 0);
}

// A radio device is a branch card until the flags rule of the zone step decides again,
// which it reaches only when the device has children.
TEST_F(ZoneInfo, RadioDeviceStaysABranchCardWithoutChildren) {
  AddZoned(Node(100).Type(169).Sub(7).Cust(7), 3);
  TKrnMsgHandlerRec mhr{};
  mhr.SlaveId = 5;
  EXPECT_TRUE(cache->GetDeviceInfo(100, 0, mhr, "T"));
  EXPECT_TRUE(mhr.IsBranchCard);
  AddZoned(Node(101).Par(100).Type(162).Sub(2).Cust(7), 3);
  TKrnMsgHandlerRec again{};
  again.SlaveId = 5;
  EXPECT_TRUE(cache->GetDeviceInfo(100, 0, again, "T"));
  EXPECT_FALSE(again.IsBranchCard);
}

TEST_F(ZoneInfo, MissingNodeAnswersFalseButStillCompletesTheRecord) {
  AddZoned(Node(100).Sub(1).Cust(7), 3);
  AddZoned(Node(101).Par(100).Type(162).Sub(2).Cust(7), 3);
  TKrnMsgHandlerRec mhr{};
  mhr.OP_id = 100;
  mhr.ShleifId = 101;
  EXPECT_FALSE(cache->GetDeviceInfo(999, 5, mhr, "T"));
  EXPECT_EQ(+mhr.OPType, 157);
  EXPECT_EQ(+mhr.ShleifCount, 1);
  EXPECT_EQ(+mhr.zoneId, 3);
  EXPECT_EQ(+mhr.cust_id, 7);
}

TEST_F(ZoneInfo, ZonesPresent) {
  const struct {
    const char* Name;
    std::int16_t Subtype;
    std::int32_t DeviceZone;  // -9: no device node
    std::int32_t Zones[3];
    bool Present;
  } cases[] = {
      {"one zone and a loop without", 1, 2, {2, 2, -1}, false},
      {"two zones", 1, 2, {2, 4, 2}, true},
      {"157/43 counts its own zone as none", 43, 5, {5, 5, 5}, true},
      {"157/426 too", 426, 5, {5, -1, -1}, true},
      {"device without zone", 1, -1, {2, 4, 4}, true},
      {"device without zone, loops in one", 1, -1, {2, 2, -1}, false},
      {"no device node", 1, -9, {2, 2, 2}, false},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.DeviceZone != -9) AddZoned(Node(100).Sub(c.Subtype), c.DeviceZone);
    for (std::int32_t i = 0; i < 3; ++i) AddZoned(Node(101 + i).Par(100).Type(162).Sub(2), c.Zones[i]);
    EXPECT_EQ(cache->Get_ZonesPresent(100), c.Present) << c.Name;
  }
}

TEST_F(ZoneInfo, ZorviModuleChangesOnlyTheLoopKindAndTheFlags) {
  AddZoned(Node(101).Type(162).Sub(4).Cust(7), 0);
  TKrnMsgHandlerRec mhr{};
  mhr.OPType = 157;
  mhr.OPSubtype = 705;
  mhr.OP_id = 555;
  mhr.zoneNum = 3;
  mhr.zoneId = 0;
  mhr.ZoneCount = 1;
  mhr.ShleifId = 101;
  mhr.cust_id = 7;
  cache->Get_ZoneInfo(mhr);
  EXPECT_TRUE(mhr.UnknownZone);
  EXPECT_TRUE(mhr.IsTCShleif);
  EXPECT_TRUE(mhr.IsBranchCard);
  EXPECT_EQ(+mhr.OP_id, 555);
  EXPECT_EQ(+mhr.zoneId, 0);
  EXPECT_EQ(+mhr.ShleifCount, 0);
  // The loop of another card gives no loop kind.
  mhr.IsTCShleif = false;
  mhr.cust_id = 8;
  cache->Get_ZoneInfo(mhr);
  EXPECT_FALSE(mhr.IsTCShleif);
}

TEST_F(ZoneInfo, DeviceWithoutZonesNamesItsSingleLoopOrItself) {
  AddZoned(Node(100).Sub(210).Cust(7), 4);
  AddZoned(Node(101).Par(100).Type(162).Sub(2).La(1).Cust(7), 4);
  TKrnMsgHandlerRec mhr{};
  mhr.OP_id = 100;
  mhr.zoneId = 4;
  cache->Get_ZoneInfo(mhr);
  EXPECT_EQ(+mhr.ShleifId, 101);
  EXPECT_EQ(+mhr.SlaveId, 0);
  EXPECT_EQ(+mhr.ZoneCount, 1);
  EXPECT_FALSE(mhr.IsBranchCard);
  TKrnEventHandlerRec evhr{};
  evhr.OP_id = 100;
  evhr.zoneId = 4;
  evhr.cust_id = 7;
  cache->Get_ZoneInfo2(evhr);
  EXPECT_EQ(+evhr.ShleifId, 100);
  EXPECT_EQ(+evhr.OPSubtype, 210);
  EXPECT_FALSE(evhr.IsBranchCust);
  // With two loops the device itself is the slave in both.
  AddZoned(Node(102).Par(100).Type(162).Sub(2).La(2).Cust(7), 4);
  TKrnMsgHandlerRec two{};
  two.OP_id = 100;
  two.zoneId = 4;
  cache->Get_ZoneInfo(two);
  EXPECT_EQ(+two.ShleifId, 0);
  EXPECT_EQ(+two.SlaveId, 100);
  TKrnEventHandlerRec two2{};
  two2.OP_id = 100;
  two2.zoneId = 4;
  cache->Get_ZoneInfo2(two2);
  EXPECT_EQ(+two2.SlaveId, 100);
}

TEST_F(ZoneInfo, CommandWithoutLoopOrSlaveOnAnOrdinaryDeviceLosesTheZone) {
  AddZoned(Node(100).Sub(150).Cust(7), 4);
  AddZoned(Node(101).Par(100).Type(162).Sub(2).Cust(7), 4);
  TKrnEventHandlerRec evhr{};
  evhr.OP_id = 100;
  evhr.cust_id = 7;
  evhr.zoneNum = 2;
  cache->Get_ZoneInfo2(evhr);
  EXPECT_EQ(+evhr.zoneId, -1);
  EXPECT_EQ(+evhr.ShleifCount, 1);
  EXPECT_TRUE(evhr.IsBranchCust);
  EXPECT_TRUE(evhr.UnknownZone);
  // The message form keeps the zone it had and fills a missing card.
  TKrnMsgHandlerRec mhr{};
  mhr.OP_id = 100;
  mhr.zoneId = 4;
  cache->Get_ZoneInfo(mhr);
  EXPECT_EQ(+mhr.zoneId, 4);
  EXPECT_EQ(+mhr.cust_id, 7);
}

TEST_F(ZoneInfo, WithZonesTheLoopOfTheRecordsCardIsTaken) {
  AddZoned(Node(100).Sub(1).Cust(7), 2);
  AddZoned(Node(101).Par(100).Type(162).Sub(2).La(1).Cust(7), 2);
  AddZoned(Node(102).Par(100).Type(162).Sub(4).La(3).Cust(8), 4);
  TKrnMsgHandlerRec mhr{};
  mhr.OP_id = 100;
  mhr.cust_id = 8;
  cache->Get_ZoneInfo(mhr);
  EXPECT_EQ(+mhr.zoneId, 4);
  EXPECT_EQ(+mhr.ShleifId, 102);
  EXPECT_EQ(+mhr.ShleifNum, 3);
  EXPECT_TRUE(mhr.IsTCShleif);
  EXPECT_EQ(+mhr.ZoneCount, 2);
  EXPECT_FALSE(mhr.IsBranchCard);
  TKrnMsgHandlerRec none{};
  none.OP_id = 100;
  none.cust_id = 9;
  none.zoneNum = 3;
  cache->Get_ZoneInfo(none);
  EXPECT_EQ(+none.zoneId, -1);
  EXPECT_TRUE(none.UnknownZone);
  EXPECT_TRUE(none.IsBranchCard);
  TKrnEventHandlerRec evhr{};
  evhr.OP_id = 100;
  evhr.cust_id = 8;
  evhr.ShleifNum = 9;
  cache->Get_ZoneInfo2(evhr);
  EXPECT_EQ(+evhr.zoneId, 4);
  EXPECT_EQ(+evhr.ShleifId, 102);
  EXPECT_EQ(+evhr.ShleifNum, 9);  // a number the command carries stays
  EXPECT_TRUE(evhr.IsTCShleif);
}

TEST_F(ZoneInfo, CommandForAModuleChildTakesOnlyItsZone) {
  AddZoned(Node(100).Sub(1).Cust(7), 2);
  AddZoned(Node(101).Par(100).Sub(205).Cust(8), 5);
  AddZoned(Node(102).Par(100).Type(162).Sub(2).Cust(7), 2);
  TKrnEventHandlerRec evhr{};
  evhr.OP_id = 100;
  evhr.cust_id = 8;
  cache->Get_ZoneInfo2(evhr);
  EXPECT_EQ(+evhr.zoneId, 5);
  EXPECT_EQ(+evhr.ShleifId, 0);
  EXPECT_EQ(+evhr.cust_id, 8);
}

TEST_F(ZoneInfo, MissingDeviceLeavesTheRecordAlone) {
  TKrnMsgHandlerRec mhr{};
  mhr.OP_id = 999;
  mhr.zoneId = 6;
  mhr.zoneNum = 8;
  cache->Get_ZoneInfo(mhr);
  EXPECT_EQ(+mhr.zoneId, 6);
  EXPECT_FALSE(mhr.UnknownZone);
  EXPECT_EQ(+mhr.OPType, 0);
  TKrnEventHandlerRec evhr{};
  evhr.OP_id = 999;
  evhr.zoneId = 6;
  cache->Get_ZoneInfo2(evhr);
  EXPECT_EQ(+evhr.zoneId, 6);
  EXPECT_FALSE(evhr.IsBranchCust);
}

TEST_F(ZoneInfo, ZoneOfACard) {
  AddZoned(Node(100).Sub(1).Cust(7), 0);
  AddZoned(Node(101).Par(100).Type(162).Sub(2).Cust(8), 5);
  AddZoned(Node(102).Par(100).Type(162).Sub(2).Cust(7), 9);
  AddZoned(Node(200).Sub(1).Cust(20), 3);
  EXPECT_EQ(cache->Get_ZoneIdByCustId(7), 9);
  EXPECT_EQ(cache->Get_ZoneIdByCustId(20), 3);
  EXPECT_EQ(cache->Get_ZoneIdByCustId(30), -1);
  EXPECT_EQ(cache->Get_ZoneIdById(101), 5);
  EXPECT_EQ(cache->Get_ZoneIdById(999), -1);
}

TEST_F(ZoneInfo, TimingLinesBehindTheMessageHandlerSwitch) {
  AddZoned(Node(100).Sub(1).Cust(7), 2);
  AddZoned(Node(101).Par(100).Type(162).Sub(2).Cust(7), 4);
  TKrnMsgHandlerRec mhr{};
  mhr.OP_id = 100;
  DevTraceOn = true;
  cache->Get_ZoneInfo(mhr);
  DevTraceOn = false;
  const std::string log = NamedLogs("ExtMHl");
  for (const char* line : {".......Get_ZoneInfo-->1.Start", ".......Get_ZoneInfo-->1.Get_ChildsIdsByObjID",
                           ".......Get_ZoneInfo-->1.Get_ObjectById",
                           ".......Get_ZoneInfo-->3.(Get_ZonesPresent(MHR.OP_id)).Start",
                           ".......Get_ZoneInfo-->3.(Get_ZonesPresent(MHR.OP_id)).End", ".......Get_ZoneInfo-->1.End"})
    EXPECT_THAT(log, ::testing::HasSubstr(line));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("(not Get_ZonesPresent")));
}

}  // namespace
}  // namespace qardoa::krn
