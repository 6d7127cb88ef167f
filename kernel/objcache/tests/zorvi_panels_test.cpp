#include "kernel/objcache/zorvi_panels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;
using testing::NodeSpec;

constexpr std::int16_t kZpTestOn = 0x01;

class ZorviPanels : public CacheTest {
 protected:
  void TearDown() override {
    kcusts.store(nullptr);
    ClearPendingAnswers();
    TakePendingCalls();
  }

  // A node with its bus or executive-device address.
  PKrnConfigTreeNodeRec2 AddAt(const NodeSpec& Spec, std::uint8_t ExtModuleAdr, std::int32_t ZoneId = 0) {
    return AddWith(Spec, [&](TKrnConfigTreeNodeRec2& r) {
      r.ObjInfo.LayoutA.ExtModuleAdr = ExtModuleAdr;
      r.ZONE_ID = ZoneId;
    });
  }

  // Loops at the LAs under Parent, ids from FirstId up, active guard loops unless set.
  void AddLoops(std::int32_t Parent, std::int32_t FirstId, const std::vector<std::int32_t>& LAs,
                std::int16_t Subtype = 2, std::int16_t Flags = kZpTestOn) {
    std::int32_t id = FirstId;
    for (const std::int32_t la : LAs) Add(Node(id++).Par(Parent).Type(162).Sub(Subtype).La(la).Flags(Flags));
  }

  // Card 7 is number 1234 in zone 3, in a range of BranchWidth cards per branch.
  void CardWithBranch(std::int16_t BranchWidth) {
    custs.numAndZoneById[7] = {1234, 3};
    kcusts.store(&custs);
    ASSERT_TRUE(cache->Ranges_AddRange(1, 500, 0, 500, 1200, 100, BranchWidth, "Ветвь"));
  }

  std::int32_t Tag(std::int32_t Id) { return cache->Get_ObjectById(Id, "t")->ObjInfo.Tag; }

  testing::RecordingCustomerCache custs;
};

TEST_F(ZorviPanels, BuildChannelAddresses) {
  AddAll({Node(100).Sub(606), Node(102).Par(100), Node(110).Sub(10).Luid(4), Node(111).Sub(412).Luid(4),
          Node(112)});
  AddAt(Node(101).Par(100).Sub(703), 5);
  TBA adr{};
  adr.fill(0xEE);
  std::int32_t len = 0;
  ASSERT_TRUE(cache->BuildZorvi_ChA(100, 101, len, adr));
  EXPECT_EQ(len, 2);
  EXPECT_EQ(adr[0], 0);
  EXPECT_EQ(adr[1], 5);
  for (const std::int32_t dev : {100, 0}) {
    adr.fill(0xEE);
    ASSERT_TRUE(cache->BuildZorvi_ChA(100, dev, len, adr)) << dev;
    EXPECT_EQ(len, 1);
    EXPECT_EQ(adr[0], 0);
  }
  EXPECT_TRUE(cache->BuildZorvi_ChA(110, 0, len, adr));  // a Trelx-connected device
  EXPECT_EQ(len, 1);
  len = -5;
  EXPECT_FALSE(cache->BuildZorvi_ChA(100, 102, len, adr));
  EXPECT_FALSE(cache->BuildZorvi_ChA(111, 0, len, adr));
  EXPECT_FALSE(cache->BuildZorvi_ChA(112, 0, len, adr));
  EXPECT_FALSE(cache->BuildZorvi_ChA(0, 101, len, adr));
  EXPECT_FALSE(cache->BuildZorvi_ChA(99, 0, len, adr));
  EXPECT_EQ(len, -5);
}

TEST_F(ZorviPanels, ParseChannelAddressesAsReceived) {
  AddAll({Node(100).Sub(606), Node(110).Sub(10).Luid(4), Node(112)});
  AddAt(Node(101).Par(100).Sub(703), 5);
  AddAt(Node(103).Par(100).Sub(0), 6);  // on the bus, but no Zorvi module
  struct Case {
    std::int32_t ref;
    std::vector<std::uint8_t> bytes;
    bool ok;
    std::int32_t dev;
  };
  const std::vector<Case> cases = {
      {100, {2, 0, 5}, true, 101},   {100, {1, 0}, true, 100},     {100, {0}, true, 100},
      {100, {1, 3}, false, 100},     {100, {2, 0, 9}, false, 100}, {100, {2, 0, 6}, false, 100},
      {100, {2, 1, 5}, false, 100},  {100, {3, 0, 0, 0}, false, 100},
      {110, {1, 0}, true, 110},      {110, {2, 0, 5}, false, 110}, {112, {1, 0}, false, -1},
      {99, {1, 0}, false, -1},       {0, {1, 0}, false, -1},
      // Addresses that claim more bytes than arrived.
      {100, {2, 0}, false, -1},      {100, {1}, false, -1},        {100, {255, 0, 5}, false, -1},
      {100, {}, false, -1},
  };
  for (const Case& c : cases) {
    std::int32_t dev = 77;
    EXPECT_EQ(cache->ParseZorvi_ChA(c.ref, dev, c.bytes), c.ok) << c.ref << " " << c.bytes.size();
    EXPECT_EQ(dev, c.dev) << c.ref << " " << c.bytes.size();
  }
  std::int32_t dev = 0;
  EXPECT_FALSE(cache->CheckZorvi_iZN(100, 101, 1, 0));
  EXPECT_FALSE(cache->FindZorvi_iZN(100, dev, 1, 0));
}

TEST_F(ZorviPanels, RelayByNumberAmongTheLastLoops) {
  Add(Node(200).Sub(602));
  // Twelve loops whose ids run against their LAs; LA 10 is a relay loop without a zone.
  for (std::int32_t la = 1; la <= 12; ++la) {
    Add(Node(200 + 13 - la).Par(200).Type(162).Sub(la == 10 ? 11 : 2).La(la));
  }
  EXPECT_EQ(cache->GetZorviRelayByNum(200, 2, -1), 203);
  EXPECT_EQ(cache->GetZorviRelayByNum(200, 1, -1), -1);  // LA 9 is a guard loop
  for (const std::int32_t zn : {5, 0, 129, -1}) EXPECT_EQ(cache->GetZorviRelayByNum(200, zn, -1), -1) << zn;
  EXPECT_EQ(cache->GetZorviRelayByNum(999, 2, -1), -1);

  // A relay loop that carries a zone is no relay.
  cache->Get_ObjectById(203, "t")->ZONE_ID = 4;
  EXPECT_EQ(cache->GetZorviRelayByNum(200, 2, -1), -1);
}

TEST_F(ZorviPanels, RelayByNumberAmongOutputs) {
  Add(Node(300).Sub(611));
  AddLoops(300, 301, {1, 2});
  AddAll({Node(311).Par(300).Type(182).La(2), Node(310).Par(300).Type(182).La(1)});
  EXPECT_EQ(cache->GetZorviRelayByNum(300, 1, -1), 310);
  EXPECT_EQ(cache->GetZorviRelayByNum(300, 2, -1), 311);
  EXPECT_EQ(cache->GetZorviRelayByNum(300, 3, -1), -1);

  // The two relays of a VS03 module: its lowest output and the next LA.
  Add(Node(400).Sub(711));
  AddAll({Node(401).Par(400).Type(182).Sub(3).La(4), Node(402).Par(400).Type(182).Sub(3).La(5)});
  EXPECT_EQ(cache->GetZorviRelayByNum(400, 1, -1), 401);
  EXPECT_EQ(cache->GetZorviRelayByNum(400, 2, -1), 402);
  EXPECT_EQ(cache->GetZorviRelayByNum(400, 3, -1), -1);
}

TEST_F(ZorviPanels, RelayOfACardInABranchOf100) {
  AddAll({Node(500).Sub(605).Cust(7), Node(510).Par(500).Sub(707), Node(512).Par(510).Type(182).La(3)});
  AddAt(Node(520).Par(500).Sub(709), 2);
  AddAt(Node(521).Par(520).Type(185).Sub(3), 1);
  Add(Node(522).Par(521).Type(182).La(5));
  CardWithBranch(100);
  EXPECT_EQ(cache->GetZorviRelayByNum(500, 5, -1), 512);  // the card's zone number 3
  EXPECT_EQ(cache->GetZorviRelayByNum(500, 4, -1), -1);   // not above the base
  EXPECT_EQ(cache->GetZorviRelayByNum(500, 5, 2), 522);
  EXPECT_EQ(cache->GetZorviRelayByNum(500, 5, 1), -1);

  CardWithBranch(0);  // an ordinary card: the last loops, here none
  EXPECT_EQ(cache->GetZorviRelayByNum(500, 5, -1), -1);
}

TEST_F(ZorviPanels, RelayNumberOfALoopOrOutput) {
  AddAll({Node(1).Sub(606), Node(2).Sub(709), Node(3).Sub(707), Node(4).Sub(602), Node(5).Sub(606)});
  AddAll({Node(11).Par(1).Type(162).Sub(11).La(11), Node(12).Par(1).Type(162).Sub(11).La(8),
          Node(13).Par(1).Type(162).Sub(2).La(12), Node(21).Par(2).Type(162).Sub(11).La(4),
          Node(31).Par(3).Type(182).Sub(2).La(10), Node(32).Par(3).Type(182).Sub(2).La(11),
          Node(33).Par(3).Type(182).Sub(1).La(12), Node(41).Par(4).Type(162).Sub(11).La(11),
          Node(50).Par(5).Type(185).Sub(2), Node(51).Par(50).Type(182).Sub(2).La(10)});
  struct Case {
    std::int32_t id, number, slave;
  };
  for (const Case& c : {Case{11, 3, -1}, Case{12, -1, -1}, Case{13, -1, -1}, Case{21, 4, -1}, Case{31, 1, 3},
                        Case{32, 2, 3}, Case{33, -1, -1}, Case{41, -1, -1}, Case{51, 2, -1}, Case{99, -1, -1}}) {
    std::int32_t slave = 77;
    EXPECT_EQ(cache->GetZorviRelayNumById(c.id, slave), c.number) << c.id;
    EXPECT_EQ(slave, c.slave) << c.id;
  }

  Add(Node(60).Sub(605));
  Add(Node(61).Par(60).Type(162).Sub(11).La(9).Cust(7));
  std::int32_t slave = 0;
  CardWithBranch(100);
  EXPECT_EQ(cache->GetZorviRelayNumById(61, slave), 3);  // the card's zone number
  CardWithBranch(50);
  EXPECT_EQ(cache->GetZorviRelayNumById(61, slave), -1);  // one loop: no base above 0
}

TEST_F(ZorviPanels, ZonesOfThePanelAndItsZoneModules) {
  Add(Node(600).Sub(606));
  AddLoops(600, 601, {1, 2});
  Add(Node(603).Par(600).Type(162).Sub(11).La(3));
  AddLoops(600, 604, {4});
  Add(Node(610).Par(600).Sub(703));
  AddLoops(610, 611, {5, 6, 7, 8, 9, 10, 11, 12});
  Add(Node(620).Par(600).Sub(700));  // not a zone module
  AddLoops(620, 621, {13});

  std::int32_t count = -1;
  EXPECT_EQ(cache->GetZorviZoneByNum(600, 7, count), 613);
  EXPECT_EQ(count, 11);
  EXPECT_EQ(cache->GetZorviZoneByNum(600, 2, count), 602);
  EXPECT_EQ(cache->GetZorviZoneByNum(600, 3, count), -1);
  EXPECT_EQ(count, 11);
  EXPECT_EQ(cache->GetZorviZoneByNum(600, 13, count), -1);
  for (const std::int32_t zn : {0, 256}) {
    EXPECT_EQ(cache->GetZorviZoneByNum(600, zn, count), -1);
    EXPECT_EQ(count, 0);
  }

  EXPECT_EQ(cache->GetZorviZoneByNum2(600, 7), 613);
  EXPECT_EQ(cache->GetZorviZoneByNum2(600, 2), 602);
  EXPECT_EQ(cache->GetZorviZoneByNum2(600, 3), -1);
  EXPECT_EQ(cache->GetZorviZoneByNum2(600, 13), -1);
  EXPECT_EQ(cache->GetZorviZoneByNum2(600, 256), -1);
}

TEST_F(ZorviPanels, ZonesOfVs03AndRadioModules) {
  Add(Node(700).Sub(606));
  Add(Node(710).Par(700).Sub(711));
  AddLoops(710, 711, {1, 2, 3});
  AddAt(Node(720).Par(700).Sub(709), 3);
  Add(Node(721).Par(720).Type(185).Sub(2));
  AddLoops(721, 722, {20, 21});

  std::int32_t count = 0;
  EXPECT_EQ(cache->GetZorviZoneByNum(700, 2, count), 712);
  EXPECT_EQ(cache->GetZorviZoneByNum(700, 3, count), -1);  // the third loop of a VS03 module
  EXPECT_EQ(count, 5);
  EXPECT_EQ(cache->GetZorviZoneByNum(700, 21, count), 723);
  EXPECT_EQ(cache->GetZorviZoneByNum2(700, 2), 712);
  EXPECT_EQ(cache->GetZorviZoneByNum2(700, 3), -1);
  EXPECT_EQ(cache->GetZorviZoneByNum2(700, 21), 723);

  EXPECT_TRUE(cache->IsArmShleifVS03(cache->Get_ObjectById(710, "t"), cache->Get_ObjectById(712, "t")));
  EXPECT_FALSE(cache->IsArmShleifVS03(cache->Get_ObjectById(710, "t"), cache->Get_ObjectById(713, "t")));
  EXPECT_FALSE(cache->IsArmShleifVS03(cache->Get_ObjectById(720, "t"), cache->Get_ObjectById(722, "t")));
  EXPECT_FALSE(cache->IsArmShleifVS03(nullptr, cache->Get_ObjectById(712, "t")));

  EXPECT_THAT(cache->GetZorviIntZones(700), ::testing::ElementsAre(711, 712, 722, 723));
}

TEST_F(ZorviPanels, InternalZonesLeaveRelayLoopsOut) {
  Add(Node(1).Sub(606));
  AddLoops(1, 2, {1});
  Add(Node(3).Par(1).Type(162).Sub(11).La(2));
  Add(Node(4).Par(1).Type(162).Sub(7).La(3));
  Add(Node(5).Par(1).Sub(704));
  AddLoops(5, 6, {4});
  EXPECT_THAT(cache->GetZorviIntZones(1), ::testing::ElementsAre(2, 4, 6));
  EXPECT_TRUE(cache->GetZorviIntZones(99).empty());
}

TEST_F(ZorviPanels, ProjectedZonesCountFromTheFirstLoop) {
  AddWith(Node(800).Sub(703), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.Tag = 17; });
  AddLoops(800, 801, {17, 18});
  EXPECT_EQ(cache->GetZorviModuleProjectedZone(800, 2), 802);
  EXPECT_EQ(cache->GetZorviModuleProjectedZone(800, 3), -1);
  EXPECT_EQ(cache->GetZorviModuleProjectedZone(801, 1), -1);  // no children

  // An external radio module finds its first loop and keeps it.
  Add(Node(900).Sub(606));
  AddAt(Node(910).Par(900).Sub(709), 3);
  AddLoops(910, 911, {18, 17});
  EXPECT_EQ(Tag(910), 0);
  EXPECT_EQ(cache->GetZorviRadioModuleProjectedZone(910, 2, false), 911);
  EXPECT_EQ(Tag(910), 17);
  EXPECT_EQ(cache->GetZorviModuleProjectedZone(910, 1), 912);
  EXPECT_EQ(cache->GetZorviRadioModuleProjectedZone(910, 0, false), -1);

  // An internal one numbers the panel's loops from 1.
  AddLoops(900, 901, {1, 2});
  AddAt(Node(920).Par(900).Sub(709), 0);
  EXPECT_EQ(cache->GetZorviRadioModuleProjectedZone(920, 2, false), 902);
  AddAt(Node(930).Par(900).Sub(709), 4);  // external, without loops
  EXPECT_EQ(cache->GetZorviRadioModuleProjectedZone(930, 1, false), -1);
}

TEST_F(ZorviPanels, ProjectedZoneSearchesModulesAndGroups) {
  Add(Node(1).Sub(606));
  Add(Node(2).Par(1).Sub(704));
  Add(Node(3).Par(2).Type(185).Sub(2));
  AddLoops(3, 4, {5});
  Add(Node(5).Par(2).Type(162).Sub(11).La(6));
  Add(Node(6).Par(2).Type(162).Sub(7).La(7));
  Add(Node(7).Par(1).Sub(716));  // a module without children searches its panel
  EXPECT_EQ(cache->GetZorviModuleProjectedZone2(1, 5, false), 4);
  EXPECT_EQ(cache->GetZorviModuleProjectedZone2(1, 6, false), -1);
  EXPECT_EQ(cache->GetZorviModuleProjectedZone2(1, 6, true), 5);
  EXPECT_EQ(cache->GetZorviModuleProjectedZone2(1, 7, true), -1);
  EXPECT_EQ(cache->GetZorviModuleProjectedZone2(7, 5, false), 4);
  EXPECT_EQ(cache->GetZorviModuleProjectedZone2(99, 5, false), -1);
}

TEST_F(ZorviPanels, SubstitutedZonesByModuleKind) {
  AddWith(Node(1).Sub(606), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.BsConnectType = 0x12345678; });
  AddLoops(1, 2, {1, 2});
  Add(Node(4).Par(1).Type(162).Sub(7).La(3).Flags(kZpTestOn));
  AddAt(Node(10).Par(1).Sub(709), 0);
  AddLoops(10, 11, {1}, 2, 0);  // inactive: the panel's loop 1 stands in
  AddAt(Node(20).Par(1).Sub(709), 4);
  AddLoops(20, 21, {30, 31});
  Add(Node(30).Par(1).Sub(703));
  AddLoops(30, 31, {40, 41});
  Add(Node(40).Par(1).Sub(700));
  Add(Node(41).Par(40).Type(185).Sub(2));
  AddLoops(41, 42, {2});

  struct Case {
    std::int32_t dev, zone, expected, param;
  };
  for (const Case& c : {Case{10, 1, 2, 0}, Case{20, 31, 22, 1}, Case{20, 1, 2, 1}, Case{30, 2, 32, 4},
                        Case{40, 2, 42, 4}, Case{1, 2, 3, 2}, Case{1, 3, -1, 2}, Case{2, 1, -1, -1},
                        Case{10, 0, -1, -1}}) {
    std::int32_t param = 77;
    EXPECT_EQ(cache->GetZorviIntRadioModuleSubstitutedZone(c.dev, c.zone, param), c.expected) << c.dev;
    EXPECT_EQ(param, c.param) << c.dev;
  }

  // Under a panel whose parameters are of the grouped kind the module counts from its
  // first loop, which it keeps.
  cache->Set_ZorviDeviceParams(1, 0x3860, 0);
  std::int32_t param = 0;
  EXPECT_EQ(cache->GetZorviIntRadioModuleSubstitutedZone(20, 2, param), 22);
  EXPECT_EQ(param, 3);
  EXPECT_EQ(Tag(20), 30);
}

TEST_F(ZorviPanels, RadioModuleOutputs) {
  AddAt(Node(900).Sub(709).Flags(kZpTestOn), 2);
  AddAt(Node(901).Par(900).Type(185).Sub(4).Flags(kZpTestOn), 4);
  AddAt(Node(902).Par(900).Type(185).Sub(4).Flags(kZpTestOn), 4);
  AddAt(Node(903).Par(900).Type(185).Sub(3).Flags(kZpTestOn), 5);
  AddAt(Node(904).Par(900).Type(185).Sub(4), 6);
  Add(Node(905).Par(903).Type(182).La(3).Flags(kZpTestOn));
  Add(Node(906).Par(903).Type(182).La(4));

  std::int32_t param = 0;
  EXPECT_EQ(cache->GetZorviRadioModuleOY(900, 4, param), 902);
  EXPECT_EQ(param, 1);
  EXPECT_EQ(cache->GetZorviRadioModuleOY(900, 6, param), -1);  // inactive
  EXPECT_EQ(param, 2);
  EXPECT_EQ(cache->GetZorviRadioModuleOY(900, 0, param), -1);
  EXPECT_EQ(param, 2);

  struct Case {
    std::int32_t dev, exec, output, expected, execId, param;
  };
  for (const Case& c : {Case{900, 5, 3, 905, 903, 5}, Case{900, 5, 4, 906, 903, 6}, Case{900, 5, 9, -1, 903, 2},
                        Case{900, 7, 3, -1, -1, 1}, Case{0, 5, 3, -1, -1, 0}, Case{900, 0, 3, -1, -1, 1},
                        Case{900, 5, 0, -1, -1, 2}, Case{903, 5, 3, -1, -1, 0}}) {
    std::int32_t execId = 77;
    std::int32_t p = 77;
    EXPECT_EQ(cache->GetRadioModuleOutput(c.dev, c.exec, c.output, execId, p), c.expected) << c.dev << c.output;
    EXPECT_EQ(execId, c.execId) << c.dev << " " << c.exec << " " << c.output;
    EXPECT_EQ(p, c.param) << c.dev << " " << c.exec << " " << c.output;
  }
}

TEST_F(ZorviPanels, ZoneDeviceAndLastInternalOutput) {
  Add(Node(1).Sub(606));
  AddAt(Node(2).Par(1).Type(162).Sub(2).La(1), 0, 5);
  Add(Node(3).Par(1).Sub(703));
  AddAt(Node(4).Par(3).Type(162).Sub(2).La(2), 0, 9);
  EXPECT_EQ(cache->GetZorviZoneDevIdByZoneId(1, 9), 4);
  EXPECT_EQ(cache->GetZorviZoneDevIdByZoneId(1, 5), 2);
  EXPECT_EQ(cache->GetZorviZoneDevIdByZoneId(1, 6), -1);
  EXPECT_EQ(cache->GetZorviZoneDevIdByZoneId(1, 0), -1);

  Add(Node(10).Sub(606));
  AddAt(Node(11).Par(10).Type(162).Sub(2).La(3), 0, 5);
  AddAt(Node(12).Par(10).Type(182).La(4), 0, 7);
  AddAt(Node(13).Par(10).Type(182).La(5).Cust(7), 0, -1);
  EXPECT_EQ(cache->GetZorviLastIntOutputNum(10), 0);  // no customer cache
  CardWithBranch(0);
  EXPECT_EQ(cache->GetZorviLastIntOutputNum(10), 0);
  CardWithBranch(50);
  EXPECT_EQ(cache->GetZorviLastIntOutputNum(10), 2);
  CardWithBranch(100);
  EXPECT_EQ(cache->GetZorviLastIntOutputNum(10), 3);
  EXPECT_EQ(cache->GetZorviLastIntOutputNum(1), 0);
}

TEST_F(ZorviPanels, KindTests) {
  AddAll({Node(1).Sub(606), Node(2).Type(156).Sub(37), Node(3).Par(2).Sub(603), Node(4).Sub(603), Node(5)});
  AddWith(Node(6).Sub(10), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.TrelxUse = true; });
  Add(Node(7).Sub(10));
  for (const auto& [id, isNew, isTrelx] : std::vector<std::tuple<std::int32_t, bool, bool>>{
           {1, true, true}, {3, true, true}, {4, false, true}, {5, false, false}, {6, false, true},
           {7, false, false}, {99, false, false}}) {
    EXPECT_EQ(cache->IsNewZorviDevice(id), isNew) << id;
    EXPECT_EQ(cache->IsZorviorTrelxModule(id), isTrelx) << id;
  }
}

TEST_F(ZorviPanels, ArmedZoneListGroupsRuns) {
  Add(Node(1).Sub(703));
  AddLoops(1, 2, {4, 5});
  std::string list = "old";
  EXPECT_TRUE(cache->GetModuleArmedZoneList(1, list, 0));
  EXPECT_EQ(list, "4,5");

  Add(Node(10).Sub(709));
  AddLoops(10, 11, {2, 3, 4});
  AddLoops(10, 14, {5}, 2, 0);   // inactive
  AddLoops(10, 15, {6}, 7);      // not a guard loop
  AddLoops(10, 16, {9, 11, 12});
  EXPECT_TRUE(cache->GetModuleArmedZoneList(10, list, 0));
  EXPECT_EQ(list, "2-4,9,11,12");

  Add(Node(20).Sub(703));
  AddLoops(20, 21, {1, 2, 3, 5, 7, 8});
  EXPECT_TRUE(cache->GetModuleArmedZoneList(20, list, 0));
  EXPECT_EQ(list, "1-3,5,7,8");

  Add(Node(30).Sub(703));
  EXPECT_FALSE(cache->GetModuleArmedZoneList(30, list, 0));
  EXPECT_EQ(list, "");
  Add(Node(40).Sub(700));
  AddLoops(40, 41, {1});
  EXPECT_FALSE(cache->GetModuleArmedZoneList(40, list, 0));
}

}  // namespace
}  // namespace qardoa::krn
