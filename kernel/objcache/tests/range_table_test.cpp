#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

class Ranges : public CacheTest {
 protected:
  void TearDown() override { kcusts.store(nullptr); }

  // A station branch: computer 1, SBS 2, BS 3, OK 4, holder 5, device 6.
  void AddStationBranch() {
    AddAll({Node(1).Type(152), Node(2).Par(1).Type(164).Label("СБС-1"), Node(3).Par(2).Type(154).Label("БС <3>"),
            Node(4).Par(3).Type(155).Label("ОК"), Node(5).Par(4).Type(170).Label("Держатель"),
            Node(6).Par(5).Label("Пульт")});
  }

  static void Le32(std::vector<std::uint8_t>& Out, std::int32_t V) {
    for (int s = 0; s < 32; s += 8) Out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(V) >> s));
  }

  testing::RecordingCustomerCache custs;
};

TEST_F(Ranges, CoverageRuleAndTheListText) {
  struct TCase {
    std::int32_t Width;
    std::int32_t Number;
    bool Covered;
  } const cases[] = {
      {29, 699, false}, {29, 700, true}, {29, 729, true}, {29, 730, false}, {30, 729, true},
      {30, 730, false}, {1, 700, true},  {1, 701, false}, {0, 700, false},
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(cache->Ranges_AddRange(1, 6, 0, 6, 700, c.Width, 10, "Р"));
    TRangeTableRec range;
    EXPECT_EQ(cache->Ranges_GetRangeByCustNum(c.Number, range), c.Covered) << c.Width << " " << c.Number;
    EXPECT_EQ(range.id, c.Covered ? 1 : 0);
  }
  for (const std::int32_t width : {29, 30}) {
    ASSERT_TRUE(cache->Ranges_AddRange(1, 6, 0, 6, 700, width, 10, "Р"));
    EXPECT_NE(cache->Ranges_GetXmlRangesList().find("<Диапазон>000700-000729</Диапазон>"), std::string::npos);
  }
}

TEST_F(Ranges, NestedRangesGiveTheLowestIdAndABranchWidthKeepsItsSign) {
  ASSERT_TRUE(cache->Ranges_AddRange(5, 6, 0, 6, 1000, 1000, 20, "Город"));
  ASSERT_TRUE(cache->Ranges_AddRange(3, 7, 5, 6, 1500, 10, -4, "Район"));
  TRangeTableRec range;
  ASSERT_TRUE(cache->Ranges_GetRangeByCustNum(1505, range));
  EXPECT_EQ(range.id, 3);
  EXPECT_EQ(range.RangeLabel, "Район");
  std::int32_t width = 99;
  ASSERT_TRUE(cache->Ranges_GetRangeBranchWidthByCustNum(1505, width));
  EXPECT_EQ(width, -4);
  ASSERT_TRUE(cache->Ranges_GetRangeBranchWidthByCustNum(1100, width));
  EXPECT_EQ(width, 20);
  EXPECT_FALSE(cache->Ranges_GetRangeBranchWidthByCustNum(2000, width));
  EXPECT_EQ(width, 0);
  Tabc sub{42};
  EXPECT_TRUE(cache->Ranges_GetSubRangesByParentRangeId(5, sub));
  EXPECT_EQ(sub, Tabc{3});
  EXPECT_FALSE(cache->Ranges_GetSubRangesByParentRangeId(3, sub));
  EXPECT_TRUE(sub.empty());
  ASSERT_TRUE(cache->Ranges_GetRangeByRootObjId(7, range));
  EXPECT_EQ(range.id, 3);
  EXPECT_FALSE(cache->Ranges_GetRangeByRootObjId(8, range));
  EXPECT_EQ(range.id, 0);
  EXPECT_EQ(range.RangeLabel, "");
}

TEST_F(Ranges, AStoredIdIsReplacedInPlaceAndDeletesRaiseTheVersion) {
  ASSERT_TRUE(cache->Ranges_AddRange(4, 6, 0, 6, 100, 10, 1, "Старый"));
  ASSERT_TRUE(cache->Ranges_AddRange(9, 6, 0, 6, 500, 10, 1, "Другой"));
  const std::uint32_t version = cache->RangeVersion();
  ASSERT_TRUE(cache->Ranges_AddRange(4, 7, 0, 7, 200, 20, 2, "Новый"));
  EXPECT_EQ(cache->Ranges().Ranges_Count(), 2);
  EXPECT_EQ(cache->RangeVersion(), version + 1);
  TRangeTableRec range;
  ASSERT_TRUE(cache->Ranges_GetRangeById(4, range));
  EXPECT_EQ(range.RootObjId, 7);
  EXPECT_EQ(range.StartNumber, 200);
  EXPECT_EQ(range.RangeLabel, "Новый");

  EXPECT_FALSE(cache->Ranges_DeleteRange(77));
  EXPECT_EQ(cache->RangeVersion(), version + 2);
  EXPECT_TRUE(cache->Ranges_DeleteRange(4));
  EXPECT_EQ(cache->RangeVersion(), version + 3);
  EXPECT_FALSE(cache->Ranges_GetRangeById(4, range));
  cache->Ranges_ClearAllRanges();
  EXPECT_EQ(cache->RangeVersion(), version + 3);
  EXPECT_EQ(cache->Ranges().Ranges_Count(), 0);
}

TEST_F(Ranges, AnEmptyTableGivesTheWrappersAndNoStream) {
  EXPECT_EQ(cache->Ranges_GetRangesDataAsXML2(), "<Ranges_V2></Ranges_V2>");
  EXPECT_EQ(cache->Ranges_GetXmlRangesList(), "<Ranges></Ranges>");
  std::vector<std::uint8_t> ms;
  cache->Ranges_PutRangesData2MS(ms);
  EXPECT_TRUE(ms.empty());
}

TEST_F(Ranges, BothXmlFormsNameTheStationNodes) {
  AddStationBranch();
  AddAll({Node(21).Type(160), Node(20).Par(21).Label("Объект")});
  ASSERT_TRUE(cache->Ranges_AddRange(1, 6, 0, 6, 700, 29, 10, "Р1"));
  ASSERT_TRUE(cache->Ranges_AddRange(2, 99, 1, 6, 800, 10, 10, "Р2"));
  ASSERT_TRUE(cache->Ranges_AddRange(3, 20, 0, 20, 900, 5, 10, "Р3"));
  EXPECT_EQ(cache->Ranges_GetRangesDataAsXML2(),
            "<Ranges_V2>"
            "<range id='1' rootid='6' parentrange='0'><sbs_id>2</sbs_id><bs_id>3</bs_id><ok_id>4</ok_id>"
            "<name>Пульт</name><range_starts>700</range_starts><range_width>29</range_width></range>"
            "<range id='2' rootid='99' parentrange='1'><sbs_id/><bs_id/><ok_id></ok_id>"
            "<name></name><range_starts>800</range_starts><range_width>10</range_width></range>"
            "<range id='3' rootid='20' parentrange='0'><sbs_id>20</sbs_id><bs_id>20</bs_id><ok_id>20</ok_id>"
            "<name>Объект</name><range_starts>900</range_starts><range_width>5</range_width></range>"
            "</Ranges_V2>");
  EXPECT_EQ(cache->Ranges_GetXmlRangesList(),
            "<Ranges>"
            "<range id ='1' rootid ='6' parentrange='0'><sbs>СБС-1</sbs><bs>БС &#060;3&#062;</bs><ok>ОК</ok>"
            "<name>Пульт</name><Диапазон>000700-000729</Диапазон></range>"
            "<range id ='2' rootid ='99' parentrange='1'><sbs/><bs/><ok></ok>"
            "<name></name><Диапазон>000800-000809</Диапазон></range>"
            "<range id ='3' rootid ='20' parentrange='0'><sbs>Объект</sbs><bs>Объект</bs><ok>Объект</ok>"
            "<name>Объект</name><Диапазон>000900-000904</Диапазон></range>"
            "</Ranges>");
}

TEST_F(Ranges, AConnectionServerAboveTheRootStandsForAllThreeInTheListFormOnly) {
  AddAll({Node(30).Type(156).Sub(34).Label("КС"), Node(31).Par(30).Label("Прибор")});
  ASSERT_TRUE(cache->Ranges_AddRange(1, 31, 0, 31, 10, 10, 1, "Р"));
  EXPECT_NE(cache->Ranges_GetXmlRangesList().find("<sbs>КС</sbs><bs>КС</bs><ok>КС</ok>"), std::string::npos);
  EXPECT_NE(cache->Ranges_GetRangesDataAsXML2().find("<sbs_id/><bs_id/><ok_id></ok_id>"), std::string::npos);
}

TEST_F(Ranges, TheStreamHas102ByteRecords) {
  AddStationBranch();
  ASSERT_TRUE(cache->Ranges_AddRange(1, 6, 0, 77, 700, 29, 10, "Р1"));
  ASSERT_TRUE(cache->Ranges_AddRange(2, 99, 1, 78, 800, 10, 10, "Р2"));
  std::vector<std::uint8_t> ms{0xAB};
  cache->Ranges_PutRangesData2MS(ms);
  ASSERT_EQ(ms.size(), 1u + 2 * 102);

  std::vector<std::uint8_t> first;
  for (const std::int32_t v : {1, 0, 77, 4, 3, 2}) Le32(first, v);
  // "Держатель" in Windows-1251 behind its length byte, the field padded to 65 bytes.
  const std::vector<std::uint8_t> name{0xC4, 0xE5, 0xF0, 0xE6, 0xE0, 0xF2, 0xE5, 0xEB, 0xFC};
  first.push_back(static_cast<std::uint8_t>(name.size()));
  first.insert(first.end(), name.begin(), name.end());
  first.resize(24 + 65, 0);
  for (const std::int32_t v : {700, 29, 6}) Le32(first, v);
  first.push_back(0);
  EXPECT_EQ(std::vector<std::uint8_t>(ms.begin() + 1, ms.begin() + 103), first);

  std::vector<std::uint8_t> second;
  for (const std::int32_t v : {2, 1, 78, -1, -1, -1}) Le32(second, v);
  second.resize(24 + 65, 0);
  for (const std::int32_t v : {800, 10, 99}) Le32(second, v);
  second.push_back(0);
  EXPECT_EQ(std::vector<std::uint8_t>(ms.begin() + 103, ms.end()), second);
}

TEST_F(Ranges, ADevice700ListsTheNumberAndZoneSpanOfItsCards) {
  custs.numAndZoneById = {{501, {12, 3}}, {502, {12, 1}}, {503, {12, 7}}, {504, {13, 9}}};
  kcusts.store(&custs);
  AddAll({Node(50).Sub(700), Node(51).Par(50).Type(162).Cust(501), Node(52).Par(50).Type(162).Cust(502),
          Node(53).Par(50).Type(162).Cust(503), Node(54).Par(50).Type(162), Node(55).Par(50).Type(162).Cust(504)});
  Tabc list{99};
  std::int32_t mode = 0;
  EXPECT_TRUE(cache->Ranges_GetDependentRangeList(50, list, mode));
  EXPECT_EQ(list, (Tabc{12, 1, 12, 7}));
  EXPECT_EQ(mode, 1);
}

TEST_F(Ranges, AControllerListsItsRangeWithSubRangesAlsoFromAbove) {
  AddAll({Node(70).Type(164), Node(60).Par(70).Sub(356), Node(61).Par(60).Type(162), Node(62).Par(70).Type(188)});
  ASSERT_TRUE(cache->Ranges_AddRange(7, 60, 0, 60, 100, 10, 1, "Р7"));
  ASSERT_TRUE(cache->Ranges_AddRange(8, 61, 7, 60, 105, 2, 1, "Р8"));
  ASSERT_TRUE(cache->Ranges_AddRange(9, 62, 0, 62, 300, 2, 1, "Р9"));
  for (const std::int32_t dev : {60, 70}) {
    Tabc list;
    std::int32_t mode = 5;
    EXPECT_TRUE(cache->Ranges_GetDependentRangeList(dev, list, mode)) << dev;
    EXPECT_EQ(list, (Tabc{7, 8})) << dev;
    EXPECT_EQ(mode, 0);
  }
  Tabc list;
  std::int32_t mode = 0;
  EXPECT_FALSE(cache->Ranges_GetDependentRangeList(62, list, mode));
  EXPECT_FALSE(cache->Ranges_GetDependentRangeList(404, list, mode));
}

TEST_F(Ranges, ACyclicBranchEndsTheDependentWalk) {
  AddAll({Node(80).Par(81).Type(164), Node(81).Par(80).Type(164), Node(82).Par(81).Sub(356)});
  ASSERT_TRUE(cache->Ranges_AddRange(1, 82, 0, 82, 100, 10, 1, "Р"));
  Tabc list;
  std::int32_t mode = 0;
  EXPECT_TRUE(cache->Ranges_GetDependentRangeList(80, list, mode));
  EXPECT_EQ(list, Tabc{1});
}

TEST_F(Ranges, AConnectionServerListsTheRangesOfItsPortDevicesOnce) {
  custs.numAndZoneById = {{501, {105, 0}}, {502, {106, 0}}, {503, {400, 0}}};
  kcusts.store(&custs);
  AddAll({Node(30).Type(156).Sub(34), Node(31).Par(30).Type(156).Sub(35), Node(32).Par(30).Type(156).Sub(36),
          Node(40).Cust(501), Node(41).Cust(502), Node(42).Cust(503)});
  TLinksTableRec link{};
  link.CATEGORY = 9;
  link.type_ = 1;
  struct TPort {
    std::int32_t Id, Dev, Port;
  } const ports[] = {{1, 40, 31}, {2, 41, 32}, {3, 42, 32}};
  for (const TPort& p : ports) {
    link.id = p.Id;
    link.objId = p.Dev;
    link.parID = p.Port;
    ASSERT_TRUE(cache->Links_AddLinkInfo(link, "t", "test"));
  }
  ASSERT_TRUE(cache->Ranges_AddRange(7, 60, 0, 60, 100, 10, 1, "Р7"));
  ASSERT_TRUE(cache->Ranges_AddRange(8, 61, 7, 60, 105, 2, 1, "Р8"));
  ASSERT_TRUE(cache->Ranges_AddRange(9, 62, 0, 62, 400, 1, 1, "Р9"));
  Tabc list;
  std::int32_t mode = 0;
  EXPECT_TRUE(cache->Ranges_GetDependentRangeList(30, list, mode));
  EXPECT_EQ(list, (Tabc{7, 8, 9}));
}

}  // namespace
}  // namespace qardoa::krn
