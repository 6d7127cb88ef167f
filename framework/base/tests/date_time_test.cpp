#include "framework/base/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "framework/base/exceptions.h"

namespace qardoa {
namespace {

constexpr std::uint32_t kDayMs = 86400000u;

TEST(DateTime, EncodeDecodeRoundTrip) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_EQ(EncodeDate(2000, 3, 1), 36586.0);
  const TDateTime v = EncodeDateTime(2024, 2, 29, 23, 59, 58, 999);
  const TDateTimeParts p = DecodeDateTime(v);
  EXPECT_EQ(p.Year, 2024);
  EXPECT_EQ(p.Month, 2);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.Hour, 23);
  EXPECT_EQ(p.Minute, 59);
  EXPECT_EQ(p.Second, 58);
  EXPECT_EQ(p.MilliSecond, 999);
  EXPECT_EQ(p.DayOfWeek, 5);  // Thursday
  EXPECT_EQ(DecodeDateTime(0).DayOfWeek, 7);  // Saturday

  // Before the epoch the fraction's magnitude is the time of day.
  const TDateTimeParts before = DecodeDateTime(-1.25);
  EXPECT_EQ(before.Day, 29);
  EXPECT_EQ(before.Month, 12);
  EXPECT_EQ(before.Year, 1899);
  EXPECT_EQ(before.Hour, 6);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);

  TDateTime out = 0;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
  EXPECT_THROW(EncodeDate(2023, 13, 1), Exception);
  // Nonsense values decode to zeros instead of garbage.
  EXPECT_EQ(DecodeDateTime(NAN).Year, 0);
}

TEST(DateTime, LocalClockConversions) {
  ::setenv("TZ", "Europe/Moscow", 1);
  ::tzset();
  const TDateTime v = EncodeDateTime(2021, 6, 15, 12, 30, 45, 250);
  const auto point = DateTimeToSystemTime(v);
  EXPECT_EQ(std::chrono::system_clock::to_time_t(point), 1623749445);  // 09:30:45 UTC
  EXPECT_DOUBLE_EQ(SystemTimeToDateTime(point), v);
  const TDateTime now = Now();
  EXPECT_LT(std::fabs(now - SystemTimeToDateTime(std::chrono::system_clock::now())), 1.0 / 86400);
  EXPECT_EQ(Date(), std::trunc(Now()));
  ::unsetenv("TZ");
  ::tzset();
}

TEST(DateTime, TimeUnitToMs) {
  EXPECT_EQ(TimeUnitToMs(7, DTUnit::Milliseconds), 7u);
  EXPECT_EQ(TimeUnitToMs(3, DTUnit::Seconds), 3000u);
  EXPECT_EQ(TimeUnitToMs(2, DTUnit::Minutes), 120000u);
  EXPECT_EQ(TimeUnitToMs(1, DTUnit::Hours), 3600000u);
  EXPECT_EQ(TimeUnitToMs(2, DTUnit::Days), 2 * kDayMs);
  EXPECT_EQ(TimeUnitToMs(50, DTUnit::Days), static_cast<std::uint32_t>(50ull * kDayMs));
  EXPECT_EQ(TimeUnitToMs(1, DTUnit::Months), 30 * kDayMs);
  EXPECT_EQ(TimeUnitToMs(1, DTUnit::Years), static_cast<std::uint32_t>(365ull * kDayMs));
  try {
    TimeUnitToMs(1, static_cast<DTUnit>(7));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "DTUnit = 7");
  }
}

TEST(DateTime, UnixConversions) {
  EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 1)), 0);
  EXPECT_EQ(UnixToDateTime(86400), 25570.0);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000)), 1700000000);
  EXPECT_EQ(DateTimeToUnix(25569 + 0.4 / 86400), 0);
  EXPECT_EQ(DateTimeToUnix(25569 + 0.6 / 86400), 1);
  EXPECT_EQ(DateTimeToUnix(25568), -86400);
}

TEST(DateTime, SpanTexts) {
  const std::uint32_t dhms = kDayMs + 3600000 + 60000 + 1000;
  EXPECT_EQ(MsToStr(dhms), "25:01:01");
  EXPECT_EQ(MsToStr(INFINITE), "INFINITE");
  EXPECT_EQ(MsToStr(0), "00:00:00");
  EXPECT_EQ(TimeToStrHMS(1.5, true), "12:00:00");
  EXPECT_EQ(TimeToStrHMS(1.5, false), "36:00:00");
  EXPECT_EQ(TimeToStrHMSms(MsToDateTime(3723004), false), "01:02:03:::004");
  EXPECT_DOUBLE_EQ(MsToDateTime(kDayMs / 2), 0.5);
}

TEST(DateTime, TimeOfDayReaders) {
  const TDateTime def = 0.123;
  struct Case {
    const char* text;
    TDateTime hms;
    TDateTime hm;
  };
  const Case cases[] = {
      {"24:00:00", def, EncodeTime(0, 0, 0, 0)},
      {"at 07:05:09 daily", EncodeTime(7, 5, 9, 0), EncodeTime(7, 5, 0, 0)},
      {"23:59", def, EncodeTime(23, 59, 0, 0)},
      {"7:05:09", def, EncodeTime(5, 9, 0, 0)},
      {"12:60:00", def, def},
      {"x124:10:10", def, EncodeTime(10, 10, 0, 0)},
      {"99:99 10:20:30", EncodeTime(10, 20, 30, 0), EncodeTime(10, 20, 0, 0)},
      {"", def, def},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(StrToTimeDef(c.text, def), c.hms) << c.text;
    EXPECT_DOUBLE_EQ(StrToTimeHMDef(c.text, def), c.hm) << c.text;
  }
}

TEST(DateTime, StampsAndTexts) {
  const TDateTime v = EncodeDateTime(2024, 3, 7, 8, 9, 5, 42);
  EXPECT_EQ(DateTimeToStamp(v), "20240307_08-09");
  EXPECT_EQ(DateTimeToStampSec(v), "20240307_080905");
  EXPECT_EQ(DateTimeToStrOrEmpty("-", 0), "-");
  EXPECT_EQ(DateTimeToStrOrEmpty("-", v), "07.03.2024 08:09:05");
  EXPECT_EQ(DateToStrOrEmpty("", v), "07.03.2024");
  EXPECT_EQ(DateToStrOrEmpty("none", 0), "none");
  EXPECT_EQ(DateTimeToDefaultStrOrEmpty("", v), "07.03.2024 08:09:05");
  EXPECT_EQ(DateTimeToDefaultStrOrEmpty("", EncodeDate(2024, 3, 7)), "07.03.2024");
}

TEST(DateTime, FormatDT) {
  const TDateTime v = EncodeDateTime(2024, 3, 7, 15, 4, 5, 6);
  struct Case {
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-07 15:04:05.006"},
      {"dd.mm.yy h:m", "07.03.24 15:4"},
      {"d/m/yyyy", "7.3.2024"},
      {"hh:mm", "15:04"},
      {"ddd dd mmm", "Thu 07 Mar"},
      {"dddd, mmmm", "Thursday, March"},
      {"h:nn am/pm", "3:04 pm"},
      {"hh 'at' \"yyyy\"", "15 at yyyy"},
      {"c", "07.03.2024 15:04:05"},
      {"ddddd t", "07.03.2024 15:04"},
      {"tt z", "15:04:05 6"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDT(c.format, v), c.expected) << c.format;
}

}  // namespace
}  // namespace qardoa
