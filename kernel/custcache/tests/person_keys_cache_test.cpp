#include "kernel/custcache/person_keys_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/equipment_busy.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {
namespace {

TKrnPersonKey KcKey(std::int32_t Id, std::int32_t Person, std::int64_t Pin, std::int32_t Level = 5) {
  TKrnPersonKey key;
  key.Id_Key = Id;
  key.Id_Person = Person;
  key.PIN = Pin;
  key.id_level = Level;
  return key;
}

class KeysCache : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnDiskFreeBytes = 1073741824;
    KrnLogXoAndKeys = true;
    std::filesystem::remove(LogFile());
    InitKrnPersonsCache(4);
    InitKrnPersonsKeysCache(4);
    keys = krnPersonsKeysCache.load();
  }
  void TearDown() override {
    KrnLogXoAndKeys = false;
    DisposeKrnPersonsKeysCache();
    DisposeKrnPersonsCache();
    SinglePassTypeId1 = -1;
  }

  static std::string LogFile() {
    return GetLogFolder("", "") + "logXoKey " + FormatDateTimeWith("yyyy_mm_dd", Now(), KrnFormatSettings) + ".log";
  }
  static std::string Log() { return test::ReadFile(LogFile()); }

  void Add(const TKrnPersonKey& K) { ASSERT_TRUE(keys->AddKey(K)); }

  // The key holders in the order of the key table (one key per holder in these tests).
  std::vector<std::int32_t> HoldersInTableOrder(std::int32_t Level = 5) {
    TArrPers2 xos;
    keys->GetAllVekraXOsbyAL(Level, xos, 0);
    std::vector<std::int32_t> ids;
    for (const TPersPL2& p : xos) ids.push_back(p.Id_Person);
    return ids;
  }

  TkrnPersonsKeysCache* keys = nullptr;
};

TEST_F(KeysCache, AddKeyOfACachedIdRewritesItsOneRecord) {
  Add(KcKey(1, 10, 100));
  Add(KcKey(2, 20, 200));
  TKrnPersonKey* first = keys->Get_KeyById(1);
  TKrnPersonKey changed = KcKey(1, 11, 300);
  changed.Pass_type = 9;
  Add(changed);
  EXPECT_EQ(keys->Count(), 2);
  EXPECT_EQ(keys->IdxCount(), 2);
  EXPECT_EQ(keys->Get_KeyById(1), first);  // the record keeps its address
  EXPECT_EQ(first->PIN, 300);
  EXPECT_EQ(first->Id_Person, 11);
  EXPECT_EQ(std::int32_t{first->Pass_type}, 9);
  TKrnPersonKey copy;
  EXPECT_FALSE(keys->Get_KeyByPIN2(100, copy));
  ASSERT_TRUE(keys->Get_KeyByPIN2(300, copy));
  EXPECT_EQ(copy.Id_Key, 1);
  EXPECT_EQ(keys->Get_AllKeyIds(), (Tabc{1, 2}));
}

TEST_F(KeysCache, UpdKeyOfAnUncachedIdAppendsIt) {
  Add(KcKey(1, 10, 100));
  keys->UpdKey(KcKey(7, 70, 700));
  EXPECT_EQ(keys->Count(), 2);
  EXPECT_EQ(keys->Get_IdXoByIdKey(7), 70);
  EXPECT_EQ(HoldersInTableOrder(), (std::vector<std::int32_t>{10, 70}));
}

TEST_F(KeysCache, UpdKeyKeepsTheLastPassOnlyWhileThePinStays) {
  struct Case {
    const char* Name;
    std::int64_t NewPin;
    std::int32_t Zone, Reader;
    double PassedAt;
  };
  const Case cases[] = {{"same PIN", 500, 3, 30, 45000.5}, {"new PIN", 501, 8, 80, 46000.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DisposeKrnPersonsKeysCache();
    InitKrnPersonsKeysCache(4);
    keys = krnPersonsKeysCache.load();
    TKrnPersonKey stored = KcKey(1, 10, 500);
    stored.Curr_Zone_id = 3;
    stored.Curr_Reader_id = 30;
    stored.Curr_Zone_DT = 45000.5;
    Add(stored);
    TKrnPersonKey update = KcKey(1, 10, c.NewPin);
    update.Curr_Zone_id = 8;
    update.Curr_Reader_id = 80;
    update.Curr_Zone_DT = 46000.25;
    update.Reader_type = 2;
    keys->UpdKey(update);
    TKrnPersonKey now;
    ASSERT_TRUE(keys->Get_KeyById2(1, now));
    EXPECT_EQ(now.PIN, c.NewPin);
    EXPECT_EQ(now.Reader_type, 2);
    EXPECT_EQ(now.Curr_Zone_id, c.Zone);
    EXPECT_EQ(now.Curr_Reader_id, c.Reader);
    EXPECT_DOUBLE_EQ(now.Curr_Zone_DT, c.PassedAt);
    EXPECT_EQ(keys->Count(), 1);
    if (c.NewPin != 500) {
      EXPECT_EQ(keys->Get_KeyByPIN(500), nullptr);
    }
    ASSERT_NE(keys->Get_KeyByPIN(c.NewPin), nullptr);
  }
}

TEST_F(KeysCache, DelKeyOfTheLastAndTheSecondToLastKeepsTheOthersInOrder) {
  for (std::int32_t i = 1; i <= 4; ++i) Add(KcKey(i, 10 + i, 100 * i));
  EXPECT_TRUE(keys->DelKey(4));
  EXPECT_EQ(keys->Count(), 3);
  EXPECT_EQ(HoldersInTableOrder(), (std::vector<std::int32_t>{11, 12, 13}));
  EXPECT_TRUE(keys->DelKey(2));
  EXPECT_EQ(keys->Count(), 2);
  EXPECT_EQ(HoldersInTableOrder(), (std::vector<std::int32_t>{11, 13}));
  EXPECT_EQ(keys->Get_AllKeyIds(), (Tabc{1, 3}));
  EXPECT_EQ(keys->Get_KeyByPIN(200), nullptr);
  EXPECT_FALSE(keys->DelKey(2));
  EXPECT_NE(Log().find("Удаление ключа из кэша, idKey=2, idXo=12"), std::string::npos);
  EXPECT_NE(Log().find("Удаление ключа из индекса, idKey=2, результат False"), std::string::npos);
}

TEST_F(KeysCache, BothIndexesGrowAndStayInStep) {
  KrnLogXoAndKeys = false;
  constexpr std::int32_t kKeys = 5000;
  for (std::int32_t id = kKeys; id >= 1; --id) Add(KcKey(id, id, 1000000 - id));
  EXPECT_EQ(keys->Count(), kKeys);
  EXPECT_EQ(keys->IdxCount(), kKeys);
  for (std::int32_t id = 1; id <= kKeys; id += 499) {
    TKrnPersonKey copy;
    ASSERT_TRUE(keys->Get_KeyByPIN2(1000000 - id, copy)) << id;
    EXPECT_EQ(copy.Id_Key, id);
    EXPECT_EQ(keys->Get_IdXoByIdKey(id), id);
  }
}

TEST_F(KeysCache, SharedPinsAndEmergencyKeys) {
  constexpr std::int64_t kShared = 0x123456789;
  Add(KcKey(1, 10, kShared));
  TKrnPersonKey emergency = KcKey(2, 20, kShared);
  emergency.IsEmergencyKey = 1;
  Add(emergency);
  Add(KcKey(3, 30, 0));  // a key without a code
  EXPECT_TRUE(keys->Check_XO_PIN(10, kShared));
  EXPECT_TRUE(keys->Check_XO_PIN(20, kShared));
  EXPECT_FALSE(keys->Check_XO_PIN(30, kShared));
  EXPECT_TRUE(keys->CheckXObyKeyPin(10, kShared));
  EXPECT_FALSE(keys->CheckXObyKeyPin(20, kShared));
  const TKrnPersonKey* some = keys->Get_KeyByPIN(kShared);
  ASSERT_NE(some, nullptr);
  EXPECT_TRUE(some->Id_Key == 1 || some->Id_Key == 2);
  // A presented 0 matches no key, also one stored without a code.
  EXPECT_FALSE(keys->Check_XO_PIN(30, 0));
  EXPECT_FALSE(keys->CheckXObyKeyPin(30, 0));
  TKrnPersonKey copy = KcKey(9, 9, 9);
  EXPECT_FALSE(keys->Get_KeyByPIN2(0, copy));
  EXPECT_EQ(copy.Id_Key, 0);  // zero-filled first
  EXPECT_EQ(keys->Get_KeyByPIN(0), nullptr);
}

TEST_F(KeysCache, KeysOfAHolderByOwnerTypeComeInPinOrder) {
  TKrnPersonKey a = KcKey(1, 10, 300);
  TKrnPersonKey b = KcKey(2, 10, 100);
  TKrnPersonKey c = KcKey(3, 10, 200);
  TKrnPersonKey d = KcKey(4, 20, 50);
  a.OWNER_TYPE = b.OWNER_TYPE = d.OWNER_TYPE = 1;
  c.OWNER_TYPE = 2;
  for (const TKrnPersonKey& k : {a, b, c, d}) Add(k);
  EXPECT_EQ(keys->Get_KeysById_XoAndOwnerType(10, 1), (Tabc{2, 1}));
  EXPECT_EQ(keys->Get_KeysById_XoAndOwnerType(10, 2), (Tabc{3}));
  EXPECT_TRUE(keys->Get_KeysById_XoAndOwnerType(99, 1).empty());
}

TEST_F(KeysCache, ControllerListTakesTheLowSixBytesMostSignificantFirst) {
  TKrnPersonInfo holder;
  holder.Id_Person = 10;
  holder.SetName3("Петров");
  holder.SetName1("Иван");
  ASSERT_TRUE(kpersons.load()->AddPerson3(holder));
  Add(KcKey(1, 10, 0x7700AABBCCDDEEFF));
  TVekraKeys pacs;
  pacs.fill(TVekraKeyRec{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, 0xFF, 0xFF, 0xFF});
  TVekraKeyAdds adds{};
  EXPECT_EQ(keys->GetAllPINForVekrabyAL(5, 0, nullptr, &pacs, 0, false, &adds), 1);
  const TVekraKeyRec& entry = pacs[0];
  EXPECT_EQ(entry.Key, (std::array<std::uint8_t, 6>{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
  EXPECT_EQ(entry.KeyType, 4);
  EXPECT_EQ(std::uint32_t{entry.SMask}, 0u);
  EXPECT_EQ(entry.XONum, 0);
  EXPECT_EQ(entry.Number, 0);
  EXPECT_EQ(adds[0].fFIO.Get(), "Петров Иван");
  // StartNumber 0 zero-filled the whole list first.
  for (std::size_t i = 1; i < pacs.size(); ++i) EXPECT_TRUE(KrnVekraKeyRecEqual(pacs[i], TVekraKeyRec{})) << i;
}

TEST_F(KeysCache, ControllerListSkipsWhatItMust) {
  SinglePassTypeId1 = 7;
  struct Case {
    const char* Name;
    std::vector<TKrnPersonKey> Keys;
    std::int32_t StartNumber;
    bool SkipTemporary;
    std::vector<std::int64_t> Main;  // codes of the main list
    std::int32_t Added;
  };
  const auto active = [](std::int32_t Id, std::int64_t Pin, bool Active, std::int32_t PassType) {
    TKrnPersonKey k = KcKey(Id, Id, Pin);
    k.isActive = Active;
    k.Pass_type = PassType;
    return k;
  };
  std::vector<TKrnPersonKey> ten;
  for (std::int32_t i = 1; i <= 10; ++i) ten.push_back(KcKey(i, i, 1000 + i));
  const Case cases[] = {
      {"at most 64 entries", ten, 60, false, {}, 4},
      {"a code of the main list", {KcKey(1, 1, 11), KcKey(2, 2, 12)}, 0, false, {12}, 1},
      {"a shared code once", {KcKey(1, 1, 11), KcKey(2, 2, 11)}, 0, false, {}, 1},
      {"another level", {KcKey(1, 1, 11, 6), KcKey(2, 2, 12)}, 0, false, {}, 1},
      {"only active permanent keys",
       {active(1, 11, true, 7), active(2, 12, false, 7), active(3, 13, true, 8)}, 0, true, {}, 1},
      {"temporary keys when not skipped",
       {active(1, 11, true, 7), active(2, 12, false, 7), active(3, 13, true, 8)}, 0, false, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DisposeKrnPersonsKeysCache();
    InitKrnPersonsKeysCache(4);
    keys = krnPersonsKeysCache.load();
    for (const TKrnPersonKey& k : c.Keys) Add(k);
    TVekraKeys main{};
    for (std::size_t i = 0; i < c.Main.size(); ++i) {
      const auto bits = static_cast<std::uint64_t>(c.Main[i]);
      for (std::size_t b = 0; b < 6; ++b) main[i].Key[b] = static_cast<std::uint8_t>(bits >> (8 * (5 - b)));
    }
    TVekraKeys pacs{};
    EXPECT_EQ(keys->GetAllPINForVekrabyAL(5, static_cast<std::int32_t>(c.Main.size()), &main, &pacs,
                                          c.StartNumber, c.SkipTemporary, nullptr),
              c.Added);
  }
}

TEST_F(KeysCache, ControllerListNeverTakesAnEntryTwice) {
  Add(KcKey(1, 1, 11));
  TVekraKeys pacs{};
  ASSERT_EQ(keys->GetAllPINForVekrabyAL(5, 0, nullptr, &pacs, 0, false, nullptr), 1);
  // Asked again after the first entry: the key is listed already.
  EXPECT_EQ(keys->GetAllPINForVekrabyAL(5, 0, nullptr, &pacs, 1, false, nullptr), 0);
  EXPECT_TRUE(KrnVekraKeyRecEqual(pacs[1], TVekraKeyRec{}));
}

TEST_F(KeysCache, HoldersOfALevelAreListedOnce) {
  Add(KcKey(1, 10, 11));
  Add(KcKey(2, 20, 12));
  Add(KcKey(3, 10, 13));
  Add(KcKey(4, 30, 14, 6));
  TArrPers2 xos{TPersPL2{20, 3, 1}};
  EXPECT_EQ(keys->GetAllVekraXOsbyAL(0, xos, 0), -1);
  EXPECT_EQ(xos.size(), 1u);
  EXPECT_EQ(keys->GetAllVekraXOsbyAL(5, xos, 2), 1);
  ASSERT_EQ(xos.size(), 3u);
  EXPECT_EQ(xos[2].Id_Person, 10);
  EXPECT_EQ(xos[2].XO_NUM, 0);
  EXPECT_EQ(xos[2].WhoIsXO, 64);
}

TEST_F(KeysCache, ClearingAZonesPassHistoryLeavesOtherZones) {
  TKrnPersonKey inZone = KcKey(1, 10, 11);
  inZone.Curr_Zone_id = 5;
  inZone.Curr_Reader_id = 50;
  inZone.Curr_Zone_DT = 45000;
  TKrnPersonKey elsewhere = inZone;
  elsewhere.Id_Key = 2;
  elsewhere.PIN = 12;
  elsewhere.Curr_Zone_id = 6;
  Add(inZone);
  Add(elsewhere);
  EXPECT_TRUE(keys->ClearHistoryPassKeys_ByZoneAccessId(5));
  TKrnPersonKey k;
  ASSERT_TRUE(keys->Get_KeyById2(1, k));
  EXPECT_EQ(k.Curr_Zone_id, -1);
  EXPECT_EQ(k.Curr_Reader_id, -1);
  EXPECT_EQ(k.Curr_Zone_DT, 0);
  ASSERT_TRUE(keys->Get_KeyById2(2, k));
  EXPECT_EQ(k.Curr_Zone_id, 6);
  EXPECT_EQ(k.Curr_Reader_id, 50);
  EXPECT_EQ(k.Curr_Zone_DT, 45000);
}

TEST_F(KeysCache, LastPassOfAKeyOutlivesARewriteWithTheSameCode) {
  Add(KcKey(1, 10, 777));
  EXPECT_TRUE(keys->SetKeyCurrentZone(1, 5, 50, 45000));
  EXPECT_FALSE(keys->SetKeyCurrentZone(2, 5, 50, 45000));
  keys->UpdKey(KcKey(1, 11, 777));
  TKrnPersonKey k;
  ASSERT_TRUE(keys->Get_KeyById2(1, k));
  EXPECT_EQ(k.Id_Person, 11);
  EXPECT_EQ(k.Curr_Zone_id, 5);
  EXPECT_EQ(k.Curr_Reader_id, 50);
  EXPECT_EQ(k.Curr_Zone_DT, 45000);
}

TEST_F(KeysCache, MemoryReportAndTheKeyHolderLogWithoutPins) {
  constexpr std::int64_t kPin = 918273645546;
  Add(KcKey(1, 10, kPin));
  keys->UpdKey(KcKey(1, 10, kPin + 1));
  keys->DelKey(1);
  std::int64_t total = 0;
  EXPECT_EQ(keys->GetMemInfo(total), "Связки ХО и ключа: 0 из 131072, всего памяти " + std::to_string(4 * 88));
  EXPECT_EQ(total, 4 * 88);
  const std::string log = Log();
  EXPECT_NE(log.find("Добавление ключа к ХО, idKey=1, idXo=10, кол-во=1"), std::string::npos);
  EXPECT_NE(log.find("Добавление ключа в индекс, idKey=1, idXo=10, результат True"), std::string::npos);
  EXPECT_NE(log.find("Удаление ключа из индекса, idKey=1, результат True"), std::string::npos);
  EXPECT_EQ(log.find(std::to_string(kPin)), std::string::npos);
  EXPECT_EQ(log.find(std::to_string(kPin + 1)), std::string::npos);
  EXPECT_EQ(TkrnPersonsKeysCache::KeyRecSize(), 80);
}

}  // namespace
}  // namespace qardoa::krn
