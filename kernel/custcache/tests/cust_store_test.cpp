#include "kernel/custcache/cust_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/tests/cust_fixture.h"

namespace qardoa::krn {
namespace {

using testing::Card;
using testing::CustCacheTest;

class CustStore : public CustCacheTest {
 protected:
  // Both indices sorted and holding each cached card once.
  void ExpectIndicesSorted() {
    TCustStore& store = custs->Store();
    const TCustReadGuard guard(store);
    std::vector<PKrnCustRec> byId, byNum;
    for (std::int32_t i = 0; i < store.Count(); ++i) {
      byId.push_back(store.ById(i));
      byNum.push_back(store.ByNum(i));
      const TKrnCustNumIdxRec& entry = store.NumEntry(i);
      ASSERT_EQ(std::tuple(entry.CustNum, entry.CustZoneNum, entry.ID_CUST),
                std::tuple(entry.CustInfo->CustNum, entry.CustInfo->CustZoneNum, entry.CustInfo->ID_CUST));
      if (i == 0) continue;
      ASSERT_LT(store.ById(i - 1)->ID_CUST, store.ById(i)->ID_CUST);
      const auto key = [](PKrnCustRec C) { return std::tuple(C->CustNum, C->CustZoneNum, C->ID_CUST); };
      ASSERT_LT(key(store.ByNum(i - 1)), key(store.ByNum(i)));
    }
    std::sort(byId.begin(), byId.end());
    std::sort(byNum.begin(), byNum.end());
    EXPECT_EQ(byId, byNum);
  }
};

TEST_F(CustStore, EmptyCacheFindsNothing) {
  std::int32_t zone = 77;
  Tabc ids{5};
  EXPECT_EQ(custs->Get_CustById(1), nullptr);
  EXPECT_EQ(custs->Get_CustByNum(100, -1), nullptr);
  EXPECT_EQ(custs->Get_CustIdByNum(100, -1), -1);
  EXPECT_EQ(custs->Get_CustNumById(1, zone), -1);
  EXPECT_EQ(zone, 77);
  EXPECT_EQ(custs->Get_CustNumStrById(1), "");
  EXPECT_EQ(custs->Get_CustIdsByNum(100, ids, false, false, nullptr), -1);
  EXPECT_EQ(ids, Tabc{5});
  EXPECT_EQ(custs->Get_CustMaxId(), -1);
  EXPECT_EQ(custs->Get_CustsCount(), 0);
  EXPECT_EQ(custs->Get_CustsDataSize(), 0);
}

TEST_F(CustStore, IdsBelowOneAreNotSearched) {
  Add(Card(0, 5));
  EXPECT_EQ(custs->Get_CustById(0), nullptr);
  EXPECT_EQ(custs->Get_CustById(-3), nullptr);
  EXPECT_EQ(custs->Get_CustNumStrById(0), "");
  // The card itself is stored; its number still finds it.
  EXPECT_EQ(custs->Get_CustIdByNum(5, -1), 0);
}

TEST_F(CustStore, RandomOrderKeepsBothIndicesSorted) {
  std::vector<std::int32_t> ids(3000);
  std::iota(ids.begin(), ids.end(), 1);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  for (const std::int32_t id : ids) Add(Card(id, id % 37, id % 5 - 1));
  ExpectIndicesSorted();
  EXPECT_EQ(custs->Get_CustsCount(), 3000);
  EXPECT_EQ(custs->Get_CustMaxId(), 3000);
  EXPECT_EQ(custs->Get_CustsDataSize(), 3000 * 1242);
  EXPECT_EQ(custs->Get_CustRecSize(), 1242);
  for (const std::int32_t id : {1, 1500, 3000}) EXPECT_EQ(custs->Get_CustById(id)->ID_CUST, id);
}

TEST_F(CustStore, PointerStaysOnItsCardWhilePagesAreAdded) {
  const PKrnCustRec first = Add(Card(50000, 1));
  for (std::int32_t id = 1; id <= 20000; ++id) custs->AddCust(Card(id, 2 + id), "test");
  EXPECT_EQ(custs->Store().PageNo(), 1);
  EXPECT_EQ(custs->Get_CustById(50000), first);
  EXPECT_EQ(first->ID_CUST, 50000);
  EXPECT_EQ(first->GetCustName(), "Карточка 50000");
  ExpectIndicesSorted();
}

TEST(CustStoreLimit, FullStoreRefusesEveryAddAndKeepsItsCards) {
  testing::TestLogFolder();
  TkrnCustsCh custs(16, 1);
  for (std::int32_t id = 1; id <= kCustPageSlots; ++id) ASSERT_TRUE(custs.AddCust(Card(id, id), "t"));
  const std::string message =
      "GetFreeCustRecPtr Внимание! Максимальное количество поддерживаемых карточек - 327680!!!";
  const std::size_t before = testing::Occurrences(testing::ErrorLog(), message);
  const std::uint32_t version = custs.FVersion;
  EXPECT_FALSE(custs.AddCust(Card(kCustPageSlots + 1), "t"));
  EXPECT_FALSE(custs.AddCust(Card(kCustPageSlots + 2), "t"));
  EXPECT_EQ(testing::Occurrences(testing::ErrorLog(), message), before + 2);
  EXPECT_EQ(custs.FVersion, version + 2);
  EXPECT_EQ(custs.Get_CustsCount(), kCustPageSlots);
  EXPECT_EQ(custs.Get_CustById(kCustPageSlots + 1), nullptr);
  EXPECT_EQ(custs.Get_CustById(1)->ID_CUST, 1);
  EXPECT_EQ(custs.Get_CustIdByNum(kCustPageSlots, -1), kCustPageSlots);
  // A card already cached is still overwritten in place.
  TKrnCustRec again = Card(9, 9);
  again.SetCustName("снова");
  EXPECT_TRUE(custs.AddCust(again, "t"));
  EXPECT_EQ(custs.Get_CustNameById(9), "снова");
}

TEST_F(CustStore, TwoZonesOfOneNumber) {
  Add(Card(20, 123, 2));
  Add(Card(10, 123, 1));
  Add(Card(30, 124, -1));
  EXPECT_EQ(custs->Get_CustIdByNum(123, 2), 20);
  EXPECT_EQ(custs->Get_CustIdByNum(123, 1), 10);
  EXPECT_EQ(custs->Get_CustIdByNum(123, 3), -1);
  EXPECT_EQ(custs->Get_CustByNum(124, -1)->ID_CUST, 30);
  Tabc ids{99};
  EXPECT_EQ(custs->Get_CustIdsByNum(123, ids, false, false, nullptr), 3);
  EXPECT_EQ(ids, (Tabc{99, 10, 20}));
  EXPECT_EQ(custs->Get_CustIdsByNum(123, ids, false, true, nullptr), 2);
  EXPECT_EQ(ids, (Tabc{10, 20}));
  const TFuncCheckIds onlyTwenty = [](std::int32_t First, std::int32_t Id) { return First == -1 && Id == 20; };
  EXPECT_EQ(custs->Get_CustIdsByNum(123, ids, false, true, onlyTwenty), 1);
  EXPECT_EQ(ids, Tabc{20});
}

TEST_F(CustStore, LinkedOnlyWalkStopsAtTheFirstCardWithoutRange) {
  const struct {
    std::int32_t Id, Zone, Range;
  } cards[] = {{1, 1, 4}, {2, 2, 0}, {3, 3, 4}, {4, 4, -1}};
  for (const auto& c : cards) {
    TKrnCustRec card = Card(c.Id, 500, c.Zone);
    card.RangeId = c.Range;
    Add(card);
  }
  Tabc ids;
  EXPECT_EQ(custs->Get_CustIdsByNum(500, ids, true, true, nullptr), 1);
  EXPECT_EQ(ids, Tabc{1});
  EXPECT_EQ(custs->Get_CustIdsByNum(500, ids, false, true, nullptr), 4);
}

TEST_F(CustStore, NumberTexts) {
  Add(Card(1, 123, 4));
  Add(Card(2, 123, -1));
  Add(Card(3, 7, 0));
  EXPECT_EQ(custs->Get_CustNumStrById(1), "123.4");
  EXPECT_EQ(custs->Get_CustNumStrById(2), "123");
  EXPECT_EQ(custs->Get_CustNumStrById(3), "7.0");
  std::int32_t zone = 0;
  EXPECT_EQ(custs->Get_CustNumById(1, zone), 123);
  EXPECT_EQ(zone, 4);
}

TEST_F(CustStore, ZoneChangedInPlaceIsSortedAgain) {
  for (std::int32_t id = 1; id <= 50; ++id) Add(Card(id, id % 4, id));
  const PKrnCustRec card = custs->Get_CustById(21);
  {
    const auto guard = custs->LockCard(card);
    card->CustZoneNum = 200;
  }
  custs->UpdateCustNumIdx(21, 1, 21, "test");
  EXPECT_EQ(custs->Get_CustIdByNum(1, 200), 21);
  EXPECT_EQ(custs->Get_CustIdByNum(1, 21), -1);
  ExpectIndicesSorted();
  // Nothing to do when the stored pair is the old one, or for an unknown card.
  custs->UpdateCustNumIdx(21, 1, 200, "test");
  UpdateCustNumIdx(999, 1, 1, "test");
  ExpectIndicesSorted();
}

TEST_F(CustStore, AddingACachedIdOverwritesAndSortsAgain) {
  for (std::int32_t id = 1; id <= 10; ++id) Add(Card(id, 10 * id));
  const PKrnCustRec before = custs->Get_CustById(4);
  TKrnCustRec moved = Card(4, 5, 3);
  moved.SetCustName("новое имя");
  EXPECT_TRUE(custs->AddCust(moved, "test"));
  EXPECT_EQ(custs->Get_CustById(4), before);
  EXPECT_EQ(custs->Get_CustsCount(), 10);
  EXPECT_EQ(custs->Get_CustIdByNum(5, 3), 4);
  EXPECT_EQ(custs->Get_CustIdByNum(40, -1), -1);
  EXPECT_EQ(custs->Get_CustNameById(4), "новое имя");
  ExpectIndicesSorted();
}

TEST(CustCacheInstance, InitAndDonePublishTheInstance) {
  EXPECT_EQ(kcusts.load(), nullptr);
  InitKrnCustsCache(100);
  ASSERT_NE(kcusts.load(), nullptr);
  EXPECT_TRUE(kcusts.load()->AddCust(Card(3, 1), "t"));
  DoneKrnCustsCache();
  EXPECT_EQ(kcusts.load(), nullptr);
  DoneKrnCustsCache();
}

}  // namespace
}  // namespace qardoa::krn
