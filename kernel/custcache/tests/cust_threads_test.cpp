#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/tests/cust_fixture.h"

namespace qardoa::krn {
namespace {

using testing::Card;
using testing::CustCacheTest;

using CustThreads = CustCacheTest;

// Readers copy cards, look them up by number and read their long texts and password pairs
// while one writer adds cards, moves cards to other zones and swaps texts and passwords.
TEST_F(CustThreads, ReadersAndAWriterFinishWithWholeGroups) {
  constexpr std::int32_t kFirstCards = 2000;
  constexpr std::int32_t kRounds = 3000;
  for (std::int32_t id = 1; id <= kFirstCards; ++id) {
    TKrnCustRec card = Card(id, id / 4, id % 4);
    card.SetCustIndividualPassword("p0");
    card.SetCustPrevPassword("p0");
    card.AnotherCust_Ext.ObjHardware = MakeCustText("оборудование 0");
    Add(card);
  }
  std::atomic<bool> writing{true};
  std::atomic<std::int32_t> tornGroups{0};
  std::atomic<std::int64_t> reads{0};

  const auto reader = [&](std::int32_t Seed) {
    std::int32_t id = Seed;
    while (writing.load()) {
      id = id % kFirstCards + 1;
      TKrnCustRec copy;
      if (custs->Get_KrnCustRecById(id, &copy) && copy.ID_CUST != id) ++tornGroups;
      std::string prev;
      const std::string pass = custs->Get_CurAndPrevPasswords(id, prev);
      if (pass != prev) ++tornGroups;
      TCustText hardware, otkaz, route, description;
      custs->Get_CustLongTexts(id, hardware, otkaz, route, description);
      if (CustTextOf(hardware).rfind("оборудование ", 0) != 0) ++tornGroups;
      std::int32_t zone = -1;
      const std::int32_t num = custs->Get_CustNumById(id, zone);
      const std::int32_t found = custs->Get_CustIdByNum(num, zone);
      if (found != id && found != -1) ++tornGroups;  // -1: the card moved in between
      ++reads;
    }
  };
  std::vector<std::future<void>> readers;
  for (std::int32_t i = 0; i < 8; ++i) readers.push_back(std::async(std::launch::async, reader, i * 250));

  auto writer = std::async(std::launch::async, [&] {
    for (std::int32_t round = 1; round <= kRounds; ++round) {
      const std::int32_t id = round % kFirstCards + 1;
      const std::string text = std::to_string(round);
      custs->AddCust(Card(kFirstCards + round, 100000 + round), "writer");
      TKrnCustRec moved;
      if (custs->Get_KrnCustRecById(id, &moved)) {
        // Cards sharing a number never meet in one zone: each keeps its own range of zones.
        moved.CustZoneNum = 10 + (id % 4) * 7 + round % 7;
        custs->AddCust(moved, "writer");
      }
      custs->Set_CustLongTexts(id, MakeCustText("оборудование " + text), nullptr, nullptr, nullptr);
      custs->Set_PasswordsAndXO(id, "p" + text, "p" + text, round);
    }
    writing.store(false);
  });

  ASSERT_EQ(writer.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  for (auto& r : readers) ASSERT_EQ(r.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(tornGroups.load(), 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(custs->Get_CustsCount(), kFirstCards + kRounds);
}

// A lookup called back under a read hold goes through while a writer waits for the lock.
TEST_F(CustThreads, NestedLookupDoesNotWaitBehindAWaitingWriter) {
  Add(Card(1, 10, 1));
  Add(Card(2, 10, 2));
  std::future<bool> writer;
  std::int32_t nestedFound = 0;
  const TFuncCheckIds check = [&](std::int32_t, std::int32_t Id) {
    if (!writer.valid()) {
      writer = std::async(std::launch::async, [&] { return custs->AddCust(Card(3, 11), "writer"); });
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (custs->Store().WritersWaiting() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      EXPECT_EQ(custs->Store().WritersWaiting(), 1);
    }
    if (custs->Get_CustById(Id) != nullptr) ++nestedFound;
    return true;
  };
  Tabc ids;
  EXPECT_EQ(custs->Get_CustIdsByNum(10, ids, false, true, check), 2);
  EXPECT_EQ(nestedFound, 2);
  ASSERT_EQ(writer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(writer.get());
  EXPECT_EQ(custs->Get_CustIdByNum(11, -1), 3);
}

}  // namespace
}  // namespace qardoa::krn
