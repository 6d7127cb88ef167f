#include "kernel/objcache/trelx_channel_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/types/device_report_texts.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

constexpr std::int32_t kPanel = 100;
constexpr std::int32_t kA = 201;
constexpr std::int32_t kB = 202;
constexpr std::int32_t kC = 203;

class TrelxChannels : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    AddWith(Node(kPanel).Luid(7).Flags(1), [](TKrnConfigTreeNodeRec2& R) { R.ObjInfo.TrelxUse = true; });
    for (std::int32_t dev : {kA, kB, kC}) Add(Node(dev).Type(156).Sub(1).Flags(1));
    ASSERT_TRUE(cache->UpdateTrelxConTable(kPanel, 7, 60, "", -1, "test"));
  }

  // Lists the channels in order and gives each its state; Current becomes the current one.
  void Channels(const std::vector<std::pair<std::int32_t, std::int32_t>>& States, std::int32_t Current) {
    for (const auto& [dev, state] : States) ASSERT_TRUE(cache->AddComDevOntoList(kPanel, dev, "test", true));
    for (const auto& [dev, state] : States) {
      if (state != 0) cache->UpdateTrelxComDev(kPanel, dev, state, "test", 0x001, 0, -1);
    }
    if (Current > 0) cache->UpdateTrelxComDev(kPanel, Current, -1, "test", 0x002, 0, -1);
  }

  TTrelxConTableRec Row() {
    TTrelxConTableRec row{};
    EXPECT_TRUE(cache->GetRowFromTrelxConTable(kPanel, row, "test", false));
    return row;
  }

  std::int32_t StateOf(std::int32_t Dev) {
    const TTrelxConTableRec row = Row();
    for (const TReserveComDevInfo& slot : row.RCD) {
      if (slot.DevId == Dev) return slot.State;
    }
    return -1;
  }
};

TEST_F(TrelxChannels, RowWithLuidZeroIsRemovedAndAnswersFalse) {
  EXPECT_GE(cache->TrelxCon_FindById(kPanel), 0);
  EXPECT_FALSE(cache->UpdateTrelxConTable(kPanel, 0, 60, "", -1, "test"));
  EXPECT_EQ(cache->TrelxCon_FindById(kPanel), -1);
  // No row and LUID 0: nothing happens, no row is made.
  EXPECT_FALSE(cache->UpdateTrelxConTable(kPanel, 0, 60, "", -1, "test"));
  EXPECT_EQ(cache->TrelxConTable().Count(), 0);
}

TEST_F(TrelxChannels, RowsStaySortedAndTheTableGrowsNearItsEnd) {
  TTrelxConTable& table = cache->TrelxConTable();
  const std::int32_t capacity = table.Capacity();
  EXPECT_EQ(capacity, kTrelxConTableRows);
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    // Ascending ids, then one below them all, which moves every row once.
    for (std::int32_t id = 1000; id < 1000 + capacity; ++id) ASSERT_GE(table.iUpdTrelxConTable(id, 1, 0, "", 0), 0);
    ASSERT_EQ(table.iUpdTrelxConTable(50, 1, 0, "", 0), 0);
    ASSERT_TRUE(table.iDelFromTrelxConTable(1000, "test"));
  }
  EXPECT_EQ(table.Capacity(), capacity + kTrelxGrowRows);
  EXPECT_EQ(table.Count(), capacity + 1);
  EXPECT_EQ(table.TrelxCon_FindById(50), 0);
  EXPECT_EQ(table.TrelxCon_FindById(kPanel), 1);
  EXPECT_EQ(table.TrelxCon_FindById(1000), -1);
  EXPECT_EQ(table.TrelxCon_FindById(1001), 2);
  EXPECT_EQ(table.TrelxCon_FindById(999 + capacity), table.Count() - 1);
}

TEST(TrelxKey, OnlyThirtyTwoHexDigitsMakeAKey) {
  const std::array<std::uint8_t, 16> zero{};
  EXPECT_EQ(TrelxKeyFromText(std::string(31, 'a')), zero);
  EXPECT_EQ(TrelxKeyFromText(std::string(33, 'a')), zero);
  EXPECT_EQ(TrelxKeyFromText("0g" + std::string(30, '1')), zero);
  const auto key = TrelxKeyFromText("A1b2" + std::string(27, '0') + "F");
  EXPECT_EQ(key[0], 0xA1);
  EXPECT_EQ(key[1], 0xB2);
  EXPECT_EQ(key[15], 0x0F);
}

TEST_F(TrelxChannels, KeyIsStoredWithTheRow) {
  ASSERT_TRUE(cache->UpdateTrelxConTable(kPanel, 7, 60, "0102030405060708090a0b0c0d0e0f10", -1, "test"));
  EXPECT_EQ(Row().EncodeKey[0], 1);
  EXPECT_EQ(Row().EncodeKey[15], 0x10);
  ASSERT_TRUE(cache->UpdateTrelxConTable(kPanel, 7, 60, "0102", -1, "test"));
  EXPECT_EQ(Row().EncodeKey[0], 0);
}

TEST_F(TrelxChannels, RdlStateFollowsTheRoadOfTheReport) {
  struct Case {
    std::int32_t old, type, subtype, code, loop, expected;
  };
  const std::vector<Case> cases = {
      {20, 156, 34, 17, 0, 22},  // connection server, no loop: 18, the 4 kept
      {16, 156, 34, 5, 0, 19},
      {16, 156, 34, 42, 0, 18},
      {18, 157, 0, 17, 0, 22},   // another device: 20, the 2 kept
      {16, 157, 0, 41, 0, 16},
      {16, 0, 0, 17, 0, 16},
      {0x40 | 16, 156, 34, 17, 0, 0x40 | 18},
  };
  for (const Case& c : cases) {
    cache->TrelxConTable().UpdateRDLState(kPanel, c.old);
    TKrnMsgHandlerRec mhr;
    mhr.OP_id = kPanel;
    mhr.ComDevId = c.type > 0 ? kA : 0;
    mhr.ComDevType = c.type;
    mhr.ComDevSubtype = c.subtype;
    mhr.MsgCode = c.code;
    mhr.ShleifId = c.loop;
    EXPECT_EQ(cache->TrelxConTable().QueryRDLState(mhr, true), c.expected) << c.code << "/" << c.type;
    EXPECT_EQ(Row().RDL_State, c.expected);
  }
}

TEST_F(TrelxChannels, ReservedIdChangesNothing) {
  EXPECT_EQ(cache->UpdateTrelxComDev(kTrelxNoUpdateId, kA, 8, "test", 0x7FF, 0, 5), 0);
  EXPECT_EQ(cache->UpdateTrelxComDev(999, kA, 8, "test", 0x001, 0, 5), 0);
  EXPECT_EQ(cache->TrelxCon_FindById(999), -1);
}

TEST_F(TrelxChannels, GoodChannelAfterTheCurrentOneWins) {
  Channels({{kA, 8}, {kB, 0}, {kC, 8}}, kA);
  const std::int32_t result = cache->UpdateTrelxComDev(kPanel, kA, 1, "test", 0x005, 0, -1);
  EXPECT_EQ(Row().ComDevId, kC);
  EXPECT_NE(result & 0x01, 0);
}

TEST_F(TrelxChannels, NoUntestedChannelWithBit10) {
  Channels({{kA, 8}, {kB, 0}, {kC, 1}}, kA);
  const std::int32_t result = cache->UpdateTrelxComDev(kPanel, kA, 1, "test", 0x015, 0, -1);
  EXPECT_EQ(result & 0x01, 0);
  EXPECT_EQ(result & 0x40, 0);
  EXPECT_LE(Row().ComDevId, 0);
}

TEST_F(TrelxChannels, OnlyChannelFallsBackUnlessForbidden) {
  Channels({{kA, 8}}, kA);
  EXPECT_NE(cache->UpdateTrelxComDev(kPanel, kA, 1, "test", 0x005, 0, -1) & 0x40, 0);
  EXPECT_EQ(Row().ComDevId, kA);
  EXPECT_EQ(cache->UpdateTrelxComDev(kPanel, kA, 1, "test", 0x405, 0, -1) & 0x41, 0);
  EXPECT_LE(Row().ComDevId, 0);
}

TEST_F(TrelxChannels, CountOfGoodChannels) {
  Channels({{kA, 8}, {kB, 8}}, kA);
  EXPECT_EQ(cache->UpdateTrelxComDev(kPanel, kA, -1, "test", 0x020, 0, -1) & 0x18, 0);
  cache->UpdateTrelxComDev(kPanel, kA, 0, "test", 0x001, 0, -1);
  EXPECT_EQ(cache->UpdateTrelxComDev(kPanel, kA, -1, "test", 0x020, 0, -1) & 0x18, 0x10);
}

TEST_F(TrelxChannels, GoodReportWithOneOtherChannelLeft) {
  Channels({{kA, 8}, {kB, 0}, {kC, 1}}, kA);
  const std::int32_t result = cache->UpdateTrelxComDev(kPanel, kA, 8, "test", 0x001, 0, -1);
  EXPECT_EQ(result, 0x01 | 0x04);
  EXPECT_EQ(StateOf(kA), 8);
}

TEST_F(TrelxChannels, ChannelTestRotatesWithoutACurrentChannel) {
  Channels({{kA, 0}, {kB, 0}, {kC, 0}}, 0);
  std::vector<std::int32_t> answers;
  for (int i = 0; i < 4; ++i) answers.push_back(cache->GetNextTestChannel(kPanel, -1, -2));
  EXPECT_EQ(answers, (std::vector<std::int32_t>{kA, kB, kC, kA}));
  EXPECT_EQ(Row().TestThreshold, 4);
}

TEST_F(TrelxChannels, ChannelTestWithACurrentChannelResetsTheCounters) {
  Channels({{kA, 0}, {kB, 0}}, 0);
  cache->GetNextTestChannel(kPanel, -1, -2);
  cache->UpdateTrelxComDev(kPanel, kB, -1, "test", 0x002, 0, -1);
  EXPECT_EQ(cache->GetNextTestChannel(kPanel, -1, 5), kB);
  const TTrelxConTableRec row = Row();
  EXPECT_EQ(row.TestThreshold, 1);
  EXPECT_EQ(row.RCD[0].Mode, 0);
  EXPECT_EQ(row.RCD[1].Mode, 0);
  EXPECT_EQ(cache->GetNextTestChannel(999, -1, 5), -1);
}

TEST_F(TrelxChannels, ShownChannelIsSavedAndRestored) {
  EXPECT_TRUE(cache->UpdateTrelxComDevChn(kPanel, 3, "test"));
  EXPECT_EQ(Row().CurDevChn, 3);
  EXPECT_TRUE(cache->UpdateTrelxComDevChn(kPanel, 0x10000000, "test"));
  EXPECT_EQ(Row().CurDevChn_0, 3);
  EXPECT_EQ(Row().CurDevChn, 0);
  cache->UpdateTrelxComDevChn(kPanel, 0x20000000, "test");
  EXPECT_EQ(Row().CurDevChn, 3);
  EXPECT_EQ(cache->Get_ObjectById(kPanel, "test")->DevChnInfo, 3);
  EXPECT_FALSE(cache->UpdateTrelxComDevChn(999, 3, "test"));
}

TEST_F(TrelxChannels, FullListRefusesAndRemovalClosesTheGap) {
  for (std::int32_t dev = 300; dev < 308; ++dev) {
    Add(Node(dev).Type(156).Sub(1).Flags(1));
    ASSERT_TRUE(cache->AddComDevOntoList(kPanel, dev, "test", true));
  }
  Add(Node(308).Type(156).Sub(1).Flags(1));
  EXPECT_FALSE(cache->AddComDevOntoList(kPanel, 308, "test", true));
  EXPECT_TRUE(cache->AddComDevOntoList(kPanel, 303, "test", true));
  EXPECT_TRUE(cache->DeleteComDevFromList(kPanel, 301, "test"));
  const TTrelxConTableRec row = Row();
  EXPECT_EQ(row.RCD[1].DevId, 302);
  EXPECT_EQ(row.RCD[7].DevId, 0);
  EXPECT_FALSE(cache->DeleteComDevFromList(kPanel, 301, "test"));
}

TEST_F(TrelxChannels, CurrentChannelQueries) {
  Channels({{kA, 8}, {kB, 1}}, kA);
  bool traditional = false;
  EXPECT_TRUE(cache->TrelxConTable().IsCurComDevValid(kPanel, traditional, "test"));
  EXPECT_TRUE(traditional);
  EXPECT_TRUE(cache->TrelxConTable().IsCurComDevConnected(kPanel, kA));
  EXPECT_FALSE(cache->TrelxConTable().IsCurComDevConnected(kPanel, kB));
  EXPECT_EQ(cache->GetCurComDev(kPanel, "test"), kA);
  EXPECT_EQ(cache->GetCurComDev(999, "test"), -1);
  Tabc list;
  EXPECT_EQ(cache->TrelxConTable().GetConnectedDeviceList(kA, list), 1);
  EXPECT_EQ(list, Tabc{kPanel});
  EXPECT_EQ(cache->TrelxConTable().QueryTrelxComDev(kPanel, "test"), 0);
}


TEST_F(TrelxChannels, RowFromConfigurationXml) {
  ASSERT_TRUE(cache->TrelxConTable().UpdateTrelxConTableFromXML(
      kPanel, 7, "<TIMETOFAIL>90</TIMETOFAIL><ENCODEKEY_RESERV> ff000000000000000000000000000001\t</ENCODEKEY_RESERV>",
      "test"));
  const TTrelxConTableRec row = Row();
  EXPECT_EQ(row.TimeToFail, 90);
  EXPECT_EQ(row.EncodeKey[0], 0xFF);
  EXPECT_EQ(row.EncodeKey[15], 0x01);
  EXPECT_EQ(row.RDL_State, 16);  // a panel that uses its module
}

TEST_F(TrelxChannels, RebuildRestoresTheSavedChannelWord) {
  // Current layout (top byte 0x20 or more): channel number in bits 26..28, the rest is the
  // priority word.
  ASSERT_TRUE(cache->AddTempDevConInfo(
      TDevConInfoRec{kPanel, kA, static_cast<std::int32_t>((1u << 29) | (5u << 26) | 0x123), 0, 0}));
  EXPECT_EQ(cache->RefreshTrelx_Tables(kPanel), 1);
  EXPECT_EQ(Row().CurDevChn, 5);
  EXPECT_EQ(cache->Get_ObjectById(kPanel, "test")->DevChnPriority, static_cast<std::int32_t>((1u << 29) | 0x123));
  // Old layout: one nibble per priority, the channel in bits 0..3.
  ASSERT_TRUE(cache->AddTempDevConInfo(TDevConInfoRec{kPanel, kA, 0x00043212, 0, 0}));
  EXPECT_EQ(cache->RefreshTrelx_Tables(0), 1);
  EXPECT_EQ(Row().CurDevChn, 2);
  EXPECT_EQ(static_cast<std::uint32_t>(cache->Get_ObjectById(kPanel, "test")->DevChnPriority), 0x21F4F3F2u);  // the high nibble of byte 3 stays
  cache->ClearTempDevConInfoTab();
  EXPECT_EQ(cache->TrelxConTable().DevConInfo().Count(), 0);
}

TEST_F(TrelxChannels, ModuleStateReachesThePanelsBelowIt) {
  Add(Node(400).Type(159).Sub(7).Flags(1));
  Add(Node(401).Type(156).Sub(1).Par(400).Flags(1));
  AddWith(Node(101).Luid(8).Par(401).Flags(1), [](TKrnConfigTreeNodeRec2&) {});
  ASSERT_TRUE(cache->UpdateTrelxConTable(101, 8, 60, "", -1, "test"));
  ASSERT_TRUE(cache->AddComDevOntoList(101, 400, "test", false));
  EXPECT_EQ(cache->TrelxConTable().UpdateDescendantWithLUIDChnStates(400, 8, "test"), -1);
  TTrelxConTableRec row{};
  ASSERT_TRUE(cache->GetRowFromTrelxConTable(101, row, "test", false));
  EXPECT_EQ(row.RCD[0].DevId, 400);
  EXPECT_EQ(row.RCD[0].State, 8);
  EXPECT_NE(row.RCD[0].LastActivity, 0);
}

TEST_F(TrelxChannels, ChannelLogLine) {
  testing::RecordingCustomerCache custs;
  custs.numById[55] = "1234";
  kcusts.store(&custs);
  Add(Node(102).Cust(55).Luid(9).Label("Склад"));
  Add(Node(210).Type(156).Sub(1).Label("Приёмник"));
  EXPECT_EQ(ComDevEventsLine(*cache, 102, 210, 8, "Смена канала", 3),
            "{№1234}\"Склад\"К.У.:\"Приёмник\"Состояние:\"" + KrnChannelStateToStr(8) +
                "\" - \"Смена канала\"{3}");
  EXPECT_EQ(ComDevEventsLine(*cache, 999, 0, 0, "", 0), "");
  kcusts.store(nullptr);
}

}  // namespace
}  // namespace qardoa::krn
