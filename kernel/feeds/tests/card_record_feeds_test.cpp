#include "kernel/feeds/card_record_feeds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/feeds/tests/feeds_fixture.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/customer_records.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<TCustRecord> Cards(const std::string& Bytes) {
  std::vector<TCustRecord> cards(Bytes.size() / sizeof(TCustRecord));
  if (!cards.empty()) std::memcpy(static_cast<void*>(cards.data()), Bytes.data(), cards.size() * sizeof cards[0]);
  return cards;
}

class CardFeeds : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    dm = Module("cardthr");
  }
  void TearDown() override {
    dm.reset();
    DoneKrnCustsCache();
    FeedsTest::TearDown();
  }

  void DbCard(std::int32_t Id, std::int32_t Always, std::int32_t Flag, const std::string& Password = "pw",
              bool WithExt = true) {
    ExecSql("insert into ANOTHERCUST (ID_CUST, RANGEID, CUSTNUM, ZONENUM, CUSTNAME, CUSTCLASSID, CUSTSTATUS, "
            "CUSTSTATUSEX, CUSTSTATUSUPDATEDT, CUSTINDIVIDUALPASSWORD, OBJECTCATEGORYID, DELTATIME, "
            "CUSTALWAYSGUARDED, FLAGCUST, SCHEME_ID) values (" +
            std::to_string(Id) + ", 3, " + std::to_string(1000 + Id) + ", 2, 'Склад " + std::to_string(Id) +
            "', 5, 6, 7, '2025-12-10 10:00:00', '" + Password + "', 8, 9, " + std::to_string(Always) + ", " +
            std::to_string(Flag) + ", 4)");
    if (WithExt)
      ExecSql("insert into ANOTHERCUST_EXT (ID_CUST, RADIUSGZ, SUPPORT, ID_ELTECHNICK, REACTIONS, LATITUDE, "
              "LONGITUDE) values (" + std::to_string(Id) + ", 150, 21, 22, 23, 55751244, 37618423)");
  }

  std::unique_ptr<TDM_44> dm;
};

TEST_F(CardFeeds, TheFullReadFillsEveryFieldOfTheForm) {
  DbCard(1, 0x1000, 0);
  DbCard(2, 0, 0, "pw", false);
  std::string mem = "head";
  ASSERT_TRUE(xSendAllAnotherCust(*dm, 5, &mem, true));
  EXPECT_THAT(fSender.Take(), IsEmpty());
  ASSERT_EQ(mem.size(), 4u + 2 * 386u);
  const std::vector<TCustRecord> cards = Cards(mem.substr(4));
  const TCustRecord& c = cards[0];
  EXPECT_EQ(+c.ID_CUST, 1);
  EXPECT_EQ(+c.custNum, 1001);
  EXPECT_EQ(+c.CUSTZONENUM, 2);
  EXPECT_EQ(+c.custClassId, 5);
  EXPECT_EQ(+c.custStatus, 6);
  EXPECT_EQ(+c.custStatusEx, 7);
  EXPECT_EQ(c.fcustName.Get(), "Склад 1");
  EXPECT_EQ(+c.ObjCategoryId, 8);
  EXPECT_EQ(+c.CUSTDELTA, 9);
  EXPECT_DOUBLE_EQ(+c.LatLon.Lat, 55.751244);
  EXPECT_DOUBLE_EQ(+c.LatLon.Lon, 37.618423);
  EXPECT_EQ(+c.IdRange, 3);
  EXPECT_EQ(+c.radiusArriveGZ, 150);
  EXPECT_EQ(+c.ID_SUPPORTFIRM, 21);
  EXPECT_EQ(+c.ID_TECHNIK, 22);
  EXPECT_EQ(+c.ID_REACTION, 23);
  EXPECT_EQ(c.fcustInfo.Get(), "pw");
  EXPECT_EQ(+c.ID_SCHEME, 4);
  // No extension row: no place, radius, firm, technician or reaction.
  const TCustRecord& bare = cards[1];
  EXPECT_EQ(+bare.LatLon.Lat, 0.0);
  EXPECT_EQ(+bare.LatLon.Lon, 0.0);
  EXPECT_EQ(+bare.radiusArriveGZ, 0);
  EXPECT_EQ(+bare.ID_SUPPORTFIRM, 0);
  EXPECT_EQ(+bare.ID_TECHNIK, 0);
  EXPECT_EQ(+bare.ID_REACTION, 0);
}

TEST_F(CardFeeds, TheMaskFollowsTheAlwaysGuardedWordAndTheFlagBit) {
  struct TCase {
    std::int32_t Always, Flag, Mask;
  };
  const TCase cases[] = {{0x1000, 0, 0x1000}, {0x1000, 1, 0x5000}, {0, 1, 0x4000}, {0x2000, 0, 0}};
  std::int32_t id = 1;
  for (const TCase& c : cases) DbCard(id++, c.Always, c.Flag);
  std::string mem;
  ASSERT_TRUE(xSendAllAnotherCust(*dm, 5, &mem, true));
  const std::vector<TCustRecord> cards = Cards(mem);
  ASSERT_EQ(cards.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(+cards[i].MaskCust, cases[i].Mask) << i;
}

TEST_F(CardFeeds, ManyCardsCrossTheBlocksAsConsecutiveRecords) {
  ExecSql("execute block as declare i integer = 1; begin while (i <= 400) do begin "
          "insert into ANOTHERCUST (ID_CUST, CUSTNUM, CUSTNAME) values (:i, :i + 5000, 'c'); i = i + 1; end end");
  std::string mem = "x";
  ASSERT_TRUE(xSendAllAnotherCust(*dm, 5, &mem, true));
  EXPECT_EQ(mem.size(), 1u + 400u * 386u);
  EXPECT_THAT(fSender.Take(), IsEmpty());
  ASSERT_TRUE(xSendAllAnotherCust(*dm, 5, nullptr, false));
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Code, crrGetAllAnotherCusts);
  EXPECT_EQ(pushed[0].EndXML, "<CUSTSEND/>");
  EXPECT_EQ(pushed[0].Link, 5u);
  const std::vector<TCustRecord> cards = Cards(pushed[0].Bytes);
  ASSERT_EQ(cards.size(), 400u);
  for (std::int32_t i = 0; i < 400; ++i) ASSERT_EQ(+cards[static_cast<std::size_t>(i)].custNum, 5001 + i) << i;
}

TEST_F(CardFeeds, NoCardsSendNothing) {
  ASSERT_TRUE(xSendAllAnotherCust(*dm, 5, nullptr, false));
  EXPECT_THAT(fSender.Take(), IsEmpty());
}

TEST_F(CardFeeds, TheInfoTextKeepsAHundredCharacters) {
  TCustFormSource source;
  source.Info = std::string(120, 'p');
  EXPECT_EQ(MakeCustRecord(source).fcustInfo.Get(), std::string(100, 'p'));
  source.Info.clear();
  for (int i = 0; i < 120; ++i) source.Info += "ж";
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "ж";
  EXPECT_EQ(MakeCustRecord(source).fcustInfo.Get(), expected);
}

TKrnCustRec CachedCard(std::int32_t Id) {
  TKrnCustRec card{};
  card.ID_CUST = Id;
  card.CustNum = 1000 + Id;
  card.CustZoneNum = 2;
  card.CustClassId = 5;
  card.CustStatus = 6;
  card.CustStatusEx = 7;
  card.SetCustName("Склад " + std::to_string(Id));
  card.SetCustIndividualPassword("pw");
  card.ObjectCategoryId = 8;
  card.DeltaTime = 9;
  card.RangeId = 3;
  card.IdScheme = 4;
  card.CustAlwaysGuarded = 0x1000;
  card.FlagCust = 1;
  card.CustTechnicId = 22;
  card.AnotherCust_Ext.SupportFirm = 21;
  card.AnotherCust_Ext.ID_REACTION = 23;
  card.AnotherCust_Ext.radiusArriveGZ = 150;
  card.AnotherCust_Ext.latitude = 55751244;
  card.AnotherCust_Ext.longitude = 37618423;
  return card;
}

TEST_F(CardFeeds, OneChangedCardReachesTheOperatorProgramsInOrder) {
  InitKrnCustsCache(64);
  ASSERT_NE(kcusts.load(), nullptr);
  ASSERT_TRUE(kcusts.load()->AddCust(CachedCard(1), "test"));
  ASSERT_TRUE(xSendAnotherCustById(*dm, 1, true));
  const std::vector<TPushed> sent = fSender.Take();
  std::vector<std::int32_t> codes;
  for (const TPushed& p : sent) {
    codes.push_back(p.AcCode);
    EXPECT_EQ(p.Code, crrGetAllAnotherCusts);
    EXPECT_EQ(p.EndXML, "<CUSTSEND/>");
    EXPECT_EQ(p.Bytes.size(), 386u);
  }
  EXPECT_THAT(codes, ElementsAre(4, 24, 25, 29, 30, 12));
  const TCustRecord cached = Cards(sent[0].Bytes).at(0);
  EXPECT_EQ(+cached.MaskCust, 0x5000);
  EXPECT_DOUBLE_EQ(+cached.LatLon.Lat, 55.751244);

  // The database read builds the same form, without zone number, range and plan.
  DbCard(1, 0x1000, 1);
  ASSERT_TRUE(xSendAnotherCustById(*dm, 1, false));
  const std::vector<TPushed> fromDb = fSender.Take();
  ASSERT_EQ(fromDb.size(), 6u);
  TCustRecord expected = cached;
  expected.CUSTZONENUM = 0;
  expected.IdRange = 0;
  expected.ID_SCHEME = 0;
  expected.CUSTSTATUSUPDATEDT = Cards(fromDb[0].Bytes).at(0).CUSTSTATUSUPDATEDT;
  EXPECT_EQ(fromDb[0].Bytes, std::string(reinterpret_cast<const char*>(&expected), sizeof expected));

  // A card the cache does not hold: an empty stream.
  ASSERT_TRUE(xSendAnotherCustById(*dm, 99, true));
  for (const TPushed& p : fSender.Take()) EXPECT_TRUE(p.Bytes.empty());
}

TEST_F(CardFeeds, TheCacheCopyKeepsTheStoredCoordinates) {
  InitKrnCustsCache(64);
  ASSERT_TRUE(kcusts.load()->AddCust(CachedCard(1), "test"));
  ASSERT_TRUE(kcusts.load()->AddCust(CachedCard(2), "test"));
  std::string mem;
  ASSERT_TRUE(xSendAllAnotherCust2(*dm, 5, &mem, false));
  const std::vector<TCustRecord> cards = Cards(mem);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(+cards[1].ID_CUST, 2);
  EXPECT_EQ(+cards[1].LatLon.Lat, 55751244.0);
  EXPECT_FALSE(xSendAllAnotherCust2(*dm, 5, nullptr, false));
}

}  // namespace
}  // namespace qardoa::krn::testing
