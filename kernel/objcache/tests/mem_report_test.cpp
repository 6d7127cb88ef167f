#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {
namespace {

using MemReport = CacheTest;

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = Text.find("\r\n"); at != std::string::npos; at = Text.find("\r\n", from)) {
    lines.push_back(Text.substr(from, at - from));
    from = at + 2;
  }
  EXPECT_EQ(from, Text.size()) << "every line ends with CR LF";
  return lines;
}

std::int64_t LastNumber(const std::string& Line) {
  const std::size_t blank = Line.rfind(' ');
  return std::stoll(Line.substr(blank + 1));
}

TEST_F(MemReport, AFreshCache) {
  std::uint64_t total = 12345;
  const std::string text = cache->GetMemInfo(total);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 10u);
  const std::int64_t index = static_cast<std::int64_t>(cache->Store().IdxCapacity()) * 40;
  EXPECT_EQ(lines[0], "Конфигурация: 0 из 786432, Страниц 0 из 48, всего памяти(Страницы + 5 индексов) " +
                          std::to_string(index));
  EXPECT_EQ(lines[3], "Таблица связей: 0 из 786432, всего памяти " + std::to_string(cache->Links().Capacity() * 20));
  EXPECT_EQ(lines[5], "Привязки звуков: 0 из 786432, всего памяти 24576");
  EXPECT_EQ(lines[6], "Список рассылки звуков: 0 из 786432, всего памяти 49152");
  EXPECT_EQ(lines[9], "Журнал заметок: 0 из 4096, всего памяти 49152");
  const std::vector<std::string> heads = {"Конфигурация: ", "Таблица строк: ", "Таблица маршрутизации: 0 из 8192, ",
                                          "Таблица связей: ", "Скрипты: ", "Привязки звуков: ",
                                          "Список рассылки звуков: ", "Таблица диапазонов: 0 из 16384, ",
                                          "Журнал TCP соединений: 0 из 65536, свободно: ", "Журнал заметок: "};
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(heads[i], 0), 0u) << lines[i];
    sum += static_cast<std::uint64_t>(LastNumber(lines[i]));
  }
  EXPECT_EQ(total, sum);
  EXPECT_EQ(cache->GetObjCount(), 0);
}

TEST_F(MemReport, FiguresFollowTheTables) {
  AddAll({Node(1).Type(152), Node(2).Par(1)});
  ASSERT_TRUE(cache->UpdateObjNote(2, "abc"));
  ASSERT_TRUE(cache->LinksSound_AddLinkInfo(TLinksSoundsByProfileTableRec{1, 2, 3}));
  std::uint64_t total = 0;
  const std::vector<std::string> lines = Lines(cache->GetMemInfo(total));
  ASSERT_EQ(lines.size(), 10u);
  const std::int64_t store = 40075264LL + static_cast<std::int64_t>(cache->Store().IdxCapacity()) * 40;
  EXPECT_EQ(lines[0], "Конфигурация: 2 из 786432, Страниц 1 из 48, всего памяти(Страницы + 5 индексов) " +
                          std::to_string(store));
  EXPECT_EQ(lines[5], "Привязки звуков: 1 из 786432, всего памяти 24576");
  EXPECT_EQ(lines[9], "Журнал заметок: 1 из 4096, всего памяти 49155");
  std::uint64_t sum = 0;
  for (const std::string& line : lines) sum += static_cast<std::uint64_t>(LastNumber(line));
  EXPECT_EQ(total, sum);
  EXPECT_EQ(cache->GetObjCount(), 2);
}

}  // namespace
}  // namespace qardoa::krn::testing
