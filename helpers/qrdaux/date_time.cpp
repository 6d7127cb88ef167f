#include "helpers/qrdaux/date_time.h"

#include <array>
#include <cstdio>

namespace qardoa::helpers {
namespace {

struct CalendarFields {
  std::int64_t Year = 1970;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

bool IsLeap(std::int64_t Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

CalendarFields FieldsOf(std::int64_t Millis) {
  constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::int64_t days = Millis / 86'400'000;
  const std::int64_t seconds = Millis / 1000 - days * 86'400;
  CalendarFields f;
  // Whole 400-year cycles first, so far times take no longer than near ones.
  constexpr std::int64_t kCycleDays = 146'097;
  if (days >= kCycleDays) {
    f.Year += days / kCycleDays * 400;
    days %= kCycleDays;
  }
  for (;;) {
    const int length = IsLeap(f.Year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++f.Year;
  }
  const bool leap = IsLeap(f.Year);
  for (int m = 0; m < 12; ++m) {
    const int length = kMonthDays[m] + (m == 1 && leap ? 1 : 0);
    if (days < length) break;
    days -= length;
    ++f.Month;
  }
  f.Day = static_cast<int>(days) + 1;
  f.Hour = static_cast<int>(seconds / 3600);
  f.Minute = static_cast<int>(seconds % 3600 / 60);
  f.Second = static_cast<int>(seconds % 60);
  return f;
}

std::string ReplaceAll(std::string Text, std::string_view Token, const std::string& Value) {
  for (std::size_t at = Text.find(Token); at != std::string::npos;
       at = Text.find(Token, at + Value.size()))
    Text.replace(at, Token.size(), Value);
  return Text;
}

std::string TwoDigits(int Value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", Value);
  return text;
}

}  // namespace

bool DateTime::isLeapYear(std::int32_t Year) { return IsLeap(Year); }

std::string DateTime::format(std::string_view Pattern) const {
  const CalendarFields f = FieldsOf(fMillis);
  char year[24];
  std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(f.Year));
  std::string text(Pattern);
  text = ReplaceAll(std::move(text), "yyyy", year);
  text = ReplaceAll(std::move(text), "MM", TwoDigits(f.Month));
  text = ReplaceAll(std::move(text), "dd", TwoDigits(f.Day));
  text = ReplaceAll(std::move(text), "HH", TwoDigits(f.Hour));
  text = ReplaceAll(std::move(text), "mm", TwoDigits(f.Minute));
  text = ReplaceAll(std::move(text), "ss", TwoDigits(f.Second));
  return text;
}

}  // namespace qardoa::helpers
