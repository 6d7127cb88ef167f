#include "helpers/qrdaux/date_time.h"

#include <gtest/gtest.h>

namespace qardoa::helpers {
namespace {

TEST(DateTimeTest, FormatsByCalendarArithmetic) {
  struct Case {
    std::int64_t Millis;
    const char* Text;
  };
  const Case cases[] = {
      {0, "01.01.1970 00:00:00"},
      {951'782'400'000, "29.02.2000 00:00:00"},
      {951'868'799'999, "29.02.2000 23:59:59"},
      {4'107'542'399'000, "28.02.2100 23:59:59"},
      {1'704'067'199'000, "31.12.2023 23:59:59"},
      {1'704'067'200'000, "01.01.2024 00:00:00"},
      {253'402'300'799'000, "31.12.9999 23:59:59"},
      {253'402'300'800'000, "01.01.10000 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateTime(c.Millis).format("dd.MM.yyyy HH:mm:ss"), c.Text);
}

TEST(DateTimeTest, PatternTokens) {
  const DateTime t(951'868'799'999);
  EXPECT_EQ(t.format("no tokens here"), "no tokens here");
  EXPECT_EQ(t.format("yyyy-MM-dd"), "2000-02-29");
  EXPECT_EQ(t.format("HHmmss"), "235959");
  EXPECT_EQ(t.format("MMM"), "02M");
  EXPECT_EQ(t.format("M yy"), "M yy");
  EXPECT_EQ(t.format("yyyyy"), "2000y");
}

TEST(DateTimeTest, LeapYears) {
  for (const int year : {2000, 2024, 2400}) EXPECT_TRUE(DateTime::isLeapYear(year)) << year;
  for (const int year : {1900, 2023, 2100}) EXPECT_FALSE(DateTime::isLeapYear(year)) << year;
}

}  // namespace
}  // namespace qardoa::helpers
