#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/tests/wait_until.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

class PersonsKeysLoad : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module();
    InitKrnPersonsCache(16);
    InitKrnZoneXoKeyCache(16);
    InitKrnPersonsKeysCache(16);
  }
  void TearDown() override {
    DisposeKrnPersonsKeysCache();
    DisposeKrnZoneXoKeyCache();
    DisposeKrnPersonsCache();
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  void Holder(std::int32_t Id, const std::string& Surname) {
    Exec("insert into XO (ID_XO, TABNUM, NAME, PATRONYMIC, SURNAME, GENDER, DEPARTMENT, JOB, GROUPID, FOTO_ID, "
         "WORKPLACE) values (" + std::to_string(Id) + ", 'Т" + std::to_string(Id) + "', 'Иван', 'Ильич', '" + Surname +
         "', 1, 3, 4, 5, 6, 'Склад')");
  }
  void KeyRow(std::int32_t Id, std::int32_t Xo, std::int64_t Pin, int IsActive = 1, int Apb = 1) {
    Exec("insert into XO_KEYS (ID_KEY, ID_XO, OWNER_TYPE, XO_KEY, KEY_TYPE, IS_EMERGENCY_KEY, READERTYPE, ID_LEVEL, "
         "DELIVERY_DATE, VALIDITY_START, VALIDITY_END, ISACTIVE, PASS_TYPE, ANTIPASSBACK) values (" +
         std::to_string(Id) + ", " + std::to_string(Xo) + ", 1, " + std::to_string(Pin) +
         ", 3, 0, 2, 8, '2024-01-02', '2024-01-03', '2030-01-01', " + std::to_string(IsActive) + ", 7, " +
         std::to_string(Apb) + ")");
  }
  void SanctionRow(std::int32_t Zone, std::int32_t Key, const std::string& Key2, int Rights = 1) {
    Exec("insert into ZONE_XO_KEY (ID_ZONE, ID_KEY, ID_KEY2, RIGHTS) values (" + std::to_string(Zone) + ", " +
         std::to_string(Key) + ", " + Key2 + ", " + std::to_string(Rights) + ")");
  }
  TKrnPersonKey CachedKey(std::int32_t Id) {
    TKrnPersonKey key;
    EXPECT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(Id, key)) << Id;
    return key;
  }
  std::int32_t Decide(std::int32_t Zone, std::int64_t Code) {
    std::int32_t k1 = -1;
    std::int32_t k2 = -1;
    krnZoneXoKeyCache.load()->Get_ResByIdZoneAndXOR_PIN(Zone, Code, k1, k2);
    return k1;
  }
  std::string NewInfo(const std::string& Before) { return MainLogText("app").substr(Before.size()); }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(PersonsKeysLoad, HoldersKeysAndSanctionsReachTheirCaches) {
  Holder(1, "Петров");
  Holder(2, "Сидоров");
  KeyRow(10, 1, 1000, 2, 0);
  KeyRow(11, 1, 1100);
  KeyRow(12, 99, 1200);  // a holder missing in XO
  Exec("insert into KEYS_PASSES (ID_KEY, ID_AZ, ID_READER, DATETIME) values (11, 40, 41, '2024-05-06 07:08:09')");
  SanctionRow(5, 10, "null");
  SanctionRow(5, 11, "77");  // the second key is not cached
  SanctionRow(6, 10, "0", 2);
  const std::string before = MainLogText("app");
  ASSERT_TRUE(fDm->xKrnFillInMemPersonsAndKeys("SetDBConnection"));
  EXPECT_FALSE(fDm->xROQuery.Active());

  TkrnPersonsCache& persons = *kpersons.load();
  EXPECT_EQ(persons.Get_PersonsIds(), (Tabc{1, 2}));
  EXPECT_EQ(persons.Get_PersonFIO(1), "Петров Иван Ильич");
  const TKrnPersonInfo* holder = persons.Get_PersonById(1);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->keyscount, 2);
  EXPECT_EQ(holder->TABNUM(), "Т1");
  EXPECT_EQ(holder->WORKPLACE(), "Склад");
  EXPECT_EQ(std::int32_t{holder->Photo_id}, 6);
  EXPECT_EQ(std::int32_t{holder->groupId}, 5);

  TkrnPersonsKeysCache& keys = *krnPersonsKeysCache.load();
  EXPECT_EQ(keys.Count(), 3);
  const TKrnPersonKey off = CachedKey(10);
  EXPECT_FALSE(off.isActive);  // ISACTIVE 2
  EXPECT_FALSE(off.APB);       // ANTIPASSBACK 0
  EXPECT_EQ(std::int64_t{off.PIN}, 1000);
  const TKrnPersonKey on = CachedKey(11);
  EXPECT_TRUE(on.isActive);
  EXPECT_TRUE(on.APB);
  EXPECT_EQ(std::int32_t{on.Curr_Zone_id}, 40);
  EXPECT_EQ(std::int32_t{on.Curr_Reader_id}, 41);
  EXPECT_DOUBLE_EQ(double{on.Curr_Zone_DT}, EncodeDateTime(2024, 5, 6, 7, 8, 9, 0));
  EXPECT_EQ(std::int32_t{on.id_level}, 8);
  EXPECT_EQ(std::int32_t{on.Pass_type}, 7);
  EXPECT_EQ(std::int32_t{on.KEY_TYPE}, 3);
  EXPECT_EQ(std::int16_t{on.Reader_type}, 2);
  EXPECT_DOUBLE_EQ(double{on.ValidStopDT}, EncodeDate(2030, 1, 1));
  EXPECT_EQ(std::int32_t{CachedKey(12).Id_Person}, 99);

  TkrnZoneXoKeyCache& zones = *krnZoneXoKeyCache.load();
  EXPECT_EQ(zones.Count(), 2);
  EXPECT_FALSE(zones.Get_ZoneXoKey(6, 10, 0));  // rights other than 1
  EXPECT_EQ(Decide(5, 1000), 10);
  // The pair's second key is unknown: its PIN is 0 and the first key alone opens nothing.
  EXPECT_EQ(Decide(5, 1100), -1);

  const std::string info = NewInfo(before);
  for (const char* line : {"PERSONS", "  Кэш персон заполнен. Количество добавленных персон в кэш: 2",
                           "  Размер одной записи в кэше равен 80 b",
                           "  Кэш ключей заполнен. Количество добавленных ключей в кэш: 3",
                           "  Кэш ключей и зон заполнен. Количество добавленных записей в кэш: 2"}) {
    EXPECT_THAT(info, HasSubstr(line));
  }
}

TEST_F(PersonsKeysLoad, AKeyWithTwoPassRowsIsOfferedTwiceAndCachedOnce) {
  // Older databases kept more than one pass row per key.
  Exec("alter table KEYS_PASSES drop constraint PK_KEYS_PASSES");
  Holder(1, "Петров");
  KeyRow(10, 1, 1000);
  Exec("insert into KEYS_PASSES (ID_KEY, ID_AZ, ID_READER, DATETIME) values (10, 40, 41, '2024-05-06')");
  Exec("insert into KEYS_PASSES (ID_KEY, ID_AZ, ID_READER, DATETIME) values (10, 50, 51, '2024-05-07')");
  const std::string before = MainLogText("app");
  ASSERT_TRUE(fDm->xKrnFillInMemPersonsAndKeys("crrReloadKeys"));
  EXPECT_THAT(NewInfo(before), HasSubstr("  Кэш ключей заполнен. Количество добавленных ключей в кэш: 2"));
  EXPECT_EQ(krnPersonsKeysCache.load()->Count(), 1);
  EXPECT_EQ(krnPersonsKeysCache.load()->IdxCount(), 1);
  EXPECT_EQ(kpersons.load()->Get_PersonById(1)->keyscount, 1);
}

TEST_F(PersonsKeysLoad, WithoutTheKeyHolderCacheNothingIsRead) {
  Holder(1, "Петров");
  KeyRow(10, 1, 1000);
  DisposeKrnPersonsCache();
  const std::string before = MainLogText("app");
  EXPECT_FALSE(fDm->xKrnFillInMemPersonsAndKeys("SetDBConnection"));
  EXPECT_THAT(NewInfo(before), HasSubstr("  Ошибка! Кэш Persons не создан."));
  EXPECT_EQ(krnPersonsKeysCache.load()->Count(), 0);
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST_F(PersonsKeysLoad, AReloadRemovesWhatTheDatabaseNoLongerHolds) {
  Holder(1, "Петров");
  KeyRow(10, 1, 1000);
  KeyRow(11, 1, 1100);
  SanctionRow(5, 10, "null");
  SanctionRow(5, 11, "null");
  SanctionRow(6, 10, "11");
  ASSERT_TRUE(fDm->xKrnFillInMemPersonsAndKeys("SetDBConnection"));
  ASSERT_EQ(krnZoneXoKeyCache.load()->Count(), 3);
  Exec("delete from XO_KEYS where ID_KEY = 11");
  Exec("delete from ZONE_XO_KEY where ID_ZONE = 5 and ID_KEY = 10");
  ASSERT_TRUE(fDm->xKrnFillInMemPersonsAndKeys("crrReloadKeys"));
  TkrnPersonsKeysCache& keys = *krnPersonsKeysCache.load();
  TkrnZoneXoKeyCache& zones = *krnZoneXoKeyCache.load();
  EXPECT_EQ(keys.Get_AllKeyIds(), (Tabc{10}));
  EXPECT_EQ(keys.Count(), 1);
  EXPECT_FALSE(zones.Get_ZoneXoKey(5, 10, 0));
  EXPECT_EQ(Decide(5, 1000), -1);
  // Still in the database: the sanction of the deleted key stays, and opens nothing.
  EXPECT_TRUE(zones.Get_ZoneXoKey(5, 11, 0));
  EXPECT_EQ(Decide(5, 1100), -1);
  EXPECT_TRUE(zones.Get_ZoneXoKey(6, 10, 11));
  EXPECT_EQ(kpersons.load()->Get_PersonById(1)->keyscount, 1);
}

TEST_F(PersonsKeysLoad, AFailedReadIsLoggedAndRemovesNothing) {
  Holder(1, "Петров");
  KeyRow(10, 1, 1000);
  KeyRow(11, 1, 1100);
  SanctionRow(5, 10, "null");
  ASSERT_TRUE(fDm->xKrnFillInMemPersonsAndKeys("SetDBConnection"));
  Exec("delete from XO_KEYS where ID_KEY = 11");
  Exec("drop table ZONE_XO_KEY");
  const std::string before = MainLogText("err");
  EXPECT_FALSE(fDm->xKrnFillInMemPersonsAndKeys("crrReloadCards"));
  const std::string err = MainLogText("err").substr(before.size());
  EXPECT_THAT(err, HasSubstr("Трэд(mdm) Функция(TDM_44.xKrnFillInMemPersonsAndKeys)  Ошибка:"));
  EXPECT_THAT(err, HasSubstr("\r\nВызовы:crrReloadCards"));
  EXPECT_EQ(krnPersonsKeysCache.load()->Count(), 2);
  EXPECT_EQ(Decide(5, 1000), 10);
  EXPECT_FALSE(fDm->xROQuery.Active());
}

TEST_F(PersonsKeysLoad, PassDecisionsGoOnWhileAReloadAndPinChangesRun) {
  Holder(1, "Петров");
  Holder(2, "Сидоров");
  for (std::int32_t k = 1; k <= 40; ++k) {
    KeyRow(k, 1 + k % 2, 5000 + k);
    SanctionRow(1 + k % 4, k, "null");
  }
  SanctionRow(9, 1, "2");
  ASSERT_TRUE(fDm->xKrnFillInMemPersonsAndKeys("SetDBConnection"));
  TkrnPersonsKeysCache& keys = *krnPersonsKeysCache.load();
  TkrnZoneXoKeyCache& zones = *krnZoneXoKeyCache.load();

  std::atomic<int> wrongAnswers{0};
  std::atomic<int> readersDone{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        // Keys 2 to 40 never change; key 1 is the one whose PIN moves.
        const std::int32_t k = 2 + (i + t) % 39;
        std::int32_t k1 = 0;
        std::int32_t k2 = 0;
        if (zones.Get_ResByIdZoneAndXOR_PIN(1 + k % 4, 5000 + k, k1, k2) != 1 || k1 != k) ++wrongAnswers;
        TKrnPersonKey copy;
        if (!keys.Get_KeyByPIN2(5000 + k, copy) || copy.Id_Key != k) ++wrongAnswers;
      }
      ++readersDone;
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 40; ++i) {
      TKrnPersonKey moved;
      moved.Id_Key = 1;
      moved.Id_Person = 2;
      moved.id_level = 8;
      moved.PIN = i % 2 == 0 ? 7001 : 5001;
      keys.UpdKey(moved);
    }
  });
  std::atomic<int> reloads{0};
  for (int i = 0; i < 3; ++i) {
    if (fDm->xKrnFillInMemPersonsAndKeys("crrReloadKeys")) ++reloads;
  }
  const bool finished = testing::WaitUntil([&] { return readersDone.load() == 4; }, std::chrono::minutes(2));
  if (!finished) {
    ADD_FAILURE() << "pass decisions did not finish";
    std::abort();  // threads still hold the caches: end here rather than hang
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(reloads.load(), 3);
  EXPECT_EQ(wrongAnswers.load(), 0);
  // The last reload put the database's PIN back.
  ASSERT_TRUE(fDm->xKrnFillInMemPersonsAndKeys("crrReloadKeys"));
  EXPECT_EQ(Decide(2, 5001), 1);
}

}  // namespace
}  // namespace qardoa::krn
