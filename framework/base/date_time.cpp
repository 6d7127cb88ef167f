#include "framework/base/date_time.h"

#include <cmath>
#include <ctime>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"

namespace qardoa {

namespace {

constexpr std::int64_t kDaysFrom1970To1899 = 25569;

// Default format settings of the station.
constexpr std::string_view kShortDateFormat = "dd.mm.yyyy";
constexpr std::string_view kLongDateFormat = "dd mmmm yyyy";
constexpr std::string_view kShortTimeFormat = "hh:nn";
constexpr std::string_view kLongTimeFormat = "hh:nn:ss";
constexpr char kDateSeparator = '.';
constexpr char kTimeSeparator = ':';
constexpr const char* kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonthNames[] = {"January", "February", "March",     "April",
                                           "May",     "June",     "July",      "August",
                                           "September", "October", "November", "December"};
constexpr const char* kShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInMonth(int Year, int Month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& Year, int& Month, int& Day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  Year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  Month = static_cast<int>(m);
  Day = static_cast<int>(d);
}

std::string Pad2(int v) { return Format("%.2d", v); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Matches (0[0-9]|1[0-9]|2[0-3]) at Text[Pos].
bool MatchHour(std::string_view Text, size_t Pos) {
  const char a = Text[Pos];
  const char b = Text[Pos + 1];
  if (!IsDigit(b)) return false;
  return a == '0' || a == '1' || (a == '2' && b <= '3');
}

// Matches [0-5][0-9] at Text[Pos].
bool MatchSixty(std::string_view Text, size_t Pos) {
  return Text[Pos] >= '0' && Text[Pos] <= '5' && IsDigit(Text[Pos + 1]);
}

int TwoDigits(std::string_view Text, size_t Pos) {
  return (Text[Pos] - '0') * 10 + (Text[Pos + 1] - '0');
}

// Leftmost time of day "hh:mm" (Groups 2) or "hh:mm:ss" (Groups 3) inside Text.
bool FindTimeOfDay(std::string_view Text, int Groups, int& H, int& M, int& S) {
  const size_t len = Groups == 3 ? 8 : 5;
  for (size_t i = 0; i + len <= Text.size(); ++i) {
    if (!MatchHour(Text, i) || Text[i + 2] != ':' || !MatchSixty(Text, i + 3)) continue;
    if (Groups == 3 && (Text[i + 5] != ':' || !MatchSixty(Text, i + 6))) continue;
    H = TwoDigits(Text, i);
    M = TwoDigits(Text, i + 3);
    S = Groups == 3 ? TwoDigits(Text, i + 6) : 0;
    return true;
  }
  return false;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithNoCase(std::string_view Text, size_t Pos, std::string_view Word) {
  if (Pos + Word.size() > Text.size()) return false;
  for (size_t i = 0; i < Word.size(); ++i)
    if (Upper(Text[Pos + i]) != Upper(Word[i])) return false;
  return true;
}

bool HasAmPm(std::string_view Format) {
  for (size_t i = 0; i < Format.size(); ++i)
    if (StartsWithNoCase(Format, i, "am/pm") || StartsWithNoCase(Format, i, "a/p") ||
        StartsWithNoCase(Format, i, "ampm"))
      return true;
  return false;
}

class TDateTimeFormatter {
 public:
  explicit TDateTimeFormatter(TDateTime Value) : fValue(Value), fParts(DecodeDateTime(Value)) {}

  void Append(std::string_view Fmt, int Depth = 0) {
    const bool twelveHour = HasAmPm(Fmt);
    char last = 0;
    size_t i = 0;
    while (i < Fmt.size()) {
      char token = Upper(Fmt[i]);
      if (token >= 'A' && token <= 'Z') {
        if (token == 'M' && last == 'H') token = 'N';
        last = token;
      }
      const size_t count = CountRun(Fmt, i);
      switch (token) {
        case 'Y':
          fOut += count <= 2 ? Pad2(fParts.Year % 100) : Format("%.4d", fParts.Year);
          i += count;
          break;
        case 'M':
          AppendMonth(count);
          i += count;
          break;
        case 'D':
          AppendDay(count, Depth);
          i += count;
          break;
        case 'H': {
          int hour = fParts.Hour;
          if (twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
          fOut += count <= 1 ? std::to_string(hour) : Pad2(hour);
          i += std::min<size_t>(count, 2);
          break;
        }
        case 'N':
          fOut += count <= 1 ? std::to_string(fParts.Minute) : Pad2(fParts.Minute);
          i += std::min<size_t>(count, 2);
          break;
        case 'S':
          fOut += count <= 1 ? std::to_string(fParts.Second) : Pad2(fParts.Second);
          i += std::min<size_t>(count, 2);
          break;
        case 'Z':
          fOut += count < 3 ? std::to_string(fParts.MilliSecond)
                            : Format("%.3d", fParts.MilliSecond);
          i += count < 3 ? count : 3;
          break;
        case 'T':
          if (Depth == 0) Append(count == 1 ? kShortTimeFormat : kLongTimeFormat, Depth + 1);
          i += std::min<size_t>(count, 2);
          break;
        case 'C':
          if (Depth == 0) AppendDefault();
          i += 1;
          break;
        case 'A':
          i += AppendAmPm(Fmt, i);
          break;
        case '/':
          fOut += kDateSeparator;
          ++i;
          break;
        case ':':
          fOut += kTimeSeparator;
          ++i;
          break;
        case '\'':
        case '"': {
          const size_t close = Fmt.find(Fmt[i], i + 1);
          const size_t end = close == std::string_view::npos ? Fmt.size() : close;
          fOut.append(Fmt.substr(i + 1, end - i - 1));
          i = close == std::string_view::npos ? Fmt.size() : close + 1;
          break;
        }
        default:
          fOut += Fmt[i];
          ++i;
      }
    }
  }

  void AppendDefault() {
    Append(kShortDateFormat, 1);
    const std::int64_t ms = std::llabs(std::llround(fValue * MSecsPerDay)) % MSecsPerDay;
    if (ms != 0) {
      fOut += ' ';
      Append(kLongTimeFormat, 1);
    }
  }

  std::string Result() && { return std::move(fOut); }

 private:
  static size_t CountRun(std::string_view Fmt, size_t Pos) {
    size_t n = 1;
    while (Pos + n < Fmt.size() && Upper(Fmt[Pos + n]) == Upper(Fmt[Pos])) ++n;
    return n;
  }

  void AppendMonth(size_t Count) {
    const int m = fParts.Month;
    if (m < 1 || m > 12) return;
    if (Count == 1)
      fOut += std::to_string(m);
    else if (Count == 2)
      fOut += Pad2(m);
    else if (Count == 3)
      fOut += kShortMonthNames[m - 1];
    else
      fOut += kLongMonthNames[m - 1];
  }

  void AppendDay(size_t Count, int Depth) {
    const int dow = fParts.DayOfWeek;
    if (dow < 1 && (Count == 3 || Count == 4)) return;
    switch (Count) {
      case 1:
        fOut += std::to_string(fParts.Day);
        break;
      case 2:
        fOut += Pad2(fParts.Day);
        break;
      case 3:
        fOut += kShortDayNames[dow - 1];
        break;
      case 4:
        fOut += kLongDayNames[dow - 1];
        break;
      case 5:
        if (Depth == 0) Append(kShortDateFormat, Depth + 1);
        break;
      default:
        if (Depth == 0) Append(kLongDateFormat, Depth + 1);
    }
  }

  size_t AppendAmPm(std::string_view Fmt, size_t Pos) {
    const bool pm = fParts.Hour >= 12;
    if (StartsWithNoCase(Fmt, Pos, "am/pm")) {
      fOut += pm ? "pm" : "am";
      if (Fmt[Pos] == 'A') fOut.replace(fOut.size() - 2, 2, pm ? "PM" : "AM");
      return 5;
    }
    if (StartsWithNoCase(Fmt, Pos, "a/p")) {
      const bool upper = Fmt[Pos] == 'A';
      fOut += pm ? (upper ? 'P' : 'p') : (upper ? 'A' : 'a');
      return 3;
    }
    if (StartsWithNoCase(Fmt, Pos, "ampm")) {
      fOut += pm ? "PM" : "AM";
      return 4;
    }
    fOut += Fmt[Pos];
    return 1;
  }

  TDateTime fValue;
  TDateTimeParts fParts;
  std::string fOut;
};

}  // namespace

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysInMonth(Year, Month))
    return false;
  Result = static_cast<TDateTime>(DaysFromCivil(Year, static_cast<unsigned>(Month),
                                                static_cast<unsigned>(Day)) +
                                  kDaysFrom1970To1899);
  return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int MilliSecond, TDateTime& Result) {
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 ||
      MilliSecond < 0 || MilliSecond > 999)
    return false;
  const std::int64_t ms =
      ((static_cast<std::int64_t>(Hour) * 60 + Minute) * 60 + Second) * 1000 + MilliSecond;
  Result = static_cast<TDateTime>(ms) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime result = 0;
  if (!TryEncodeDate(Year, Month, Day, result))
    throw Exception(Format("Invalid date %d-%d-%d", Year, Month, Day));
  return result;
}

TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond) {
  TDateTime result = 0;
  if (!TryEncodeTime(Hour, Minute, Second, MilliSecond, result))
    throw Exception(Format("Invalid time %d:%d:%d.%d", Hour, Minute, Second, MilliSecond));
  return result;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                         int MilliSecond) {
  const TDateTime date = EncodeDate(Year, Month, Day);
  const TDateTime time = EncodeTime(Hour, Minute, Second, MilliSecond);
  return date < 0 ? date - time : date + time;
}

TDateTimeParts DecodeDateTime(TDateTime Value) {
  TDateTimeParts parts;
  if (!std::isfinite(Value) || std::fabs(Value) > 3.0e6) return parts;
  const std::int64_t total = std::llround(Value * MSecsPerDay);
  const std::int64_t days = total / MSecsPerDay;  // towards zero, as the day of the value
  std::int64_t ms = std::llabs(total) % MSecsPerDay;
  CivilFromDays(days - kDaysFrom1970To1899, parts.Year, parts.Month, parts.Day);
  // 1899-12-30 was a Saturday.
  parts.DayOfWeek = static_cast<int>((((days + 6) % 7) + 7) % 7) + 1;
  parts.MilliSecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  parts.Second = static_cast<int>(ms % 60);
  ms /= 60;
  parts.Minute = static_cast<int>(ms % 60);
  parts.Hour = static_cast<int>(ms / 60);
  return parts;
}

TDateTime DateOf(TDateTime Value) { return std::trunc(Value); }

TDateTime TimeOf(TDateTime Value) { return Value - std::trunc(Value); }

TDateTime SystemTimeToDateTime(std::chrono::system_clock::time_point Point) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(Point.time_since_epoch()).count();
  std::int64_t secs = ms / 1000;
  std::int64_t rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    --secs;
  }
  const auto t = static_cast<std::time_t>(secs);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(rest));
}

std::chrono::system_clock::time_point DateTimeToSystemTime(TDateTime Value) {
  const TDateTimeParts p = DecodeDateTime(Value);
  std::tm local{};
  local.tm_year = p.Year - 1900;
  local.tm_mon = p.Month - 1;
  local.tm_mday = p.Day;
  local.tm_hour = p.Hour;
  local.tm_min = p.Minute;
  local.tm_sec = p.Second;
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(p.MilliSecond);
}

TDateTime Now() { return SystemTimeToDateTime(std::chrono::system_clock::now()); }

TDateTime Date() { return DateOf(Now()); }

std::int64_t MilliSecondsBetween(TDateTime A, TDateTime B) {
  return std::llround((B - A) * MSecsPerDay);
}

TDateTime IncMilliSecond(TDateTime Value, std::int64_t Amount) {
  return Value + static_cast<TDateTime>(Amount) / MSecsPerDay;
}

std::uint32_t TimeUnitToMs(std::uint16_t Amount, DTUnit Unit) {
  const std::uint32_t seconds = std::uint32_t{Amount} * 1000u;
  const std::uint32_t minutes = seconds * 60u;
  const std::uint32_t hours = minutes * 60u;
  const std::uint32_t days = hours * 24u;
  switch (Unit) {
    case DTUnit::Milliseconds:
      return Amount;
    case DTUnit::Seconds:
      return seconds;
    case DTUnit::Minutes:
      return minutes;
    case DTUnit::Hours:
      return hours;
    case DTUnit::Days:
      return days;
    case DTUnit::Months:
      return days * 30u;
    case DTUnit::Years:
      return days * 365u;
  }
  throw Exception("DTUnit = " + std::to_string(static_cast<unsigned>(Unit)));
}

std::int64_t DateTimeToUnix(TDateTime Value) {
  // nearbyint rounds halves to even under the default rounding mode.
  return static_cast<std::int64_t>(std::nearbyint((Value - UnixDateDelta) * SecsPerDay));
}

TDateTime UnixToDateTime(std::int64_t Seconds) {
  return static_cast<TDateTime>(Seconds) / SecsPerDay + UnixDateDelta;
}

TDateTime MsToDateTime(std::uint32_t Ms) { return static_cast<TDateTime>(Ms) / 1000 / SecsPerDay; }

std::string MsToStr(std::uint32_t Ms) {
  if (Ms == INFINITE) return "INFINITE";
  return TimeToStrHMS(MsToDateTime(Ms), false);
}

std::string TimeToStrHMS(TDateTime Span, bool NoDays) {
  const TDateTimeParts p = DecodeDateTime(Span);
  std::int64_t hours = p.Hour;
  if (!NoDays) hours += static_cast<std::int64_t>(std::trunc(Span)) * 24;
  return Format("%.2d:%.2d:%.2d", hours, p.Minute, p.Second);
}

std::string TimeToStrHMSms(TDateTime Span, bool NoDays) {
  const TDateTimeParts p = DecodeDateTime(Span);
  std::int64_t hours = p.Hour;
  if (!NoDays) hours += static_cast<std::int64_t>(std::trunc(Span)) * 24;
  return Format("%.2d:%.2d:%.2d:::%.3d", hours, p.Minute, p.Second, p.MilliSecond);
}

TDateTime StrToTimeDef(std::string_view Text, TDateTime Default) {
  int h = 0, m = 0, s = 0;
  if (!FindTimeOfDay(Text, 3, h, m, s)) return Default;
  return EncodeTime(h, m, s, 0);
}

TDateTime StrToTimeHMDef(std::string_view Text, TDateTime Default) {
  int h = 0, m = 0, s = 0;
  if (!FindTimeOfDay(Text, 2, h, m, s)) return Default;
  return EncodeTime(h, m, 0, 0);
}

std::string DateTimeToStamp(TDateTime Value) {
  const TDateTimeParts p = DecodeDateTime(Value);
  return Format("%.4d%.2d%.2d_%.2d-%.2d", p.Year, p.Month, p.Day, p.Hour, p.Minute);
}

std::string DateTimeToStampSec(TDateTime Value) {
  const TDateTimeParts p = DecodeDateTime(Value);
  return Format("%.4d%.2d%.2d_%.2d%.2d%.2d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
}

std::string FormatDT(std::string_view Format, TDateTime Value) {
  TDateTimeFormatter formatter(Value);
  formatter.Append(Format.empty() ? std::string_view("c") : Format);
  return std::move(formatter).Result();
}

std::string DateTimeToStr(TDateTime Value) { return FormatDT("c", Value); }

std::string DateTimeToStrOrEmpty(std::string_view Default, TDateTime Value) {
  if (Value == 0) return std::string(Default);
  return FormatDT("dd.mm.yyyy hh:mm:ss", Value);
}

std::string DateToStrOrEmpty(std::string_view Default, TDateTime Value) {
  if (Value == 0) return std::string(Default);
  return FormatDT("dd.mm.yyyy", Value);
}

std::string DateTimeToDefaultStrOrEmpty(std::string_view Default, TDateTime Value) {
  if (Value == 0) return std::string(Default);
  return DateTimeToStr(Value);
}

}  // namespace qardoa
