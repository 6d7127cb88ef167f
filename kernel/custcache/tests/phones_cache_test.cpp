#include "kernel/custcache/phones_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

TKrnPhoneRec PhoneOf(std::int32_t Id, std::int32_t Owner, std::int16_t OwnerType, std::int16_t Type) {
  TKrnPhoneRec phone;
  phone.ID_PHONE = Id;
  phone.ID_OWNER = Owner;
  phone.OWNER_TYPE = OwnerType;
  phone.PHONE_TYPE = Type;
  phone.SetPhone("+7" + std::to_string(Id));
  phone.STATUS_NOTIFY = 1;
  return phone;
}

std::vector<std::int32_t> IdsOf(const TPhns& Phones) {
  std::vector<std::int32_t> ids;
  for (const TKrnPhoneRec& p : Phones) ids.push_back(std::int32_t{p.ID_PHONE});
  return ids;
}

class PhonesCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::TestLogFolder(); }
  void SetUp() override {
    cache = std::make_unique<TkrnPhonesCache>(8);
    for (const TKrnPhoneRec& p : {PhoneOf(20, 5, 1, 10), PhoneOf(12, 5, 1, 10), PhoneOf(15, 5, 1, 3),
                                  PhoneOf(13, 5, 2, 3), PhoneOf(11, 4, 1, 3)}) {
      ASSERT_TRUE(cache->AddPhone(p));
    }
  }
  std::unique_ptr<TkrnPhonesCache> cache;
};

TEST_F(PhonesCacheTest, OwnerLookupsFollowPhoneIdOrder) {
  EXPECT_EQ(IdsOf(cache->Get_Phones(5, 1)), (std::vector<std::int32_t>{12, 15, 20}));
  EXPECT_EQ(IdsOf(cache->Get_PhonesByType(5, 1, 10)), (std::vector<std::int32_t>{12, 20}));
  ASSERT_NE(cache->Get_PhoneRec(5, 1, 10), nullptr);
  EXPECT_EQ(std::int32_t{cache->Get_PhoneRec(5, 1, 10)->ID_PHONE}, 12);
  std::int16_t type = -1;
  EXPECT_EQ(cache->Get_FirstPhoneNumberObject(5, 1, type), "+715");
  EXPECT_EQ(type, 3);
  EXPECT_EQ(cache->Get_FirstPhoneNumber(5, 1, type), "+712");
  EXPECT_EQ(type, 10);
  EXPECT_EQ(cache->Get_PhoneNumber(5, 1, 3, type), "+715");
  EXPECT_EQ(type, 3);
}

TEST_F(PhonesCacheTest, OwnerTypesStayApart) {
  EXPECT_EQ(IdsOf(cache->Get_Phones(5, 2)), (std::vector<std::int32_t>{13}));
  std::int16_t type = -7;
  // The owner's first entry is of owner type 1.
  EXPECT_EQ(cache->Get_FirstPhoneNumber(5, 2, type), "");
  EXPECT_EQ(type, -7);
  EXPECT_EQ(cache->Get_PhoneRec(5, 2, 10), nullptr);
}

TEST_F(PhonesCacheTest, OnlyNotificationPhonesGiveNoObjectNumber) {
  ASSERT_EQ(cache->DelPhone(15), 5);
  std::int16_t type = -7;
  EXPECT_EQ(cache->Get_FirstPhoneNumberObject(5, 1, type), "");
  EXPECT_EQ(type, -7);
  EXPECT_EQ(IdsOf(cache->Get_Phones(5, 1)), (std::vector<std::int32_t>{12, 20}));
  EXPECT_EQ(cache->Get_PhoneByID(15), nullptr);
}

TEST_F(PhonesCacheTest, DeletingAnAbsentIdChangesNothing) {
  EXPECT_EQ(cache->DelPhone(99), -1);
  EXPECT_EQ(cache->Count(), 5);
  EXPECT_EQ(TkrnPhonesCache::IndexCount(), 5);
}

TEST_F(PhonesCacheTest, UpdateCutsTheNumberAndKeepsTheOwner) {
  const std::string longNumber(60, '7');
  ASSERT_TRUE(cache->UpdPhone(15, 4, longNumber, "коммент"));
  const PKrnPhoneRec rec = cache->Get_PhoneByID(15);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->GetPhone(), std::string(50, '7'));
  EXPECT_EQ(rec->GetCOMMENT(), "коммент");
  EXPECT_EQ(std::int32_t{rec->PHONE_TYPE}, 4);
  EXPECT_EQ(std::int32_t{rec->ID_OWNER}, 5);
  EXPECT_FALSE(cache->UpdPhone(99, 4, "1", ""));
}

// A phone replaced under another owner leaves no entry under the old one.
TEST_F(PhonesCacheTest, AReplacedPhoneMovesItsIndexEntry) {
  ASSERT_TRUE(cache->AddPhone(PhoneOf(15, 8, 2, 3)));
  EXPECT_EQ(cache->Count(), 5);
  EXPECT_EQ(TkrnPhonesCache::IndexCount(), 5);
  EXPECT_EQ(IdsOf(cache->Get_Phones(5, 1)), (std::vector<std::int32_t>{12, 20}));
  EXPECT_EQ(IdsOf(cache->Get_Phones(8, 2)), (std::vector<std::int32_t>{15}));
  EXPECT_EQ(cache->DelPhone(15), 8);
  EXPECT_TRUE(cache->Get_Phones(8, 2).empty());
}

TEST(PhonesCacheGrowth, IndexAndTableGrowByTheirSteps) {
  TkrnPhonesCache cache(120000);
  for (std::int32_t i = 1; i < 120000; ++i) ASSERT_TRUE(cache.AddPhone(PhoneOf(i, i / 3, 1, 3)));
  EXPECT_EQ(TkrnPhonesCache::IndexCapacity(), 120000);
  ASSERT_TRUE(cache.AddPhone(PhoneOf(120000, 1, 1, 3)));
  EXPECT_EQ(TkrnPhonesCache::IndexCapacity(), 124096);
  EXPECT_EQ(cache.TableCapacity(), 120000);
  ASSERT_TRUE(cache.AddPhone(PhoneOf(120001, 1, 1, 3)));
  EXPECT_EQ(cache.TableCapacity(), 252768);
  std::int64_t total = 0;
  EXPECT_EQ(cache.GetMemInfo(total), "Телефонов: 120001 из 132768, всего памяти 82655136");
}

}  // namespace
}  // namespace qardoa::krn
