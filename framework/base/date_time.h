// The framework's date-time value and its conversions.
//
// TDateTime is a 64-bit float of days since 30 December 1899, local time; the fraction is
// the time of day and 0 means "no date". Files and messages carry the same value as an
// IEEE 754 double. Dates before 1899-12-30 are negative with the time of day as the
// magnitude of the fraction (-1.25 is 29 December 1899 06:00).
//
// Every part of the system converts through this module; nothing else does calendar maths.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa {

using TDateTime = double;

inline constexpr std::int64_t MSecsPerDay = 86400000;
inline constexpr std::int64_t SecsPerDay = 86400;
inline constexpr TDateTime UnixDateDelta = 25569;  // 1970-01-01 as a TDateTime

// A time-out in milliseconds with no limit.
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

struct TDateTimeParts {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int MilliSecond = 0;
  int DayOfWeek = 0;  // 1 Sunday … 7 Saturday
};

// Calendar encoding; the Try forms answer false for an invalid date or time, the others
// raise Exception.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
bool TryEncodeTime(int Hour, int Minute, int Second, int MilliSecond, TDateTime& Result);
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                         int MilliSecond);
// Decodes to the nearest millisecond.
TDateTimeParts DecodeDateTime(TDateTime Value);

TDateTime DateOf(TDateTime Value);
TDateTime TimeOf(TDateTime Value);

// Local wall-clock time.
TDateTime Now();
TDateTime Date();
TDateTime SystemTimeToDateTime(std::chrono::system_clock::time_point Point);
std::chrono::system_clock::time_point DateTimeToSystemTime(TDateTime Value);

// Whole milliseconds from A to B (B - A), rounded to the nearest.
std::int64_t MilliSecondsBetween(TDateTime A, TDateTime B);
TDateTime IncMilliSecond(TDateTime Value, std::int64_t Amount);

// Time units of settings and time-outs.
enum class DTUnit : std::uint8_t {
  Milliseconds = 0,
  Seconds = 1,
  Minutes = 2,
  Hours = 3,
  Days = 4,
  Months = 5,  // 30 days
  Years = 6,   // 365 days
};

// Amount in Unit as milliseconds; the arithmetic wraps at 2^32. An unknown unit raises
// "DTUnit = <n>".
std::uint32_t TimeUnitToMs(std::uint16_t Amount, DTUnit Unit);

// (Value - 25569) x 86400, rounded half to even.
std::int64_t DateTimeToUnix(TDateTime Value);
TDateTime UnixToDateTime(std::int64_t Seconds);
TDateTime MsToDateTime(std::uint32_t Ms);

// "INFINITE" for INFINITE, else hh:mm:ss with days folded into the hours.
std::string MsToStr(std::uint32_t Ms);
// "%.2d:%.2d:%.2d"; unless NoDays, whole days add 24 hours each.
std::string TimeToStrHMS(TDateTime Span, bool NoDays = false);
// "%.2d:%.2d:%.2d:::%.3d"
std::string TimeToStrHMSms(TDateTime Span, bool NoDays = false);

// The first hh:mm:ss (hh:mm) inside Text as a time of day, else Default.
TDateTime StrToTimeDef(std::string_view Text, TDateTime Default);
TDateTime StrToTimeHMDef(std::string_view Text, TDateTime Default);

// "yyyymmdd_hh-nn" and "yyyymmdd_hhnnss"
std::string DateTimeToStamp(TDateTime Value);
std::string DateTimeToStampSec(TDateTime Value);

// Date-time text by a format of the usual tokens: d dd ddd dddd ddddd dddddd, m mm mmm mmmm
// (minutes right after an hour token), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c,
// am/pm a/p ampm, "/" date and ":" time separator, '…' and "…" literal text.
// The default settings are the station's: dd.mm.yyyy, hh:nn:ss, "." and ":".
std::string FormatDT(std::string_view Format, TDateTime Value);
// The default date-time text ("c": the date, then the time unless it is midnight).
std::string DateTimeToStr(TDateTime Value);

// "dd.mm.yyyy hh:mm:ss", "dd.mm.yyyy" and the default text; Default when Value is 0.
std::string DateTimeToStrOrEmpty(std::string_view Default, TDateTime Value);
std::string DateToStrOrEmpty(std::string_view Default, TDateTime Value);
std::string DateTimeToDefaultStrOrEmpty(std::string_view Default, TDateTime Value);

}  // namespace qardoa
