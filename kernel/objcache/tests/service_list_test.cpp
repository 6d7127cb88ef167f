#include <gtest/gtest.h>

#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {
namespace {

using Services = CacheTest;

TKrnServiceInfoRec Service(std::int32_t Server, std::int32_t Id, std::int32_t Type, std::int32_t Device = 0) {
  return TKrnServiceInfoRec{Server, 0, Id, static_cast<std::uint32_t>(Id * 10), Type, 0, Device};
}

TEST_F(Services, AnEmptyListAnswersNothing) {
  EXPECT_FALSE(cache->Get_SeviceByServiceId(1).has_value());
  EXPECT_FALSE(cache->Get_SeviceByDevId(1).has_value());
  EXPECT_TRUE(cache->Get_ListSeviceId().empty());
  EXPECT_TRUE(cache->Get_ListSeviceIdByBSSId(1).empty());
  EXPECT_TRUE(cache->Get_ListSeviceIdByTypeAndBSSId(1, 13).empty());
  EXPECT_EQ(cache->DelServiceFromList(1, 1), 0);
}

TEST_F(Services, TheListHoldsAtMost256) {
  for (std::int32_t i = 1; i <= 256; ++i) ASSERT_EQ(cache->AddServiceIntoList(Service(1, i, 13)), i);
  EXPECT_EQ(cache->AddServiceIntoList(Service(1, 999, 13)), -1);
  EXPECT_EQ(cache->Get_ListSeviceId().size(), 256u);
  EXPECT_FALSE(cache->Get_SeviceByServiceId(999).has_value());
  EXPECT_EQ(cache->DelServiceFromList(1, 256), 1);
  EXPECT_EQ(cache->AddServiceIntoList(Service(1, 999, 13)), 256);
}

TEST_F(Services, LookupsOrdersAndRemoval) {
  ASSERT_EQ(cache->AddServiceIntoList(Service(1, 10, 13, 100)), 1);
  ASSERT_EQ(cache->AddServiceIntoList(Service(2, 20, 13, 200)), 2);
  ASSERT_EQ(cache->AddServiceIntoList(Service(1, 30, 9, 300)), 3);
  ASSERT_EQ(cache->AddServiceIntoList(Service(1, 10, 13, 400)), 4);
  ASSERT_EQ(cache->AddServiceIntoList(Service(1, 40, 13, 500)), 5);
  EXPECT_EQ(cache->Get_ListSeviceId(), (Tabc{10, 20, 30, 10, 40}));
  EXPECT_EQ(cache->Get_ListSeviceIdByBSSId(1), (Tabc{40, 10, 30, 10}));
  EXPECT_EQ(cache->Get_ListSeviceIdByTypeAndBSSId(1, 13), (Tabc{40, 10, 10}));
  const auto byId = cache->Get_SeviceByServiceId(10);
  ASSERT_TRUE(byId.has_value());
  EXPECT_EQ(byId->RefDevice, 100) << "the first entry with the id";
  ASSERT_TRUE(cache->Get_SeviceByDevId(300).has_value());
  EXPECT_EQ(cache->Get_SeviceByDevId(300)->KvPort, 300u);

  EXPECT_EQ(cache->DelServiceFromList(1, 10), 2);
  EXPECT_EQ(cache->Get_ListSeviceId(), (Tabc{20, 30, 40}));
  EXPECT_EQ(byId->KvServiceId, 10) << "a copy outlives its entry";
  EXPECT_EQ(cache->DelServiceFromList(2, 30), 0) << "the pair, not the id alone";
}

}  // namespace
}  // namespace qardoa::krn::testing
