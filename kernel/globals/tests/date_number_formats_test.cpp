#include "kernel/globals/date_number_formats.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"

namespace qardoa::krn {
namespace {

// Zone tests run in a fixed zone whatever the machine's.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* Zone) {
    if (const char* old = ::getenv("TZ")) fOld = old;
    ::setenv("TZ", Zone, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (fOld.empty()) ::unsetenv("TZ");
    else ::setenv("TZ", fOld.c_str(), 1);
    ::tzset();
  }

 private:
  std::string fOld;
};

TEST(DateNumberFormats, DateTimeTexts) {
  const TDateTime day = EncodeDate(2024, 3, 1);
  EXPECT_EQ(FloatToKrnStr(day + 0.5), "01.03.2024 12:00:00");
  EXPECT_EQ(FloatToKrnStr(day), "01.03.2024 00:00:00");
  EXPECT_EQ(FloatToKrnStrDef("нет", 0), "нет");
  EXPECT_EQ(DateTimeToKrnStr(day + 0.5), "01.03.2024");
  const TDateTime at = EncodeDateTime(2024, 3, 1, 7, 8, 9, 45);
  EXPECT_EQ(FormatDateTimeKrn(true, at), "07:08:09");
  EXPECT_EQ(FormatDateTimeKrn(false, at), "07:08:09");
  EXPECT_EQ(TimeToLogStr(at), "07:08:09:045");
  EXPECT_EQ(DateTimeToLogStr(at), "2024.03.01 07:08:09:045");
  EXPECT_EQ(DateTimeToFileStamp(true, at), "20240301070809");
  EXPECT_EQ(DateTimeToFileStamp(false, at), "202403010708");
  EXPECT_EQ(FormatDateTimeWith("dd-mmm-yy", EncodeDate(2023, 5, 9), KrnMonthFormatSettings),
            "09-май-23");
}

TEST(DateNumberFormats, RelativeTexts) {
  const TDateTime minuteAgo = Now() - 1.0 / (24 * 60);
  const std::string timeOnly = DateTimeToStr37(false, minuteAgo);
  // Just after midnight a minute ago is yesterday.
  if (DecodeDateTime(minuteAgo).Day == DecodeDateTime(Now()).Day) {
    EXPECT_EQ(timeOnly.size(), 8u) << timeOnly;
    const std::string dated = DateTimeToStr37(true, minuteAgo);
    EXPECT_EQ(dated, FormatDateTimeWith("dd-mmm", minuteAgo, KrnDayMonthFormatSettings) + " " +
                         timeOnly);
  }
  const TDateTimeParts now = DecodeDateTime(Now());
  const TDateTime lastYear = EncodeDateTime(now.Year - 1, 12, 31, 23, 0, 0, 0);
  EXPECT_EQ(DateTimeToStr37(false, lastYear),
            "31-дек-" + std::to_string((now.Year - 1) % 100) + " 23:00:00");
  EXPECT_EQ(DateTimeToStr37(false, 0), "");
}

TEST(DateNumberFormats, Durations) {
  const double hour = 1.0 / 24;
  const double second = 1.0 / 86400;
  EXPECT_EQ(DurationToStr(2 * hour), "2ч.");
  EXPECT_EQ(DurationToStr(1.5), "12ч.");
  EXPECT_EQ(DurationToStr(0), "0с.");
  EXPECT_EQ(DurationToStr(-1), "0с.");
  EXPECT_EQ(DurationToStr(hour + 5 * 60 * second + 3 * second), "1ч.5м.3с.");
  EXPECT_EQ(DurationToStr(second / 2), "");
  EXPECT_EQ(DurationToStr(2), "");
  EXPECT_EQ(getHoursAndMinutes(hour + 5 * 60 * second), "1 ч. 05 мин.");
  EXPECT_EQ(getHoursAndMinutes(7 * 60 * second), "07 мин.");
}

TEST(DateNumberFormats, Parsing) {
  EXPECT_EQ(StrToFloatDefKrn("01.03.2024 12:00:00"), EncodeDate(2024, 3, 1) + 0.5);
  EXPECT_EQ(StrToFloatDefKrn("01.03.2024"), EncodeDate(2024, 3, 1));
  EXPECT_EQ(StrToFloatDefKrn(""), 0);
  EXPECT_EQ(StrToFloatDefKrn("31.02.2024"), 0);
  EXPECT_EQ(StrToFloatDefKrn("01.03.2024 25:00:00"), 0);
  EXPECT_EQ(StrToDateTimeKrn("01.03.2024"), EncodeDate(2024, 3, 1));
  EXPECT_EQ(StrToDateTimeKrn("2024-03-01"), 0);
  EXPECT_EQ(StrToTimeKrn("07:30:00"), EncodeTime(7, 30, 0, 0));
  EXPECT_THROW(StrToTimeKrn("7.30"), EConvertError);
}

TEST(DateNumberFormats, Zones) {
  ZoneGuard zone("MSK-3");
  const TDateTime noon = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);
  EXPECT_NEAR(UTCToLocalTime(noon), noon + 3.0 / 24, 1e-9);
  EXPECT_NEAR(LocalToUTC(noon), noon - 3.0 / 24, 1e-9);
  std::uint16_t offset = 0;
  LocalToUTCTime(offset, noon);
  EXPECT_EQ(offset, 10800);
  EXPECT_EQ(GetUTCOffsetMinutes(), 3);
  EXPECT_NEAR(AddMinutes(90, noon), noon + 1.5 / 24, 1e-9);
  ZoneGuard india("IST-5:30");
  EXPECT_EQ(GetUTCOffsetMinutes(), 5);
}

TEST(DateNumberFormats, Periods) {
  const double today = Date();
  EXPECT_TRUE(IsTodayInPeriod(today - 1, 0));
  EXPECT_TRUE(IsTodayInPeriod(today + 0.9, today + 0.1));
  EXPECT_FALSE(IsTodayInPeriod(today + 1, 0));
  EXPECT_FALSE(IsTodayInPeriod(today - 5, today - 1));
  TDtInt period;
  SetDtInt(period, 5, 6);
  EXPECT_TRUE(period.fValid);
  SetDtInt(period, 0, 6);
  EXPECT_FALSE(period.fValid);
  ClearDtInt(period);
  EXPECT_EQ(period.fDtEnd, 0);
}

TEST(DateNumberFormats, ObjectNumbers) {
  EXPECT_EQ(Cust_GetNumStr(12, 3, 0, '.', 2), "12.03");
  EXPECT_EQ(Cust_GetNumStr(12, 3, 0, '-', 0), "12-3");
  EXPECT_EQ(Cust_GetNumStr(-1, 3, 0, '.', 2), "");
  EXPECT_EQ(Cust_GetNumStr(5, -1, 4, '.', 0), "   5");
  std::int32_t num = 0;
  std::int32_t sub = 0;
  EXPECT_TRUE(Cust_ParseNumStr("12.", num, sub));
  EXPECT_EQ(num, 12);
  EXPECT_EQ(sub, -1);
  EXPECT_TRUE(Cust_ParseNumStr(" 7.04 ", num, sub));
  EXPECT_EQ(num, 7);
  EXPECT_EQ(sub, 4);
  EXPECT_TRUE(Cust_ParseNumStr("15", num, sub));
  EXPECT_EQ(num, 15);
  EXPECT_EQ(sub, -1);
  EXPECT_FALSE(Cust_ParseNumStr("a.1", num, sub));
  EXPECT_FALSE(Cust_ParseNumStr("x", num, sub));
  EXPECT_FALSE(Cust_ParseNumStr("", num, sub));
}

TEST(DateNumberFormats, Numbers) {
  EXPECT_EQ(IntToStrGrouped(999), "999");
  EXPECT_EQ(IntToStrGrouped(1000), "1 000");
  EXPECT_EQ(IntToStrGrouped(1234567), "1 234 567");
  EXPECT_EQ(IntToStrGrouped(0), "0");
  EXPECT_EQ(NormalizeDecimalSep("1,5,6"), "1.5.6");
}

TEST(DateNumberFormats, Coordinates) {
  const TLatLon nmea{55.3000, 37.1500};
  const TLatLon degrees = NMEA2TAIP(nmea);
  EXPECT_DOUBLE_EQ(degrees.Lat, 55.5);
  EXPECT_DOUBLE_EQ(degrees.Lon, 37.25);
  EXPECT_EQ(CalculateUnRect2(nmea, nmea, true), 0);
  const TLatLon a{55.0, 37.0};
  const TLatLon b{56.0, 37.0};
  EXPECT_NEAR(CalculatePath(a, b, false), 2 * 3.141592653589793 * 6356.863 / 360, 1e-9);
  EXPECT_EQ(CalculateUnRect2(a, b, false), 110948);
}

}  // namespace
}  // namespace qardoa::krn
