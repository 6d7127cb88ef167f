#include "kernel/custcache/person_cache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/equipment_busy.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

TKrnPersonInfo Person(std::int32_t Id, const std::string& Surname = "Иванов", const std::string& Name = "Пётр",
                      const std::string& Patronymic = "Ильич") {
  TKrnPersonInfo person;
  person.Id_Person = Id;
  person.SetName3(Surname);
  person.SetName1(Name);
  person.SetName2(Patronymic);
  return person;
}

TKrnPersonKey Key(std::int32_t Person, std::int32_t Id, std::int64_t Pin) {
  TKrnPersonKey key;
  key.Id_Person = Person;
  key.Id_Key = Id;
  key.PIN = Pin;
  return key;
}

class PersonsCache : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnDiskFreeBytes = 1073741824;
    KrnLogXoAndKeys = true;
    std::filesystem::remove(LogFile());
  }
  void TearDown() override { KrnLogXoAndKeys = false; }

  static std::string LogFile() {
    return GetLogFolder("", "") + "logXoKey " + FormatDateTimeWith("yyyy_mm_dd", Now(), KrnFormatSettings) + ".log";
  }
  std::string Log() { return test::ReadFile(LogFile()); }

  std::vector<std::int32_t> Ids() { return cache.Get_PersonsIds(); }

  TkrnPersonsCache cache{4};
};

// The dumps send the records as they are stored: their layout is a wire format.
TEST(PersonRecords, LayoutOfTheDump) {
  EXPECT_EQ(sizeof(TKrnPersonInfo), 792u);
  EXPECT_EQ(sizeof(TKrnPersonKey), 80u);
  const std::pair<std::size_t, std::size_t> person[] = {
      {offsetof(TKrnPersonInfo, keyscount), 4},   {offsetof(TKrnPersonInfo, keys), 8},
      {offsetof(TKrnPersonInfo, fTABNUM), 408},   {offsetof(TKrnPersonInfo, fName1), 419},
      {offsetof(TKrnPersonInfo, fName2), 470},    {offsetof(TKrnPersonInfo, fName3), 521},
      {offsetof(TKrnPersonInfo, GENDER), 622},    {offsetof(TKrnPersonInfo, Dep), 624},
      {offsetof(TKrnPersonInfo, JOB), 628},       {offsetof(TKrnPersonInfo, groupId), 632},
      {offsetof(TKrnPersonInfo, IsDeleted), 636}, {offsetof(TKrnPersonInfo, Photo_id), 637},
      {offsetof(TKrnPersonInfo, fWORKPLACE), 641},
  };
  for (const auto& [actual, expected] : person) EXPECT_EQ(actual, expected);
  const std::pair<std::size_t, std::size_t> key[] = {
      {offsetof(TKrnPersonKey, PIN), 8},           {offsetof(TKrnPersonKey, IsEmergencyKey), 16},
      {offsetof(TKrnPersonKey, id_level), 20},     {offsetof(TKrnPersonKey, DeliveryDT), 24},
      {offsetof(TKrnPersonKey, ValidStopDT), 40},  {offsetof(TKrnPersonKey, Pass_type), 49},
      {offsetof(TKrnPersonKey, PathControl), 54},  {offsetof(TKrnPersonKey, Curr_Zone_id), 56},
      {offsetof(TKrnPersonKey, Curr_Reader_id), 60}, {offsetof(TKrnPersonKey, OWNER_TYPE), 72},
      {offsetof(TKrnPersonKey, KEY_TYPE), 76},
  };
  for (const auto& [actual, expected] : key) EXPECT_EQ(actual, expected);
}

TEST_F(PersonsCache, OrderedInsertReplacesAPresentId) {
  for (const std::int32_t id : {20, 5, 12}) EXPECT_TRUE(cache.AddPerson3(Person(id)));
  EXPECT_EQ(Ids(), (Tabc{5, 12, 20}));
  EXPECT_TRUE(cache.AddPerson3(Person(12, "Петров")));
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.Get_PersonFIO(12), "Петров Пётр Ильич");
  // Growth past the first capacity keeps the order.
  for (std::int32_t id = 100; id > 30; --id) cache.AddPerson3(Person(id));
  EXPECT_EQ(cache.Count(), 73);
  EXPECT_GE(cache.Capacity(), 73);
  EXPECT_NE(cache.Get_PersonById(31), nullptr);
}

TEST_F(PersonsCache, SmallerNewIdIsFoundAtOnceAndNoIdTwice) {
  cache.AddPerson(Person(10));
  cache.AddPerson(Person(30));
  EXPECT_TRUE(cache.AddPerson(Person(20)));
  EXPECT_EQ(Ids(), (Tabc{10, 20, 30}));
  EXPECT_NE(cache.Get_PersonById(20), nullptr);
  EXPECT_TRUE(cache.AddPerson2(Person(20, "Сидоров"), false));
  EXPECT_TRUE(cache.AddPerson2(Person(15), false));
  EXPECT_TRUE(cache.AddPerson2(Person(40), false));
  EXPECT_EQ(Ids(), (Tabc{10, 15, 20, 30, 40}));
  EXPECT_EQ(cache.Get_PersonFIO(20), "Сидоров Пётр Ильич");
  const std::string log = Log();
  EXPECT_NE(log.find("Не нашли ХО, добавляем id=20, кол-во: 2"), std::string::npos);
  EXPECT_NE(log.find("Добавление ХО c id=20, SearchPerson = False"), std::string::npos);
  EXPECT_NE(log.find("Добавляем id=15, кол-во: 3"), std::string::npos);
}

TEST_F(PersonsCache, KeysAddReplaceRefuseAndShift) {
  cache.AddPerson3(Person(7));
  for (std::int32_t k = 1; k <= 5; ++k) EXPECT_TRUE(cache.AddKeyToPerson(7, Key(7, k, 1000 + k)));
  EXPECT_FALSE(cache.AddKeyToPerson(7, Key(7, 6, 1006)));
  EXPECT_TRUE(cache.AddKeyToPerson(7, Key(7, 3, 2003)));
  std::int32_t slot = 9;
  EXPECT_EQ(cache.Get_PersonByPin(2003, slot)->Id_Person, 7);
  EXPECT_EQ(slot, 2);
  EXPECT_EQ(cache.Get_PersonByPin(1006, slot), nullptr);
  EXPECT_EQ(slot, -1);

  cache.AddPerson3(Person(8));
  for (std::int32_t k = 1; k <= 3; ++k) cache.AddKeyToPerson(8, Key(8, 10 + k, 10 + k));
  EXPECT_TRUE(cache.DelKeyFromPerson(8, 11));
  EXPECT_FALSE(cache.DelKeyFromPerson(8, 11));
  const TKrnPersonInfo* person = cache.Get_PersonById(8);
  EXPECT_EQ(person->keyscount, 2);
  EXPECT_EQ(person->keys[0].Id_Key, 12);
  EXPECT_EQ(person->keys[1].Id_Key, 13);
  const std::string log = Log();
  EXPECT_EQ(log.find("1006"), std::string::npos);  // no PIN in the log
  EXPECT_EQ(log.find("2003"), std::string::npos);
  EXPECT_NE(log.find("Удаление ключа у ХО, idKey=11, idXo=8"), std::string::npos);
}

TEST_F(PersonsCache, TableVersion) {
  const std::int32_t start = cache.TableVersion();
  EXPECT_FALSE(cache.AddKeyToPerson(99, Key(99, 1, 1)));
  EXPECT_EQ(cache.TableVersion(), start + 1);
  EXPECT_FALSE(cache.DelPerson(99, false));
  EXPECT_EQ(cache.TableVersion(), start + 1);
  EXPECT_FALSE(cache.DelKeyFromPerson(99, 1));
  EXPECT_EQ(cache.TableVersion(), start + 2);
  cache.AddPerson3(Person(1));
  EXPECT_TRUE(cache.DelPerson(1, false));
  EXPECT_EQ(cache.TableVersion(), start + 4);
  cache.Sweep();
  EXPECT_EQ(cache.TableVersion(), start + 4);
  EXPECT_TRUE(cache.ClearAll());
  EXPECT_EQ(cache.TableVersion(), 0);
}

TEST_F(PersonsCache, MarkedHoldersStayUntilOneSweepRemovesThemAll) {
  for (std::int32_t id = 1; id <= 5; ++id) cache.AddPerson3(Person(id));
  EXPECT_TRUE(cache.DelPerson(1, false));
  EXPECT_TRUE(cache.DelPerson(2, false));
  EXPECT_EQ(Ids(), (Tabc{1, 2, 3, 4, 5}));
  TKrnMemoryStream ms;
  EXPECT_TRUE(cache.SaveAllPersons2MS(ms));
  EXPECT_EQ(ms.Bytes.size(), 5u * 792u);
  EXPECT_TRUE(cache.DelPerson(5, true));
  EXPECT_EQ(Ids(), (Tabc{3, 4}));
  EXPECT_FALSE(cache.DelPerson(7, false));
  const std::string log = Log();
  EXPECT_NE(log.find("Нашли ХО для удаления Id=5, sweepon = -1"), std::string::npos);
  EXPECT_NE(log.find("Не нашли ХО для удаления Id=7, sweepon = 0"), std::string::npos);
  EXPECT_NE(log.find("Чистим кэш i=0, idXo=1, count=5 "), std::string::npos);
  EXPECT_NE(log.find("Чистим кэш i=0, idXo=2, count=4 "), std::string::npos);
  EXPECT_NE(log.find("Чистим кэш i=2, idXo=5, count=3 "), std::string::npos);
  cache.ClearAll();
  cache.Sweep();
  EXPECT_FALSE(cache.SaveAllPersons2MS(ms));
  EXPECT_TRUE(ms.Bytes.empty());
}

TEST_F(PersonsCache, NameTexts) {
  cache.AddPerson3(Person(1, "Иванов", "Пётр", ""));
  cache.AddPerson3(Person(2, "Смирнова", "", ""));
  std::string longSurname(70, 'S');
  longSurname.append("ё");
  cache.AddPerson3(Person(3, longSurname, "Анна", "Юрьевна"));
  EXPECT_EQ(cache.Get_PersonFIO(1), "Иванов Пётр");
  EXPECT_EQ(cache.Get_PersonFIO_Thrsafe(1), "Иванов Пётр");
  EXPECT_EQ(cache.Get_PersonFIO_Short(1), "Иванов П.");
  EXPECT_EQ(cache.Get_PersonFIO_Short(2), "Смирнова");
  EXPECT_EQ(cache.Get_PersonFIO_Short_Thrsafe(3), longSurname.append(" А. Ю."));
  EXPECT_EQ(cache.Get_PersonFamily_Trim(3), std::string(64, 'S'));
  EXPECT_EQ(cache.Get_PersonFIO(4), "");
  EXPECT_EQ(cache.Get_PersonFIO_Short(4), "");
}

TEST_F(PersonsCache, ListsAndProcessing) {
  for (std::int32_t id = 1; id <= 4; ++id) {
    TKrnPersonInfo person = Person(id);
    person.JOB = id % 2;
    cache.AddPerson3(person);
  }
  EXPECT_EQ(cache.Get_PersonsIdsJobID(1), (Tabc{1, 3}));
  std::int32_t calls = 0;
  cache.ProcessPerson([&](TKrnPersonInfo* P) { calls += P->Id_Person; }, 0);
  EXPECT_EQ(calls, 10);
  cache.ProcessPerson([&](TKrnPersonInfo* P) { P->groupId = 77; }, 3);
  EXPECT_EQ(cache.Get_PersonByIdSafe(3)->groupId, 77);
  cache.ProcessPerson([&](TKrnPersonInfo*) { ++calls; }, 9);
  EXPECT_EQ(calls, 10);
  cache.SortById();
  std::int64_t total = 0;
  const std::string report = cache.GetMemInfo(total);
  EXPECT_EQ(report, "ХО: 4 из 262144, всего памяти " + std::to_string(total));
  EXPECT_EQ(total, cache.Capacity() * 792);
}

TEST_F(PersonsCache, DumpIntoTheBigBuffer) {
  cache.AddPerson3(Person(1));
  cache.AddPerson3(Person(2, "Кузнецов"));
  CreateBigBufLock();
  const SyncWriteGuard guard(*BigBufLock());
  InitBigBuf(16);
  std::uint8_t* buf = BigBuf();
  std::int32_t size = 0;
  ASSERT_TRUE(cache.SaveAllPersons2Buf(buf, size));
  EXPECT_EQ(size, 2 * 792);
  EXPECT_EQ(buf, BigBuf());
  TKrnPersonInfo second;
  std::memcpy(&second, buf + 792, sizeof second);
  EXPECT_EQ(second.Id_Person, 2);
  EXPECT_EQ(second.Name3(), "Кузнецов");
  std::uint8_t* none = nullptr;
  EXPECT_FALSE(cache.SaveAllPersons2Buf(none, size));
}

TEST(PersonsCacheInstance, InitAndDispose) {
  EXPECT_EQ(kpersons.load(), nullptr);
  InitKrnPersonsCache(50000);
  ASSERT_NE(kpersons.load(), nullptr);
  EXPECT_EQ(kpersons.load()->Capacity(), 50000);
  DisposeKrnPersonsCache();
  EXPECT_EQ(kpersons.load(), nullptr);
}

}  // namespace
}  // namespace qardoa::krn
