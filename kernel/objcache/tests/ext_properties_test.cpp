#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/globals/tests/wait_until.h"
#include "kernel/objcache/ext_properties.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/objcache/vekra_sections.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

TEST(PropLinkChecksum, RotatesAndXorsTheUtf16Units) {
  struct TCase {
    std::string Text;
    std::uint32_t Sum;
  } const cases[] = {
      {"", 0u},
      {"A", 65u},
      {";;;;;False;False;", 3633636872u},
      {"7;;90;AABB;;True;False;", 2715245334u},
      {"12;Ж1;;;;True;True;", 1548064031u},
      {"5;;;;K;True;True;", 2787835807u},
      {"\U0001F600", 1825184u},
  };
  for (const TCase& c : cases) EXPECT_EQ(PropLinkChecksum(c.Text), c.Sum) << c.Text;
}

TEST(PropLinkChecksum, CheckTextTakesFiveTrimmedElementsAndTwoFlags) {
  struct TCase {
    std::string Props;
    std::string Text;
    std::string Masked;
  } const cases[] = {
      {"", ";;;;;False;False;", ";;;;;False;False;"},
      {"<TIMETOFAIL>90</TIMETOFAIL><ID> 7 </ID><MAC>AABB</MAC><ISACTIVE>1</ISACTIVE>", "7;;90;AABB;;True;False;",
       "7;;90;AABB;;True;False;"},
      {"<ID>12</ID><CARID>Ж1</CARID><ISACTIVE> 9 </ISACTIVE>", "12;Ж1;;;;True;True;", "12;Ж1;;;;True;True;"},
      {"<ID>5</ID><ENCODEKEY_RESERV>K</ENCODEKEY_RESERV><ISACTIVE>x</ISACTIVE>", "5;;;;K;False;False;",
       "5;;;;***;False;False;"},
      {"<ISACTIVE>8</ISACTIVE>", ";;;;;False;False;", ";;;;;False;False;"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PropLinkCheckText(c.Props, false), c.Text) << c.Props;
    EXPECT_EQ(PropLinkCheckText(c.Props, true), c.Masked) << c.Props;
  }
}

// A cache whose autoload task is enabled, keeps its items (a long latency) and logs.
class PropertyLinks : public CacheTest {
 protected:
  void SetUp() override {
    TObjCacheParts parts;
    parts.RavixAutoload.Args = std::vector<std::string>{"-ravixautoloadlog", "-ravixautoloadlatency:3600000"};
    parts.RavixAutoload.Log = [this](const std::string& Line) {
      const std::lock_guard lock(fLock);
      fLines.push_back(Line);
    };
    MakeCache(std::move(parts));
    cache->ravixautoload_Enable();
  }
  // The task logs into this fixture: it ends first.
  void TearDown() override { cache.reset(); }
  // The "put item" lines logged so far.
  std::vector<std::string> Puts() {
    const std::lock_guard lock(fLock);
    std::vector<std::string> puts;
    for (const std::string& line : fLines)
      if (line.find("| put item: ") != std::string::npos) puts.push_back(line.substr(line.find("| ") + 2));
    return puts;
  }

  std::mutex fLock;
  std::vector<std::string> fLines;
};

TEST_F(PropertyLinks, OnlyARealChangeQueuesTheObject) {
  const std::string props = "<ID>7</ID><MAC>AABB</MAC><ISACTIVE>1</ISACTIVE>";
  cache->proplink_Set(7, props, "Пульт", "objs", "S");
  ASSERT_EQ(Puts().size(), 1u);
  EXPECT_EQ(Puts()[0],
            "put item: device#7 \"Пульт\"; total:1 (objs:S> kc.proplink_Set(checksum:" +
                std::to_string(PropLinkChecksum("7;;;AABB;;True;False;")) + "<>0, checkstr:7;;;AABB;;True;False;))");
  cache->proplink_Set(7, props, "Пульт", "objs", "S");
  cache->proplink_Set(7, "<ISACTIVE>1</ISACTIVE><MAC>AABB</MAC><X>ignored</X><ID>7</ID>", "Пульт", "objs", "S");
  EXPECT_EQ(Puts().size(), 1u);
  cache->proplink_Set(7, "<ID>7</ID><MAC>AABB</MAC><ISACTIVE>9</ISACTIVE>", "Пульт", "objs", "S");
  ASSERT_EQ(Puts().size(), 2u);
  EXPECT_NE(Puts()[1].find("total:1 "), std::string::npos) << Puts()[1];
  EXPECT_NE(Puts()[1].find("checkstr:7;;;AABB;;True;True;"), std::string::npos);
}

TEST_F(PropertyLinks, TheKeyStaysOutOfTheLogButCountsAsAChange) {
  cache->proplink_Set(8, "<ID>8</ID><ENCODEKEY_RESERV>00112233</ENCODEKEY_RESERV>", "П", "t", "S");
  cache->proplink_Set(8, "<ID>8</ID><ENCODEKEY_RESERV>00112234</ENCODEKEY_RESERV>", "П", "t", "S");
  const auto puts = Puts();
  ASSERT_EQ(puts.size(), 2u);
  for (const std::string& put : puts) {
    EXPECT_EQ(put.find("0011223"), std::string::npos) << put;
    EXPECT_NE(put.find("checkstr:8;;;;***;False;False;"), std::string::npos) << put;
  }
}

TEST_F(PropertyLinks, DeleteQueuesOnlyAnObjectThatWasSet) {
  cache->proplink_Delete(9, "П", "t", "S");
  EXPECT_TRUE(Puts().empty());
  cache->proplink_Set(9, "<ID>9</ID>", "П", "t", "S");
  cache->proplink_Delete(9, "П", "t", "S");
  cache->proplink_Delete(9, "П", "t", "S");
  const auto puts = Puts();
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_NE(puts[1].find("(t:S> kc.proplink_Delete)"), std::string::npos) << puts[1];
}

TEST_F(PropertyLinks, TheDeleteWalkQueuesTheRemovedDevice) {
  AddAll({Node(20).Label("Пульт"), Node(21).Par(20).Type(162)});
  cache->proplink_Set(20, "<ID>20</ID>", "Пульт", "t", "S");
  ASSERT_TRUE(cache->DelObject(20, "objs", "Upd"));
  const auto puts = Puts();
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_NE(puts[1].find("device#20 \"Пульт\""), std::string::npos) << puts[1];
  EXPECT_NE(puts[1].find("(objs:Upd> kc.DelObject> kc.proplink_Delete)"), std::string::npos) << puts[1];
}

class ExtendedProperties : public CacheTest {};

TEST_F(ExtendedProperties, AddUpdatePartUpdateAndDelete) {
  EXPECT_TRUE(cache->propex_Add(5, "<MAC>1</MAC>"));
  EXPECT_FALSE(cache->propex_Add(5, "<MAC>2</MAC>"));
  EXPECT_EQ(cache->propex_Get(5), "<MAC>1</MAC>");
  EXPECT_NE(testing::ErrorLog().find("TkrnObjCh.propex_Add(DevId=5, PropEx=<MAC>2</MAC>)"), std::string::npos);

  EXPECT_TRUE(cache->propex_PartUpdate(5, "<MAC>3</MAC>"));
  EXPECT_EQ(cache->propex_Get(5), "<MAC>1</MAC>");
  EXPECT_FALSE(cache->propex_PartUpdate(6, ""));
  EXPECT_EQ(cache->propex_Get(6), "");
  EXPECT_TRUE(cache->propex_PartUpdate(6, "<MAC>4</MAC>"));
  EXPECT_EQ(cache->propex_Get(6), "<MAC>4</MAC>");

  EXPECT_TRUE(cache->propex_Update(5, "<X/>"));
  EXPECT_EQ(cache->propex_Get(5), "<X/>");
  EXPECT_EQ(cache->propex_GetCount(), 2);
  EXPECT_TRUE(cache->propex_Delete(5));
  EXPECT_TRUE(cache->propex_Delete(5));
  EXPECT_EQ(cache->propex_GetCount(), 1);
  EXPECT_EQ(cache->propex_Get(5), "");
}

TEST_F(ExtendedProperties, TheKeyIsMaskedInTheErrorLines) {
  ASSERT_TRUE(cache->propex_Add(15, "<A/>"));
  EXPECT_FALSE(cache->propex_Add(15, "<ENCODEKEY_RESERV>CAFE0042</ENCODEKEY_RESERV>"));
  const std::string log = testing::ErrorLog();
  EXPECT_NE(log.find("PropEx=<ENCODEKEY_RESERV>***</ENCODEKEY_RESERV>"), std::string::npos);
  EXPECT_EQ(log.find("CAFE0042"), std::string::npos);
}

TEST_F(ExtendedProperties, MacAddresses) {
  struct TCase {
    std::string Text;
    bool Revert;
    std::int64_t Mac;
  } const cases[] = {
      {"<MAC>0011223344AB</MAC>", false, 0x0011223344ABll},
      {"<MAC>0011223344AB</MAC>", true, 0xAB4433221100ll},
      {"<mac>a1b2</mac>", false, 0xA1B2},
      {"<MAC>A1B2</MAC>", true, 0xB2A100000000ll},
      {"<MAC>7766554433221100</MAC>", true, 0x001122334455ll},
      {"<MAC>00:11:22</MAC>", false, 0},
      {"<MAC>xyz</MAC>", true, 0},
      {"<MAC></MAC>", false, 0},
      {"<IMEI>1</IMEI>", false, 0},
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(cache->propex_Update(3, c.Text));
    EXPECT_EQ(cache->propex_GetMAC(3, c.Revert), c.Mac) << c.Text << " " << c.Revert;
  }
  EXPECT_EQ(cache->propex_GetMAC(4, false), 0);
}

TM7BA MaskOf(std::initializer_list<int> Bits) {
  TM7BA mask{};
  for (const int bit : Bits) mask[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
  return mask;
}

std::vector<std::int32_t> SectionNumbers(TkrnObjCh& Cache, std::int32_t Id) {
  TVekraSectionArr sections;
  Cache.section_Get(Id, sections);
  std::vector<std::int32_t> numbers;
  for (const TVekraSectionRec& s : sections) numbers.push_back(s.IdSection);
  return numbers;
}

class VekraSections : public CacheTest {};

TEST_F(VekraSections, AddKeepsOnePerPairInSectionOrder) {
  EXPECT_TRUE(cache->section_Add(5, 2, 7, MaskOf({0}), 45000.5));
  EXPECT_FALSE(cache->section_Add(5, 2, 8, MaskOf({1}), 45001.5));
  EXPECT_TRUE(cache->section_Add(5, 1, 3, MaskOf({}), 45002.5));
  EXPECT_TRUE(cache->section_Add(4, 9, 3, MaskOf({}), 45002.5));
  EXPECT_TRUE(cache->section_Add(6, 0, 3, MaskOf({}), 45002.5));
  EXPECT_EQ(SectionNumbers(*cache, 5), (std::vector<std::int32_t>{1, 2}));
  TVekraSectionRec first;
  ASSERT_TRUE(cache->section_GetFirst(5, first));
  EXPECT_EQ(first.IdSection, 1);
  TVekraSectionArr sections;
  ASSERT_EQ(cache->section_Get(5, sections), 2);
  EXPECT_EQ(sections[1].State, 7);
  EXPECT_EQ(sections[1].Mask, MaskOf({0}));
  EXPECT_EQ(sections[1].UpdateAt, 45000.5);
  EXPECT_TRUE(cache->section_Has(4));
  EXPECT_TRUE(cache->section_Has(6));
  EXPECT_FALSE(cache->section_Has(7));
  EXPECT_FALSE(cache->section_Has(0));
  EXPECT_FALSE(cache->section_GetFirst(7, first));
}

TEST_F(VekraSections, DeleteByMaskStopsAtTheFirstClearBit) {
  struct TCase {
    std::int32_t Mask;
    std::vector<std::int32_t> Left;
  } const cases[] = {
      {0b101, {2, 3}},
      {0, {}},
      {0b111, {}},
      {0b010, {1, 2, 3}},
      {static_cast<std::int32_t>(0x80000001u), {2, 3}},
  };
  for (const TCase& c : cases) {
    for (const std::int32_t section : {1, 2, 3}) cache->section_Add(5, section, 0, MaskOf({}), 0);
    cache->section_Add(4, 1, 0, MaskOf({}), 0);
    cache->section_Add(6, 1, 0, MaskOf({}), 0);
    cache->section_Delete(5, c.Mask);
    EXPECT_EQ(SectionNumbers(*cache, 5), c.Left) << c.Mask;
    EXPECT_EQ(SectionNumbers(*cache, 4), std::vector<std::int32_t>{1});
    EXPECT_EQ(SectionNumbers(*cache, 6), std::vector<std::int32_t>{1});
    cache->section_Delete(5, 0);
  }
  cache->section_Add(8, 0, 0, MaskOf({}), 0);
  cache->section_Add(8, 2, 0, MaskOf({}), 0);
  cache->section_Delete(8, 0b10);
  EXPECT_TRUE(SectionNumbers(*cache, 8).empty());
}

TEST_F(VekraSections, ZonesOfASectionFollowItsMaskBits) {
  AddAll({Node(1).Sub(606), Node(11).Par(1).Type(162).Sub(2).La(1), Node(19).Par(1).Type(162).Sub(2).La(9),
          Node(200).Par(1).Type(162).Sub(2).La(100)});
  TVekraSectionRec section;
  section.Id = 1;
  section.Mask = MaskOf({0, 2, 8, 99});
  EXPECT_EQ(cache->section_GetZoneIds(section), (Tabc{11, 19, 200}));
  section.Mask = MaskOf({});
  EXPECT_TRUE(cache->section_GetZoneIds(section).empty());
}

}  // namespace
}  // namespace qardoa::krn
