#include "kernel/globals/date_number_formats.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <exception>
#include <numbers>

#include "framework/base/exceptions.h"
#include "framework/text/conversions.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {
namespace {

// The "ru-RU" locale as the kernel knows it, whatever locales the machine has.
constexpr TKrnFormatSettings kRussian = {
    "dd.MM.yyyy",
    "d mmmm yyyy 'г.'",
    "h:nn",
    "h:nn:ss",
    "",
    "",
    '.',
    ':',
    ',',
    "\u00A0",
    {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"},
    {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь",
     "Октябрь", "Ноябрь", "Декабрь"},
};

constexpr TKrnFormatSettings With(TKrnFormatSettings Settings, std::string_view ShortDate,
                                  std::string_view ShortTime, std::string_view LongTime,
                                  char DateSeparator) {
  Settings.ShortDateFormat = ShortDate;
  Settings.ShortTimeFormat = ShortTime;
  Settings.LongTimeFormat = LongTime;
  Settings.TimeAMString = "";
  Settings.TimePMString = "";
  Settings.DateSeparator = DateSeparator;
  Settings.TimeSeparator = ':';
  return Settings;
}

void AppendNumber(std::string& Out, std::int64_t Value, int Digits) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, Value < 0 ? -Value : Value).ptr;
  const int length = static_cast<int>(end - digits);
  if (Value < 0) Out += '-';
  if (length < Digits) Out.append(static_cast<std::size_t>(Digits - length), '0');
  Out.append(digits, static_cast<std::size_t>(length));
}

std::size_t RunOf(std::string_view Format, std::size_t At, char Letter) {
  std::size_t length = 0;
  while (At + length < Format.size() && (Format[At + length] | 0x20) == Letter) ++length;
  return length;
}

// Up to MaxDigits decimal digits at Text[At]; advances At.
bool ReadDigits(std::string_view Text, std::size_t& At, std::size_t MinDigits,
                std::size_t MaxDigits, int& Value) {
  std::size_t count = 0;
  Value = 0;
  while (At < Text.size() && count < MaxDigits && Text[At] >= '0' && Text[At] <= '9') {
    Value = Value * 10 + (Text[At] - '0');
    ++At;
    ++count;
  }
  return count >= MinDigits;
}

bool ReadDate(std::string_view Text, std::size_t& At, TDateTime& Date) {
  int day = 0;
  int month = 0;
  int year = 0;
  if (!ReadDigits(Text, At, 1, 2, day) || At >= Text.size() || Text[At++] != '.') return false;
  if (!ReadDigits(Text, At, 1, 2, month) || At >= Text.size() || Text[At++] != '.') return false;
  const std::size_t start = At;
  if (!ReadDigits(Text, At, 2, 4, year) || At - start == 3) return false;
  if (At - start == 2) year += year < 50 ? 2000 : 1900;
  return TryEncodeDate(year, month, day, Date);
}

bool ReadTime(std::string_view Text, std::size_t& At, TDateTime& Time) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (!ReadDigits(Text, At, 1, 2, hour) || At >= Text.size() || Text[At++] != ':') return false;
  if (!ReadDigits(Text, At, 1, 2, minute)) return false;
  if (At < Text.size() && Text[At] == ':') {
    ++At;
    if (!ReadDigits(Text, At, 1, 2, second)) return false;
  }
  return TryEncodeTime(hour, minute, second, 0, Time);
}

// The local zone's offset from UTC in seconds at the moment T.
long LocalOffsetAt(std::time_t T) {
  std::tm parts{};
  if (::localtime_r(&T, &parts) == nullptr) return 0;
  return parts.tm_gmtoff;
}

std::time_t UnixSecondsOf(TDateTime Value) {
  return static_cast<std::time_t>(std::llround((Value - UnixDateDelta) * SecsPerDay));
}

// The milliseconds of the time of day of Span.
std::int64_t TimeOfDayMs(TDateTime Span) {
  const TDateTimeParts parts = DecodeDateTime(Span);
  return ((parts.Hour * 60 + parts.Minute) * 60 + parts.Second) * 1000LL + parts.MilliSecond;
}

}  // namespace

const TKrnFormatSettings KrnFormatSettings = With(kRussian, "dd.mm.yyyy", "hh:nn:ss", "hh:nn:ss", '.');
const TKrnFormatSettings KrnShortYearFormatSettings =
    With(kRussian, "dd.mm.yy", "hh:nn:ss", kRussian.LongTimeFormat, '.');
const TKrnFormatSettings KrnMsFormatSettings =
    With(kRussian, "", "hh:nn:ss:zzz", kRussian.LongTimeFormat, '.');
const TKrnFormatSettings KrnMonthFormatSettings =
    With(kRussian, "dd-mmm-yy", kRussian.ShortTimeFormat, "hh:nn:ss", '-');
const TKrnFormatSettings KrnDayMonthFormatSettings =
    With(kRussian, "dd-mmm", kRussian.ShortTimeFormat, "hh:nn:ss", '-');

std::string FormatDateTimeWith(std::string_view Format, TDateTime Value,
                               const TKrnFormatSettings& Settings) {
  const TDateTimeParts parts = DecodeDateTime(Value);
  std::string text;
  for (std::size_t i = 0; i < Format.size();) {
    const char c = Format[i];
    const char lower = static_cast<char>(c | 0x20);
    if (c == '\'' || c == '"') {
      const std::size_t close = Format.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? Format.size() : close;
      text.append(Format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (c == '/' || c == ':') {
      text += c == '/' ? Settings.DateSeparator : Settings.TimeSeparator;
      ++i;
      continue;
    }
    const std::size_t run = (lower >= 'a' && lower <= 'z') ? RunOf(Format, i, lower) : 0;
    switch (run == 0 ? '\0' : lower) {
      case 'd':
        AppendNumber(text, parts.Day, run >= 2 ? 2 : 1);
        break;
      case 'm':
        if (run >= 4) {
          text += Settings.LongMonthNames[parts.Month - 1];
        } else if (run == 3) {
          text += Settings.ShortMonthNames[parts.Month - 1];
        } else {
          AppendNumber(text, parts.Month, static_cast<int>(run));
        }
        break;
      case 'y':
        if (run >= 3) AppendNumber(text, parts.Year, 4);
        else AppendNumber(text, parts.Year % 100, 2);
        break;
      case 'h':
        AppendNumber(text, parts.Hour, run >= 2 ? 2 : 1);
        break;
      case 'n':
        AppendNumber(text, parts.Minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        AppendNumber(text, parts.Second, run >= 2 ? 2 : 1);
        break;
      case 'z':
        AppendNumber(text, parts.MilliSecond, run >= 3 ? 3 : 1);
        break;
      default:
        text += c;
        i += 1;
        continue;
    }
    i += run;
  }
  return text;
}

std::string FloatToKrnStr(TDateTime Value) {
  return FormatDateTimeWith(KrnFormatSettings.ShortDateFormat, Value, KrnFormatSettings) + " " +
         FormatDateTimeWith(KrnFormatSettings.LongTimeFormat, Value, KrnFormatSettings);
}

std::string FloatToKrnStrDef(std::string_view Default, TDateTime Value) {
  return Value > 0 ? FloatToKrnStr(Value) : std::string(Default);
}

std::string DateTimeToKrnStr(TDateTime Value) {
  return FormatDateTimeWith(KrnFormatSettings.ShortDateFormat, Value, KrnFormatSettings);
}

std::string FormatDateTimeKrn(bool UseShort, TDateTime Value) {
  const TKrnFormatSettings& s = KrnFormatSettings;
  return FormatDateTimeWith(UseShort ? s.ShortTimeFormat : s.LongTimeFormat, Value, s);
}

std::string TimeToLogStr(TDateTime Value) {
  return FormatDateTimeWith("hh:nn:ss:zzz", Value, KrnMsFormatSettings);
}

std::string DateTimeToLogStr(TDateTime Value) {
  return FormatDateTimeWith("yyyy'.'mm'.'dd hh:nn:ss:zzz", Value, KrnMsFormatSettings);
}

std::string DateTimeToFileStamp(bool WithSeconds, TDateTime Value) {
  return FormatDateTimeWith(WithSeconds ? "yyyymmddhhnnss" : "yyyymmddhhnn", Value,
                            KrnFormatSettings);
}

std::string DateTimeToStr37(bool ForceDate, TDateTime Value) {
  if (Value <= 0) return {};
  try {
    const TDateTimeParts now = DecodeDateTime(Now());
    const TDateTimeParts at = DecodeDateTime(Value);
    const TKrnFormatSettings* settings = nullptr;
    if (at.Year != now.Year) {
      settings = &KrnMonthFormatSettings;
    } else if (ForceDate || at.Month != now.Month || at.Day != now.Day) {
      settings = &KrnDayMonthFormatSettings;
    }
    if (settings == nullptr) return FormatDateTimeWith("hh:nn:ss", Value, KrnFormatSettings);
    return FormatDateTimeWith(settings->ShortDateFormat, Value, *settings) + " " +
           FormatDateTimeWith(settings->LongTimeFormat, Value, *settings);
  } catch (const std::exception& E) {
    char number[32];
    const char* end = std::to_chars(number, number + sizeof number, Value).ptr;
    KrnLogError("DateTimeToStr37(DateTime=" + std::string(number, static_cast<std::size_t>(end - number)) + ") ", E.what());
    return {};
  }
}

std::string DurationToStr(TDateTime Span) {
  if (Span <= 0) return "0с.";
  const std::int64_t ms = TimeOfDayMs(Span);
  const std::int64_t hours = ms / 3600000;
  const std::int64_t minutes = ms / 60000 % 60;
  const std::int64_t seconds = ms / 1000 % 60;
  std::string text;
  if (hours != 0) text += std::to_string(hours) + "ч.";
  if (minutes != 0) text += std::to_string(minutes) + "м.";
  if (seconds != 0) text += std::to_string(seconds) + "с.";
  return text;
}

std::string getHoursAndMinutes(TDateTime Span) {
  const std::int64_t ms = TimeOfDayMs(Span);
  const std::int64_t hours = ms / 3600000;
  std::string text;
  if (hours != 0) text = std::to_string(hours) + " ч. ";
  AppendNumber(text, ms / 60000 % 60, 2);
  return text + " мин.";
}

TDateTime StrToFloatDefKrn(std::string_view Text) {
  const std::string_view text = TrimBlanks(Text);
  std::size_t at = 0;
  TDateTime date = 0;
  if (!ReadDate(text, at, date)) return 0;
  if (at == text.size()) return date;
  if (text[at] != ' ') return 0;
  while (at < text.size() && text[at] == ' ') ++at;
  TDateTime time = 0;
  if (!ReadTime(text, at, time) || at != text.size()) return 0;
  return date + time;
}

TDateTime StrToDateTimeKrn(std::string_view Text) {
  const std::string_view text = TrimBlanks(Text);
  std::size_t at = 0;
  TDateTime date = 0;
  if (!ReadDate(text, at, date) || at != text.size()) return 0;
  return date;
}

TDateTime StrToTimeKrn(std::string_view Text) {
  const std::string_view text = TrimBlanks(Text);
  std::size_t at = 0;
  TDateTime time = 0;
  if (!ReadTime(text, at, time) || at != text.size())
    throw EConvertError("'" + std::string(Text) + "' is not a valid time");
  return time;
}

TDateTime UTCToLocalTime(TDateTime Value) {
  return Value + static_cast<double>(LocalOffsetAt(UnixSecondsOf(Value))) / SecsPerDay;
}

TDateTime LocalToUTC(TDateTime Value) {
  std::uint16_t offset = 0;
  return LocalToUTCTime(offset, Value);
}

TDateTime LocalToUTCTime(std::uint16_t& Offset, TDateTime Value) {
  // The local wall time as if it were UTC, corrected by the offset valid at that moment.
  const std::time_t wall = UnixSecondsOf(Value);
  long offset = LocalOffsetAt(wall);
  offset = LocalOffsetAt(wall - offset);
  Offset = static_cast<std::uint16_t>(offset < 0 ? -offset : offset);
  return Value - static_cast<double>(offset) / SecsPerDay;
}

std::int32_t GetUTCOffsetMinutes() {
  return static_cast<std::int32_t>(LocalOffsetAt(std::time(nullptr)) / 3600);
}

TDateTime AddMinutes(std::int32_t Minutes, TDateTime Value) {
  return Value + static_cast<double>(Minutes) / (24 * 60);
}

bool IsTodayInPeriod(TDateTime Start, TDateTime End) {
  const double today = std::trunc(Date());
  const double end = std::trunc(End);
  return std::trunc(Start) <= today && (end == 0 || end >= today);
}

void ClearDtInt(TDtInt& Value) { Value = TDtInt{}; }

void SetDtInt(TDtInt& Value, TDateTime Start, TDateTime End) {
  Value.fDtStart = Start;
  Value.fDtEnd = End;
  Value.fValid = Start > 0;
}

std::string Cust_GetNumStr(std::int32_t Num, std::int32_t Sub, std::int32_t MinLen, char SepChar,
                           std::int32_t Width) {
  if (Num < 0) return {};
  std::string text = std::to_string(Num);
  if (Sub >= 0) {
    text += SepChar;
    AppendNumber(text, Sub, Width > 0 ? Width : 1);
  }
  if (MinLen > 0 && text.size() < static_cast<std::size_t>(MinLen))
    text.insert(0, static_cast<std::size_t>(MinLen) - text.size(), ' ');
  return text;
}

bool Cust_ParseNumStr(std::string_view Text, std::int32_t& Num, std::int32_t& Sub) {
  const std::string_view text = TrimBlanks(Text);
  if (text.empty()) return false;
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    Sub = -1;
    if (TryStrToInt32(text, Num)) return true;
    Num = 0;
    return false;
  }
  if (!TryStrToInt32(text.substr(0, dot), Num)) return false;
  if (!TryStrToInt32(text.substr(dot + 1), Sub)) Sub = -1;
  return true;
}

std::string IntToStrGrouped(std::int64_t Value) {
  const std::string digits = std::to_string(Value < 0 ? -static_cast<std::uint64_t>(Value)
                                                      : static_cast<std::uint64_t>(Value));
  std::string text = Value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
    text += digits[i];
  }
  return text;
}

std::string NormalizeDecimalSep(std::string_view Text) {
  std::string text(Text);
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

TLatLon NMEA2TAIP(const TLatLon& Point) {
  const auto convert = [](double V) {
    const double degrees = std::trunc(V);
    const double value = degrees + (V - degrees) * 100 / 60;
    return static_cast<double>(std::llround(value * 1e6)) / 1e6;
  };
  return {convert(Point.Lat), convert(Point.Lon)};
}

double CalculatePath(const TLatLon& A, const TLatLon& B, bool Convert) {
  try {
    const TLatLon a = Convert ? NMEA2TAIP(A) : A;
    const TLatLon b = Convert ? NMEA2TAIP(B) : B;
    constexpr double kPolarKm = 6356.863;
    constexpr double kEquatorialKm = 6378.245;
    const double north = std::fabs(a.Lat - b.Lat) * (2 * std::numbers::pi * kPolarKm / 360);
    const double east = std::fabs(a.Lon - b.Lon) * (2 * std::numbers::pi * kEquatorialKm / 360) *
                        std::cos(a.Lat * std::numbers::pi / 180);
    return std::sqrt(north * north + east * east);
  } catch (const std::exception& E) {
    KrnLogError("CalculatePath", E.what());
    return 0;
  }
}

std::int32_t CalculateUnRect2(const TLatLon& A, const TLatLon& B, bool Convert) {
  try {
    const double km = CalculatePath(A, B, Convert);
    if (!std::isfinite(km) || km > 2e6) throw EConvertError("distance out of range");
    const double whole = std::trunc(km);
    return static_cast<std::int32_t>(whole) * 1000 +
           static_cast<std::int32_t>(std::llround((km - whole) * 1000));
  } catch (const std::exception& E) {
    KrnLogError("CalculateUnRect2", E.what());
    return 0;
  }
}

}  // namespace qardoa::krn
