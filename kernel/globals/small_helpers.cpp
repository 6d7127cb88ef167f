#include "kernel/globals/small_helpers.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "framework/base/bundle_info.h"
#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "framework/text/utf8_chars.h"
#include "kernel/globals/date_number_formats.h"

namespace qardoa::krn {

namespace {

constexpr std::array<std::array<std::string_view, 3>, 6> kPluralForms{{
    {"день", "дня", "дней"},
    {"час", "часа", "часов"},
    {"минута", "минуты", "минут"},
    {"секунда", "секунды", "секунд"},
    {"неделю", "недели", "недель"},
    {"месяц", "месяца", "месяцев"},
}};

// The texts of the Linux kernel's errno-base list, 1 to 34.
constexpr std::array<std::string_view, 35> kErrnoBaseTexts{
    "",
    "Operation not permitted",
    "No such file or directory",
    "No such process",
    "Interrupted system call",
    "I/O error",
    "No such device or address",
    "Argument list too long",
    "Exec format error",
    "Bad file number",
    "No child processes",
    "Try again",
    "Out of memory",
    "Permission denied",
    "Bad address",
    "Block device required",
    "Device or resource busy",
    "File exists",
    "Cross-device link",
    "No such device",
    "Not a directory",
    "Is a directory",
    "Invalid argument",
    "File table overflow",
    "Too many open files",
    "Not a typewriter",
    "Text file busy",
    "File too large",
    "No space left on device",
    "Illegal seek",
    "Read-only file system",
    "Too many links",
    "Broken pipe",
    "Math argument out of domain of func",
    "Math result not representable",
};

// Latin forms of а..я (U+0430..U+044F); ё apart.
constexpr std::array<std::string_view, 32> kTranslitSmall{
    "a", "b", "v", "g", "d", "e", "zh", "z", "i", "j", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "x", "c", "ch", "sh", "w", "#", "y", "\"", "je", "ju", "ja"};

void AppendTranslit(std::string& Out, char32_t C) {
  std::string_view form;
  bool capital = false;
  if (C >= U'а' && C <= U'я') {
    form = kTranslitSmall[C - U'а'];
  } else if (C >= U'А' && C <= U'Я') {
    form = kTranslitSmall[C - U'А'];
    capital = true;
  } else if (C == U'ё' || C == U'Ё') {
    form = "jo";
    capital = C == U'Ё';
  } else if (C == U'№') {
    form = "#";
  } else {
    Out += CharsToUtf8(std::u32string_view(&C, 1));
    return;
  }
  const std::size_t at = Out.size();
  Out += form;
  if (capital && Out[at] >= 'a' && Out[at] <= 'z') Out[at] = static_cast<char>(Out[at] - 32);
}

constexpr std::array<std::string_view, 3> kFwStartKinds{"по расписанию", "", "по команде с прибора"};
constexpr std::array<std::string_view, 3> kFwChannels{"Eth", "GPRS", "Wi-Fi"};

std::string_view FwTableText(const std::array<std::string_view, 3>& Table, std::int32_t Index) {
  return Index >= 0 && Index < 3 ? Table[static_cast<std::size_t>(Index)] : std::string_view();
}

std::string FwNoUpdateReason(std::int32_t Reason) {
  if (Reason == 1) return "Отсутствует обновление ПО для данного прибора";
  if (Reason == 2) return "Отсутствует более новое ПО";
  return "Отсутствует обновление ПО";
}

std::string FwLoadErrorText(std::int32_t Reason) {
  const std::int32_t b = Reason & 0xFF;
  if (b == 254) return " - Ошибка приёма";
  if (b == 255) return " - Ошибка передачи";
  if (b >= 128) return Format(" - (код %d)", b - 256);
  return {};
}

}  // namespace

std::uint8_t GetNibble(std::span<const std::uint8_t> Data, std::uint32_t Index) noexcept {
  const std::size_t at = Index / 2;
  if (at >= Data.size()) return 15;
  return Index % 2 == 0 ? static_cast<std::uint8_t>(Data[at] >> 4)
                        : static_cast<std::uint8_t>(Data[at] & 0x0F);
}

std::uint32_t BcdDigitsToInt(std::span<const std::uint8_t> Data, std::int32_t FirstNibble,
                             std::int32_t Count) noexcept {
  std::uint32_t value = 0;
  if (FirstNibble < 0) return 0;
  for (std::int32_t i = 0; i < Count; ++i) {
    const std::uint8_t nibble = GetNibble(Data, static_cast<std::uint32_t>(FirstNibble + i));
    if (nibble > 9) break;
    value = value * 10 + nibble;
  }
  return value;
}

std::int32_t ReverseBits32(std::int32_t Value) noexcept {
  std::uint32_t result = 0;
  for (int i = 0; i < 32; ++i) {
    const std::int64_t mask = std::int64_t{1} << i;
    if (mask > Value) break;
    if ((Value & mask) != 0) result |= std::uint32_t{1} << (31 - i);
  }
  return static_cast<std::int32_t>(result);
}

bool SkdInputBitMasks(std::uint8_t Input, std::uint16_t& KnownMask,
                      std::uint16_t& StateMask) noexcept {
  switch (Input) {
    case 5:
      KnownMask = 2;
      StateMask = 4;
      return true;
    case 6:
      KnownMask = 8;
      StateMask = 16;
      return true;
    default:
      return false;
  }
}

std::int16_t SKD_GetStateInputBit(std::uint16_t State, std::uint8_t Input) noexcept {
  std::uint16_t known = 0, state = 0;
  if (!SkdInputBitMasks(Input, known, state) || (State & known) == 0) return -1;
  return (State & state) != 0 ? 1 : 0;
}

void SKD_SetStateInputBit(std::uint16_t& State, std::uint8_t Input, std::uint8_t Value) noexcept {
  std::uint16_t known = 0, state = 0;
  if (Value > 1 || !SkdInputBitMasks(Input, known, state)) return;
  State = static_cast<std::uint16_t>(State | known);
  State = static_cast<std::uint16_t>(Value == 1 ? (State | state) : (State & ~state));
}

std::string GetCmdText(const TCmdTextField& Field) { return ShortStrToStr(Field.Bytes); }

void SetCmdText(TCmdTextField& Field, std::string_view Text) {
  StrToShortStrClamped(Text, Field.Bytes.data(), static_cast<std::int32_t>(Field.Bytes.size()));
}

std::string PluralUnitText(std::int32_t Unit, std::int32_t N) {
  if (N == 0 || Unit < 0 || Unit > 5) return {};
  const std::int32_t r = N % 10;
  const std::int32_t h = N % 100;
  std::size_t form = 2;
  if (r == 1 && h != 11) form = 0;
  if (r >= 2 && r <= 4 && (h < 12 || h > 14)) form = 1;
  return std::to_string(N) + " " + std::string(kPluralForms[static_cast<std::size_t>(Unit)][form]) +
         " ";
}

std::string DurationInWords(TDateTime From, TDateTime To) {
  const double span = To - From;
  std::int64_t days = static_cast<std::int64_t>(std::trunc(span));
  std::int64_t ms = std::llround(std::fabs(span - static_cast<double>(days)) *
                                 static_cast<double>(MSecsPerDay));
  if (ms >= MSecsPerDay) {  // a fraction that rounds up to a whole day
    ms -= MSecsPerDay;
    days += span < 0 ? -1 : 1;
  }
  const auto part = [](std::int64_t V) { return static_cast<std::int32_t>(V); };
  return PluralUnitText(kUnitDay, part(days)) + PluralUnitText(kUnitHour, part(ms / 3600000)) +
         PluralUnitText(kUnitMinute, part(ms / 60000 % 60)) +
         PluralUnitText(kUnitSecond, part(ms / 1000 % 60));
}

std::string TimeToLogStr2(TDateTime Time) { return TimeToLogStr(Time); }

std::string TranslitRusToLat(std::string_view Text, bool Keep) {
  if (Keep) return std::string(Text);
  std::string out;
  out.reserve(Text.size());
  for (const char32_t c : Utf8ToChars(Text)) AppendTranslit(out, c);
  return out;
}

std::string ErrNoToStr(std::int32_t N) {
  std::string text = "ErrNo " + std::to_string(N);
  if (N >= 1 && N <= 34) text += "\"" + std::string(kErrnoBaseTexts[static_cast<std::size_t>(N)]) + "\"";
  return text;
}

std::string GetKrnVersion(std::string& Build) {
  std::int32_t major = 0, minor = 0, release = 0, build = 0;
  BundleInfo::Version(major, minor, release, build);
  Build = std::to_string(build);
  return Format("%d.%d.%d", major, minor, release);
}

std::string GetKrnVersionText() {
  std::string build;
  const std::string version = GetKrnVersion(build);
  return version + " (" + build + ") ";
}

std::string KrnVersionText(std::int32_t Major, std::int32_t Minor, std::int32_t Release,
                           std::int32_t Build) {
  return Format("%d.%d.%d (%d) ", Major, Minor, Release, Build);
}

std::uint8_t StrToBytesKrn(std::string_view Text, std::int32_t Index) {
  const std::u32string chars = Utf8ToChars(Text);
  if (Index < 1 || static_cast<std::size_t>(Index) > chars.size()) return 0;
  const std::string one = CharsToUtf8(std::u32string_view(&chars[static_cast<std::size_t>(Index) - 1], 1));
  std::uint8_t byte = 0;
  StrToBufCodepage(&byte, 1, one);
  return byte;
}

std::string FwUpdateStatusText(std::int32_t State, std::int32_t StartKind, std::int32_t Channel,
                               std::int32_t Reason, std::string_view Text) {
  const std::string_view start = FwTableText(kFwStartKinds, StartKind);
  const std::string_view channel = FwTableText(kFwChannels, Channel);
  const std::string channelSuffix = channel.empty() ? "" : " (" + std::string(channel) + ")";
  std::string general;
  if (!start.empty() || !channel.empty()) {
    general = " (" + std::string(start);
    if (!start.empty() && !channel.empty()) general += ", ";
    general += std::string(channel) + ")";
  }
  const std::string scheduled = StartKind == 0 ? " (по расписанию)" : "";
  switch (State) {
    case 0:
      return FwNoUpdateReason(Reason) + scheduled;
    case 1:
      return "Доступно обновление" + (Text.empty() ? "" : ": " + std::string(Text)) + scheduled;
    case 2:
      return std::string(Text) + general;
    case 3:
    case 4:
      return std::string(Text) + channelSuffix;
    case 5:
      return "Не настроены параметры обновления";
    case 6:
      return "Нет доступа к серверу \"" + std::string(Text) + "\"" + channelSuffix;
    case 7:
      return "Старт обновления" + (start.empty() ? "" : " " + std::string(start)) + channelSuffix;
    case 8:
      return "Ошибка при загрузке обновления" + FwLoadErrorText(Reason) + channelSuffix;
    default:
      return {};
  }
}

void NoOp1(std::string_view, std::string_view) noexcept {}
void NoOp2(std::string_view, std::int32_t) noexcept {}
std::int32_t GetRemainingThreadCount() noexcept { return 0; }

}  // namespace qardoa::krn
