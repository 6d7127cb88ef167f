#include "framework/text/text_case.h"

#include <gtest/gtest.h>

#include <clocale>

namespace qardoa {
namespace {

struct TCaseRow {
  const char* Text;
  const char* Upper;
};

TEST(TextCaseTest, UpperCasesLatinGreekAndCyrillicByOurTable) {
  // The C library's locale plays no part.
  std::setlocale(LC_ALL, "C");
  const TCaseRow rows[] = {
      {"replicator", "REPLICATOR"},
      {"Папка архивов ленты", "ПАПКА АРХИВОВ ЛЕНТЫ"},
      {"ёлка ЁЖ", "ЁЛКА ЁЖ"},
      {"ґанок її", "ҐАНОК ЇЇ"},
      {"über élan ÿ", "ÜBER ÉLAN Ÿ"},
      {"łódź", "ŁÓDŹ"},
      {"σοφός", "ΣΟΦΌΣ"},
      {"{arch>anf}.path_1", "{ARCH>ANF}.PATH_1"},
      {"ß × ÷ 日本", "ß × ÷ 日本"},
      {"bad \xFF\xC3 byte", "BAD \xFF\xC3 BYTE"},
      {"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(UpperCaseText(row.Text), row.Upper);
  }
}

TEST(TextCaseTest, SameTextIgnoresLetterCaseOnly) {
  EXPECT_TRUE(SameTextIgnoreCase("Конфигурация", "КОНФИГУРАЦИЯ"));
  EXPECT_TRUE(SameTextIgnoreCase("db_password", "DB_PASSWORD"));
  EXPECT_FALSE(SameTextIgnoreCase("ключ", "ключи"));
  EXPECT_FALSE(SameTextIgnoreCase("е", "ё"));
}

}  // namespace
}  // namespace qardoa
