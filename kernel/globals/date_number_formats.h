// The kernel's fixed text forms of date-times, durations, object numbers and small
// numbers, built on five process-wide format-settings records (the "ru-RU" locale from
// our own table, with the kernel's overrides), the time-zone conversions, and two
// coordinate functions. Free functions; the records are constant.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/tracker_records.h"

namespace qardoa::krn {

struct TKrnFormatSettings {
  std::string_view ShortDateFormat;
  std::string_view LongDateFormat;
  std::string_view ShortTimeFormat;
  std::string_view LongTimeFormat;
  std::string_view TimeAMString;
  std::string_view TimePMString;
  char DateSeparator;
  char TimeSeparator;
  char DecimalSeparator;
  std::string_view ThousandSeparator;
  std::array<std::string_view, 12> ShortMonthNames;
  std::array<std::string_view, 12> LongMonthNames;
};

extern const TKrnFormatSettings KrnFormatSettings;           // dd.mm.yyyy hh:nn:ss
extern const TKrnFormatSettings KrnShortYearFormatSettings;  // dd.mm.yy hh:nn:ss
extern const TKrnFormatSettings KrnMsFormatSettings;         // hh:nn:ss:zzz
extern const TKrnFormatSettings KrnMonthFormatSettings;      // dd-mmm-yy hh:nn:ss
extern const TKrnFormatSettings KrnDayMonthFormatSettings;   // dd-mmm hh:nn:ss

// Value by Format with the settings: dd mm mmm mmmm yy yyyy hh nn ss zzz, "/" and ":"
// as the record's separators, '…' literal text, anything else as it stands.
std::string FormatDateTimeWith(std::string_view Format, TDateTime Value,
                               const TKrnFormatSettings& Settings);

// dd.mm.yyyy hh:nn:ss, midnight included.
std::string FloatToKrnStr(TDateTime Value);
// FloatToKrnStr for a value above 0, else Default.
std::string FloatToKrnStrDef(std::string_view Default, TDateTime Value);
std::string DateTimeToKrnStr(TDateTime Value);                  // dd.mm.yyyy
std::string FormatDateTimeKrn(bool UseShort, TDateTime Value);  // hh:nn:ss
std::string TimeToLogStr(TDateTime Value);                      // hh:nn:ss:zzz
std::string DateTimeToLogStr(TDateTime Value);                  // yyyy.mm.dd hh:nn:ss:zzz
// yyyymmddhhnnss, or yyyymmddhhnn without seconds.
std::string DateTimeToFileStamp(bool WithSeconds, TDateTime Value);
// Relative to now: the time alone today (unless ForceDate), dd-mmm hh:nn:ss this year,
// dd-mmm-yy hh:nn:ss in another year; empty for a value not above 0.
std::string DateTimeToStr37(bool ForceDate, TDateTime Value);
// The time of day of Span as "<h>ч.<m>м.<s>с." without zero parts; "0с." when not above 0.
std::string DurationToStr(TDateTime Span);
// "<h> ч. <mm> мин.", or "<mm> мин." under one hour, of the time of day of Span.
std::string getHoursAndMinutes(TDateTime Span);

// dd.mm.yyyy with an optional time; 0 for a bad text.
TDateTime StrToFloatDefKrn(std::string_view Text);
// dd.mm.yyyy; 0 for a bad text.
TDateTime StrToDateTimeKrn(std::string_view Text);
// hh:nn:ss; raises EConvertError for a bad text.
TDateTime StrToTimeKrn(std::string_view Text);

TDateTime UTCToLocalTime(TDateTime Value);
TDateTime LocalToUTC(TDateTime Value);
// Offset receives the difference in whole seconds.
TDateTime LocalToUTCTime(std::uint16_t& Offset, TDateTime Value);
// The whole hours of the local zone's current offset (5 for +5:30).
std::int32_t GetUTCOffsetMinutes();
TDateTime AddMinutes(std::int32_t Minutes, TDateTime Value);

// Start <= today and (End is 0 or End >= today), by whole days.
bool IsTodayInPeriod(TDateTime Start, TDateTime End);

struct TDtInt {
  TDateTime fDtStart = 0;
  TDateTime fDtEnd = 0;
  bool fValid = false;
};
void ClearDtInt(TDtInt& Value);
void SetDtInt(TDtInt& Value, TDateTime Start, TDateTime End);

// "12.03" of (12, 3, 0, '.', 2); empty for Num < 0; blanks in front up to MinLen.
std::string Cust_GetNumStr(std::int32_t Num, std::int32_t Sub, std::int32_t MinLen, char SepChar,
                           std::int32_t Width);
// "12" → 12, -1; "12.3" → 12, 3; "12." → 12, -1; false when the main number is bad.
bool Cust_ParseNumStr(std::string_view Text, std::int32_t& Num, std::int32_t& Sub);

// "1 000 000": blanks between groups of three digits.
std::string IntToStrGrouped(std::int64_t Value);
// Every ',' as '.'.
std::string NormalizeDecimalSep(std::string_view Text);

// Degrees-and-minutes (D.MMmmmm) to decimal degrees, six decimals.
TLatLon NMEA2TAIP(const TLatLon& Point);
// Flat-earth distance in kilometres on the Krasovsky ellipsoid's radii.
double CalculatePath(const TLatLon& A, const TLatLon& B, bool Convert);
// CalculatePath in whole metres.
std::int32_t CalculateUnRect2(const TLatLon& A, const TLatLon& B, bool Convert);

}  // namespace qardoa::krn
