// The journal's own time value: milliseconds since 1970-01-01 00:00:00 of the wall clock
// the caller chose, turned into calendar fields by plain Gregorian arithmetic (no time
// zone, no locale) and written through a pattern of yyyy, MM, dd, HH, mm and ss tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::helpers {

class DateTime {
 public:
  explicit DateTime(std::int64_t Millis) : fMillis(Millis) {}

  std::int64_t millis() const { return fMillis; }
  // Every token of Pattern replaced, left to right; other characters stay as they are.
  std::string format(std::string_view Pattern) const;
  static bool isLeapYear(std::int32_t Year);

 private:
  std::int64_t fMillis;
};

}  // namespace qardoa::helpers
