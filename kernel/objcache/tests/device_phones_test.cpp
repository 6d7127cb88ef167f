#include <gtest/gtest.h>

#include <string>

#include "kernel/objcache/device_phones.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {
namespace {

class DevicePhones : public CacheTest {
 protected:
  TDevPhoneIndex& Phones() { return cache->DevPhones(); }
};

TEST_F(DevicePhones, OneNumberHowEverWrittenBelongsToOneDevice) {
  ASSERT_TRUE(cache->krnDevPhone_AddRec(10, "8-495-123-45-67", pntPhoneSIM));
  for (const char* written : {"+7 (495) 1234567", "84951234567", "4951234567", "+7-495-123-45-67"}) {
    EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber(written), 10) << written;
    EXPECT_FALSE(cache->krnDevPhone_AddRec(10, written, pntPhoneSIM2)) << written;
    EXPECT_FALSE(cache->krnDevPhone_AddRec(11, written, pntPhoneAddit)) << written;
  }
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("84951234568"), -1);
  EXPECT_EQ(Phones().krnDevPhone_CountByDevId(), 1);
  EXPECT_EQ(Phones().krnDevPhone_CountByNumber(), 1);
  // The stored kind stays: removing the other kind leaves the number.
  EXPECT_FALSE(cache->krnDevPhone_DelRecsByDevIdAndType(10, pntPhoneSIM2));
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("4951234567"), 10);
}

TEST_F(DevicePhones, RemovalByKindByDeviceAndByNumber) {
  ASSERT_TRUE(cache->krnDevPhone_AddRec(20, "+79161111111", pntPhoneSIM1));
  ASSERT_TRUE(cache->krnDevPhone_AddRec(20, "+79162222222", pntPhoneSIM2));
  ASSERT_TRUE(cache->krnDevPhone_AddRecs(20, "+79163333333,+79164444444,", pntPhoneAddit));
  ASSERT_TRUE(cache->krnDevPhone_AddRec(5, "+79165555555", pntPhoneAddit));
  ASSERT_TRUE(cache->krnDevPhone_AddRec(30, "+79166666666", pntPhoneAddit));

  EXPECT_TRUE(cache->krnDevPhone_DelRecsByDevIdAndType(20, pntPhoneAddit));
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("9163333333"), -1);
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("9164444444"), -1);
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("9161111111"), 20);
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("9162222222"), 20);
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("9165555555"), 5) << "other devices keep their additional phones";
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("9166666666"), 30);

  EXPECT_TRUE(cache->krnDevPhone_DelRecByNumber("8 916 111-11-11"));
  EXPECT_FALSE(cache->krnDevPhone_DelRecByNumber("8 916 111-11-11"));
  EXPECT_TRUE(cache->krnDevPhone_DelRecsByDevId(20));
  EXPECT_FALSE(cache->krnDevPhone_DelRecsByDevId(20));
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("9162222222"), -1);
  EXPECT_EQ(Phones().krnDevPhone_CountByDevId(), 2);
  EXPECT_EQ(Phones().krnDevPhone_CountByNumber(), 2);
  // A freed number may go to another device.
  EXPECT_TRUE(cache->krnDevPhone_AddRec(40, "+79162222222", pntPhoneSIM));
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("9162222222"), 40);
}

TEST_F(DevicePhones, ListsOfNumbers) {
  struct TCase {
    const char* Text;
    bool Answer;
    std::vector<std::string> Added;
  };
  const TCase cases[] = {
      {"", false, {}},
      {"12345,74951234567,", true, {"4951234567"}},
      {"12345,", false, {}},
      {"+79031112233,+79031112244", true, {"9031112233", "9031112244"}},
      {"+79031112233,+79031112233,", false, {"9031112233"}},
  };
  std::int32_t devId = 100;
  for (const TCase& c : cases) {
    ++devId;
    cache->krnDevPhone_Clear();
    EXPECT_EQ(cache->krnDevPhone_AddRecs(devId, c.Text, pntPhoneAddit), c.Answer) << c.Text;
    EXPECT_EQ(Phones().krnDevPhone_CountByDevId(), static_cast<std::int32_t>(c.Added.size())) << c.Text;
    for (const std::string& n : c.Added) EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber(n), devId) << c.Text;
  }
}

TEST_F(DevicePhones, ClearAndCapacity) {
  EXPECT_FALSE(cache->krnDevPhone_Clear()) << "a fresh cache has no arrays";
  EXPECT_EQ(Phones().krnDevPhone_Capacity(), 0);
  ASSERT_TRUE(cache->krnDevPhone_AddRec(1, "+79000000001", pntPhoneSIM));
  EXPECT_EQ(Phones().krnDevPhone_Capacity(), 32768);
  EXPECT_TRUE(cache->krnDevPhone_Clear());
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("+79000000001"), -1);
  EXPECT_EQ(Phones().krnDevPhone_Capacity(), 0);
  EXPECT_FALSE(cache->krnDevPhone_Clear());
  ASSERT_TRUE(cache->krnDevPhone_AddRec(1, "+79000000001", pntPhoneSIM));
  EXPECT_EQ(Phones().krnDevPhone_Capacity(), 32768);
}

TEST_F(DevicePhones, GrowsInStepsAndKeepsBothIndicesInLine) {
  const std::int32_t numbers = 32768 + 10;
  for (std::int32_t i = 0; i < numbers; ++i)
    ASSERT_TRUE(cache->krnDevPhone_AddRec(i % 97 + 1, "8" + std::to_string(9000000000LL + i), pntPhoneAddit)) << i;
  EXPECT_EQ(Phones().krnDevPhone_Capacity(), 32768 + 8192);
  for (std::int32_t i = 0; i < numbers; i += 1237)
    EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber(std::to_string(9000000000LL + i)), i % 97 + 1);
  for (std::int32_t dev = 1; dev <= 97; ++dev) ASSERT_TRUE(cache->krnDevPhone_DelRecsByDevId(dev));
  EXPECT_EQ(Phones().krnDevPhone_CountByDevId(), 0);
  EXPECT_EQ(Phones().krnDevPhone_CountByNumber(), 0);
}

TEST_F(DevicePhones, TextWithoutDigitsIsNoNumber) {
  EXPECT_FALSE(cache->krnDevPhone_AddRec(1, "нет номера", pntPhoneSIM));
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("другой"), -1);
}

TEST_F(DevicePhones, RemovingADeviceRemovesItsNumbers) {
  Add(Node(7).Type(157));
  ASSERT_TRUE(cache->krnDevPhone_AddRec(7, "+79001234567", pntPhoneSIM));
  EXPECT_TRUE(cache->DelObject(7, "test", "test"));
  EXPECT_EQ(cache->krnDevPhone_GetDevIdbyNumber("+79001234567"), -1);
}

}  // namespace
}  // namespace qardoa::krn::testing
