#include "kernel/custcache/zone_key_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/equipment_busy.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

constexpr std::int64_t kZkP = 0x1111222233;
constexpr std::int64_t kZkQ = 0x0F0F0F0F0F;
constexpr std::int64_t kZkR = 0x5555;

class ZoneKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnDiskFreeBytes = 1073741824;
    KrnLogXoAndKeys = true;
    std::filesystem::remove(LogFile());
    InitKrnPersonsKeysCache(4);
    InitKrnZoneXoKeyCache(4);
    keys = krnPersonsKeysCache.load();
    zones = krnZoneXoKeyCache.load();
  }
  void TearDown() override {
    KrnLogXoAndKeys = false;
    DisposeKrnZoneXoKeyCache();
    DisposeKrnPersonsKeysCache();
  }

  static std::string LogFile() {
    return GetLogFolder("", "") + "logXoKey " + FormatDateTimeWith("yyyy_mm_dd", Now(), KrnFormatSettings) + ".log";
  }

  void CacheKey(std::int32_t Id, std::int32_t Person, std::int64_t Pin, std::int16_t Emergency = 0,
                std::int32_t KeyType = 0) {
    TKrnPersonKey key;
    key.Id_Key = Id;
    key.Id_Person = Person;
    key.PIN = Pin;
    key.IsEmergencyKey = Emergency;
    key.KEY_TYPE = KeyType;
    ASSERT_TRUE(keys->AddKey(key));
  }
  // A sanction with the PINs the key cache holds now, as the load adds it.
  bool Sanction(std::int32_t Zone, std::int32_t Key1, std::int32_t Key2 = 0) {
    TKrnZoneXoKeyRec rec{Zone, Key1, Key2, Pin(Key1), Pin(Key2), 12345};
    return zones->AddZoneXoKey(rec);
  }
  std::int64_t Pin(std::int32_t Id) {
    TKrnPersonKey key;
    return Id != 0 && keys->Get_KeyById2(Id, key) ? key.PIN : 0;
  }
  // The keys the presented code opens in the zone, or {-1, -1}.
  std::pair<std::int32_t, std::int32_t> Decide(std::int32_t Zone, std::int64_t Code) {
    std::int32_t k1 = -1;
    std::int32_t k2 = -1;
    const std::int32_t res = zones->Get_ResByIdZoneAndXOR_PIN(Zone, Code, k1, k2);
    EXPECT_EQ(res == 1, k1 != -1);
    return {k1, k2};
  }

  TkrnPersonsKeysCache* keys = nullptr;
  TkrnZoneXoKeyCache* zones = nullptr;
};

using ZkKeys = std::pair<std::int32_t, std::int32_t>;
const ZkKeys kZkNone{-1, -1};

TEST_F(ZoneKeys, TheSameSanctionTwiceIsStoredOnce) {
  CacheKey(1, 10, kZkP);
  EXPECT_TRUE(Sanction(3, 1));
  EXPECT_TRUE(Sanction(3, 1));
  EXPECT_EQ(zones->Count(), 1);
  EXPECT_EQ(zones->Get_ZoneXOKeysCount(3), 1);
  EXPECT_TRUE(zones->Get_ZoneXoKey(3, 1, 0));
  EXPECT_FALSE(zones->Get_ZoneXoKey(3, 1, 2));
}

TEST_F(ZoneKeys, APresentedCodeOpensASingleKeyOrAPairByItsExclusiveOr) {
  CacheKey(1, 10, kZkP);
  CacheKey(2, 20, kZkQ);
  CacheKey(3, 30, kZkR);
  ASSERT_TRUE(Sanction(1, 1));  // the first entry of the whole array
  ASSERT_TRUE(Sanction(2, 1, 2));
  ASSERT_TRUE(Sanction(2, 3));
  struct Case {
    std::int32_t Zone;
    std::int64_t Code;
    ZkKeys Expected;
  };
  const Case cases[] = {
      {1, kZkP, {1, 0}},  {2, kZkP ^ kZkQ, {1, 2}}, {2, kZkP, kZkNone}, {2, kZkQ, kZkNone}, {2, kZkR, {3, 0}},
      {1, kZkQ, kZkNone},   {9, kZkP, kZkNone},       {0, kZkP, kZkNone}, {2, 0, kZkNone},
  };
  for (const Case& c : cases) EXPECT_EQ(Decide(c.Zone, c.Code), c.Expected) << c.Zone << " " << c.Code;
}

TEST_F(ZoneKeys, AZoneIsCountedWhereverTheSearchFirstHitsIt) {
  // The zone of five sanctions at the start, in the middle and at the end of the array.
  const std::vector<std::vector<std::int32_t>> layouts = {{5, 6, 7}, {1, 2, 5, 8, 9}, {1, 2, 3, 4, 5}};
  for (const auto& zoneIds : layouts) {
    DisposeKrnZoneXoKeyCache();
    InitKrnZoneXoKeyCache(4);
    zones = krnZoneXoKeyCache.load();
    for (const std::int32_t zone : zoneIds) {
      const std::int32_t n = zone == 5 ? 5 : 2;
      for (std::int32_t k = 1; k <= n; ++k) ASSERT_TRUE(Sanction(zone, k));
    }
    EXPECT_EQ(zones->Get_ZoneXOKeysCount(5), 5);
    EXPECT_EQ(zones->Get_ZoneXOKeysCount(4), zoneIds.back() == 5 ? 2 : 0);
  }
}

TEST_F(ZoneKeys, ThePairsZonesComeAscending) {
  for (const std::int32_t zone : {7, 3, 12}) ASSERT_TRUE(Sanction(zone, 4, 5));
  ASSERT_TRUE(Sanction(5, 4));
  ASSERT_TRUE(Sanction(6, 4, 6));
  ASSERT_TRUE(Sanction(1, 3, 5));
  Tabc found{99};
  EXPECT_EQ(zones->Get_AllZonesByXOKeys(4, 5, found), 3);
  EXPECT_EQ(found, (Tabc{3, 7, 12}));
  EXPECT_EQ(zones->Get_AllZonesByXOKeys(4, 0, found), 1);
  EXPECT_EQ(found, (Tabc{5}));
  EXPECT_EQ(zones->Get_AllZonesByXOKeys(8, 5, found), 0);
  EXPECT_TRUE(found.empty());
}

TEST_F(ZoneKeys, RemovalsByKeyZoneAndSanction) {
  ASSERT_TRUE(Sanction(1, 5));
  ASSERT_TRUE(Sanction(1, 4, 5));
  ASSERT_TRUE(Sanction(2, 6));
  ASSERT_TRUE(Sanction(3, 6));
  ASSERT_TRUE(Sanction(3, 7));
  EXPECT_TRUE(zones->DelZoneXoKeyByIdKey(5));  // as the first and as the second key
  EXPECT_EQ(zones->Get_ZoneXOKeysCount(1), 0);
  EXPECT_FALSE(zones->DelZoneXoKeyByIdKey(5));
  EXPECT_FALSE(zones->DelZoneXoKeyByIdKey(0));
  EXPECT_TRUE(zones->DelZoneXoKeyByIdZone(3));
  EXPECT_FALSE(zones->DelZoneXoKeyByIdZone(3));
  EXPECT_FALSE(zones->DelZoneXoKey(2, 6, 1));
  EXPECT_TRUE(zones->DelZoneXoKey(2, 6, 0));
  EXPECT_EQ(zones->Count(), 0);
  Tabc found;
  EXPECT_EQ(zones->Get_AllZonesByXOKeys(6, 0, found), 0);  // the key order lost them too
}

TEST_F(ZoneKeys, TheCachedKeysOfAZone) {
  CacheKey(1, 10, kZkP);
  CacheKey(2, 20, kZkQ, 1);
  CacheKey(3, 30, kZkR, 0, 4);
  ASSERT_TRUE(Sanction(4, 1));
  ASSERT_TRUE(Sanction(4, 2));
  ASSERT_TRUE(Sanction(4, 3, 1));
  ASSERT_TRUE(Sanction(4, 8));  // a key that is not cached
  ASSERT_TRUE(Sanction(5, 8));
  TXOZoneKeys list;
  ASSERT_EQ(zones->Get_AllZoneXOKeys(4, list), 3);
  EXPECT_EQ(list[0].IdXO, 10);
  EXPECT_EQ(list[0].KeyType, 0);
  EXPECT_EQ(list[0].PIN, kZkP);
  EXPECT_EQ(list[1].KeyType, 1);
  EXPECT_EQ(list[2].KeyType, 1);
  EXPECT_EQ(list[2].IdZone, 4);
  EXPECT_EQ(zones->Get_AllZoneXOKeys(5, list), 0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(zones->Get_AllZoneXOKeys(6, list), -1);
  const TZxkArr ofHolder = zones->Get_ZoneXoKeyByIdZoneAndId_Xo(4, 30);
  ASSERT_EQ(ofHolder.size(), 1u);
  EXPECT_EQ(ofHolder[0].Id_Key, 3);
  EXPECT_EQ(ofHolder[0].id_key2, 1);
  EXPECT_TRUE(zones->Get_ZoneXoKeyByIdZoneAndId_Xo(9, 30).empty());
}

TEST_F(ZoneKeys, AZoneBelowOneIsRefused) {
  EXPECT_FALSE(Sanction(0, 1));
  EXPECT_FALSE(Sanction(-4, 1));
  EXPECT_TRUE(Sanction(2, 1));
  EXPECT_FALSE(zones->DelZoneXoKey(0, 1, 0));  // must not reach the zone-2 sanction
  EXPECT_EQ(zones->Count(), 1);
  EXPECT_NE(test::ReadFile(LogFile()).find("Добавление санкций на ключ idZone=0, idKey=1, idKey2=0, результат False"),
            std::string::npos);
}

TEST_F(ZoneKeys, NoDecisionRestsOnAMissingOrStalePin) {
  CacheKey(1, 10, kZkP);
  CacheKey(2, 20, kZkQ);
  ASSERT_TRUE(Sanction(4, 99));     // key 99 not cached: its PIN is 0
  ASSERT_TRUE(Sanction(4, 1, 98));  // second key not cached: the exclusive-or is p alone
  ASSERT_TRUE(Sanction(5, 1));
  ASSERT_TRUE(Sanction(6, 1, 2));
  EXPECT_EQ(Decide(4, 0), kZkNone);
  EXPECT_EQ(Decide(4, kZkP), kZkNone);

  // The new code passes, the old one no longer, for a single key and for a pair.
  constexpr std::int64_t kZkNewP = 0x7777;
  TKrnPersonKey changed;
  changed.Id_Key = 1;
  changed.Id_Person = 10;
  changed.PIN = kZkNewP;
  keys->UpdKey(changed);
  EXPECT_EQ(Decide(5, kZkNewP), ZkKeys(1, 0));
  EXPECT_EQ(Decide(5, kZkP), kZkNone);
  EXPECT_EQ(Decide(6, kZkNewP ^ kZkQ), ZkKeys(1, 2));
  EXPECT_EQ(Decide(6, kZkP ^ kZkQ), kZkNone);

  // The same through AddKey of a cached id.
  changed.PIN = kZkP;
  ASSERT_TRUE(keys->AddKey(changed));
  EXPECT_EQ(Decide(5, kZkP), ZkKeys(1, 0));
  EXPECT_EQ(Decide(5, kZkNewP), kZkNone);

  // A key cached after its sanction was stored opens it; a removed key no longer does.
  CacheKey(99, 90, kZkR);
  EXPECT_EQ(Decide(4, kZkR), ZkKeys(99, 0));
  keys->DelKey(2);
  EXPECT_EQ(Decide(6, kZkP ^ kZkQ), kZkNone);
}

TEST_F(ZoneKeys, MemoryReportAndLogWithoutPins) {
  CacheKey(1, 10, kZkP);
  ASSERT_TRUE(Sanction(2, 1));
  ASSERT_TRUE(zones->DelZoneXoKey(2, 1, 0));
  std::int64_t total = 0;
  EXPECT_EQ(zones->GetMemInfo(total), "Связки ХО,ключа и зоны: 0 из 1048576, всего памяти " + std::to_string(4 * 72));
  EXPECT_EQ(total, 4 * 72);
  const std::string log = test::ReadFile(LogFile());
  EXPECT_NE(log.find("Добавление санкций на ключ idZone=2, idKey=1, idKey2=0, результат True"), std::string::npos);
  EXPECT_NE(log.find("Удаление санкций на ключ idZone=2, idKey=1, idKey2=0, результат True"), std::string::npos);
  EXPECT_EQ(log.find(std::to_string(kZkP)), std::string::npos);
}

TEST_F(ZoneKeys, GrowthKeepsBothOrders) {
  KrnLogXoAndKeys = false;
  for (std::int32_t i = 3000; i >= 1; --i) ASSERT_TRUE(Sanction(1 + i % 7, i, i % 3));
  EXPECT_EQ(zones->Count(), 3000);
  Tabc found;
  EXPECT_EQ(zones->Get_AllZonesByXOKeys(1500, 0, found), 1);
  EXPECT_EQ(found, (Tabc{1 + 1500 % 7}));
  std::int32_t total = 0;
  for (std::int32_t zone = 1; zone <= 7; ++zone) total += zones->Get_ZoneXOKeysCount(zone);
  EXPECT_EQ(total, 3000);
}

}  // namespace
}  // namespace qardoa::krn
