#include "kernel/objcache/tcp_connection_log.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

// 10.0.0.N as the connection's address word: the first octet in the low byte.
constexpr std::uint32_t Ip(std::uint32_t Last) { return 10u | (Last << 24); }

TEST(TcpConList, NoKeyOrNoObjectChangesNothing) {
  TTcpConList log;
  EXPECT_FALSE(log._ConList_UpdateInfo(Ip(1), 0, 7));
  EXPECT_FALSE(log._ConList_UpdateInfo(0u, 5000, 7));
  EXPECT_FALSE(log._ConList_UpdateInfo(Ip(1), 5000, 0));
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(log._ConList_GetLastId(Ip(1), 5000), -1);
  EXPECT_FALSE(log._ConList_FreeConInfo(Ip(1), 5000, 7));
}

TEST(TcpConList, AnObjectKeepsOneConnection) {
  TTcpConList log;
  ASSERT_TRUE(log._ConList_UpdateInfo(Ip(1), 5000, 7));
  ASSERT_TRUE(log._ConList_UpdateInfo(Ip(1), 5000, 7));
  ASSERT_TRUE(log._ConList_UpdateInfo(Ip(2), 5000, 7));
  EXPECT_EQ(log._ConList_GetLastId(Ip(1), 5000), -1);
  EXPECT_EQ(log._ConList_GetLastId(Ip(2), 5000), 7);
  EXPECT_EQ(log.Count(), 1);
}

TEST(TcpConList, LowestObjectOnASocketAnswersAndReleaseWorks) {
  TTcpConList log;
  ASSERT_TRUE(log._ConList_UpdateInfo(Ip(3), 80, 9));
  ASSERT_TRUE(log._ConList_UpdateInfo(Ip(3), 80, 4));
  EXPECT_EQ(log._ConList_GetLastId(Ip(3), 80), 4);
  EXPECT_TRUE(log._ConList_FreeConInfo(Ip(3), 80, 4));
  EXPECT_FALSE(log._ConList_FreeConInfo(Ip(3), 80, 4));
  EXPECT_EQ(log._ConList_GetLastId(Ip(3), 80), 9);
  // The released entry is reused, not a new one taken.
  const std::int32_t size = log.ConList_Size();
  ASSERT_TRUE(log._ConList_UpdateInfo(Ip(4), 80, 5));
  EXPECT_EQ(log.ConList_Size(), size);
}

TEST(TcpConList, OverflowClearsTheLog) {
  testing::TestLogFolder();
  TTcpConList log;
  for (std::int32_t i = 1; i <= kConListMaxEntries; ++i) {
    ASSERT_TRUE(log._ConList_UpdateInfo(Ip(1), i, i));
  }
  EXPECT_EQ(log.Count(), kConListMaxEntries);
  EXPECT_EQ(log.ConList_Size(), 31 * 32768 + 0x108000);
  ASSERT_TRUE(log._ConList_UpdateInfo(Ip(2), 1, 70000));
  EXPECT_EQ(log.Count(), 1);
  EXPECT_EQ(log._ConList_GetLastId(Ip(2), 1), 70000);
  EXPECT_EQ(log._ConList_GetLastId(Ip(1), 1), -1);
  EXPECT_EQ(log.ConList_Size(), 0x108000);
  EXPECT_NE(testing::ErrorLog().find("Переполнение журнала TCP соединений.Очищаем..."), std::string::npos);
}

TEST(DevConInfo, RowsAreKeptInOrderAndReplaced) {
  TDevConInfoTab tab;
  for (std::int32_t id : {10, 30, 20, 5}) ASSERT_TRUE(tab.AddTempDevConInfo(TDevConInfoRec{id, id * 2, 0, 0, 0}));
  ASSERT_TRUE(tab.AddTempDevConInfo(TDevConInfoRec{20, 99, 0, 0, 0}));
  EXPECT_EQ(tab.Count(), 4);
  EXPECT_EQ(tab.Capacity(), 32768);
  ASSERT_NE(tab.GetTempDevConInfo(20), nullptr);
  EXPECT_EQ(tab.GetTempDevConInfo(20)->ComDevId, 99);
  EXPECT_EQ(tab.GetTempDevConInfo(5)->ComDevId, 10);
  EXPECT_EQ(tab.GetTempDevConInfo(15), nullptr);
  tab.ClearTempDevConInfoTab();
  EXPECT_EQ(tab.Count(), 0);
  EXPECT_EQ(tab.GetTempDevConInfo(20), nullptr);
}

}  // namespace
}  // namespace qardoa::krn
