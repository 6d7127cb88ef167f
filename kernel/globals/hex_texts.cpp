#include "kernel/globals/hex_texts.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "framework/text/conversions.h"
#include "framework/text/utf8_chars.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kMaxHexBytes = 65535;

void AppendHex(std::string& Out, std::uint8_t Byte) {
  Out += kHexDigits[Byte >> 4];
  Out += kHexDigits[Byte & 0xF];
}

// 0..15 for a hex digit of either case, -1 otherwise.
int HexValue(char C) noexcept {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

std::string UpperAscii(std::string_view Text) {
  std::string upper(Text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// A whole text as a decimal integer: optional sign, digits.
bool TryDecimal(std::string_view Text, std::int64_t& Value) noexcept {
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return error == std::errc() && end == Text.data() + Text.size();
}

// "%<width>.<decimals>f" with '.' as the separator, whatever the C locale says.
std::string FixedText(double Value, std::int32_t Decimals, std::size_t Width) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, Value,
                                    std::chars_format::fixed, Decimals < 0 ? 0 : Decimals);
  std::string text(digits, result.ptr);
  if (text.size() < Width) text.insert(0, Width - text.size(), ' ');
  return text;
}

double SensorRawValue(std::uint16_t Raw) noexcept {
  const bool negative = (Raw & 0x8000) != 0;
  const std::uint16_t magnitude = negative ? static_cast<std::uint16_t>(-Raw) : Raw;
  const double value = magnitude / 256.0 - 0.01;
  return negative ? -value : value;
}

void LogFailure(std::string_view Where, const std::exception& E) { KrnLogError(Where, E.what()); }

std::string HexJoined(TBytesView Buf, char Separator, bool Leading) {
  if (Buf.empty() || Buf.size() > kMaxHexBytes) return {};
  std::string text;
  text.reserve(Buf.size() * 3);
  for (std::size_t i = 0; i < Buf.size(); ++i) {
    if (Separator != '\0' && (Leading || i > 0)) text += Separator;
    AppendHex(text, Buf[i]);
  }
  return text;
}

// A dump character: a byte from 32 up as the character of that code, others as '.'.
void AppendDumpChar(std::string& Out, std::uint8_t Byte) {
  if (Byte < 32) {
    Out += '.';
  } else if (Byte < 0x80) {
    Out += static_cast<char>(Byte);
  } else {
    Out += static_cast<char>(0xC0 | (Byte >> 6));
    Out += static_cast<char>(0x80 | (Byte & 0x3F));
  }
}

}  // namespace

std::string BufToHexStr(TBytesView Buf) { return HexJoined(Buf, '\0', false); }
std::string ArrToHexStr(TBytesView Buf) { return HexJoined(Buf, '\0', false); }
std::string BufToHexStrSep(TBytesView Buf, char SepChar) { return HexJoined(Buf, SepChar, false); }
std::string BufToHexStrSpaced(TBytesView Buf) { return HexJoined(Buf, ' ', true); }

bool IsBufZero(TBytesView Buf) noexcept {
  for (const std::uint8_t b : Buf)
    if (b != 0) return false;
  return true;
}

void ReverseBytesToInt64(TBytesView Buf, std::int32_t Count, std::int32_t Start,
                         std::int64_t& Value) noexcept {
  Value = 0;
  if (Count <= 0 || Start < 0 || static_cast<std::size_t>(Start) + Count > Buf.size()) return;
  const std::int32_t used = Count < 8 ? Count : 8;
  std::uint64_t value = 0;
  for (std::int32_t i = 0; i < used; ++i)
    value |= static_cast<std::uint64_t>(Buf[Start + Count - 1 - i]) << (8 * i);
  Value = static_cast<std::int64_t>(value);
}

std::string BufToHexDump(TBytesView Buf, bool WithRules) {
  std::string text;
  if (WithRules && !Buf.empty() && Buf.size() <= kMaxHexBytes)
    text.append(79, '\x1F').append("\r\n");
  for (std::size_t line = 0; line < Buf.size(); line += 16) {
    char offset[16];
    for (int i = 9, v = 0; i >= 0; --i, ++v)
      offset[i] = kHexDigits[(line >> (4 * v)) & 0xF];
    text.append(offset, 10).append(": ");
    const std::size_t count = Buf.size() - line < 16 ? Buf.size() - line : 16;
    for (std::size_t i = 0; i < 16; ++i) {
      if (i < count) {
        AppendHex(text, Buf[line + i]);
        text += ' ';
      } else {
        text += "-- ";
      }
      if (i == 7) text += "| ";
    }
    text += ' ';
    for (std::size_t i = 0; i < count; ++i) AppendDumpChar(text, Buf[line + i]);
    text += "\r\n";
  }
  if (WithRules) text.append(79, '\x1E');
  return text.append("\r\n ");
}

bool HexStrToBuf(std::string_view Text, std::span<std::uint8_t> Buf, std::int32_t& Count) {
  Count = 0;
  const std::size_t bytes = Text.size() / 2;
  if (Text.empty() || bytes >= 65536 || bytes > Buf.size()) return false;
  std::fill_n(Buf.begin(), bytes, std::uint8_t{0});
  for (std::size_t i = 0; i < bytes; ++i) {
    const int high = HexValue(Text[2 * i]);
    const int low = HexValue(Text[2 * i + 1]);
    if (high < 0 || low < 0) break;
    Buf[i] = static_cast<std::uint8_t>((high << 4) | low);
    ++Count;
  }
  return static_cast<std::size_t>(Count) == bytes;
}

bool HexStr2BA(std::string_view Text, std::vector<std::uint8_t>& Buf) {
  try {
    std::string text(Text);
    if (text.size() % 2 != 0) text += '0';
    Buf.assign(text.size() / 2, 0);
    for (std::size_t i = 0; i < Buf.size(); ++i) {
      const int high = HexValue(text[2 * i]);
      const int low = HexValue(text[2 * i + 1]);
      if (high < 0 || low < 0)
        throw std::invalid_argument("'$" + text.substr(2 * i, 2) + "' is not a valid integer value");
      Buf[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return true;
  } catch (const std::exception& E) {
    KrnLogError("HexStr2BA( \"" + std::string(Text) + "\")", E.what());
    return false;
  }
}

void HexStrToStream(std::string_view Text, std::vector<std::uint8_t>& Stream) {
  if (Text.size() % 2 != 0) return;
  const auto upperDigit = [](char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return 0;
  };
  for (std::size_t i = 0; i < Text.size(); i += 2)
    Stream.push_back(static_cast<std::uint8_t>((upperDigit(Text[i]) << 4) | upperDigit(Text[i + 1])));
}

std::string UCS2ToANSI(std::string_view Text) {
  try {
    std::u32string chars;
    char32_t pendingHigh = 0;
    for (std::size_t i = 0; i + 4 <= Text.size(); i += 4) {
      char32_t unit = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        const int digit = HexValue(Text[i + k]);
        if (digit < 0) throw std::invalid_argument("'" + std::string(Text.substr(i, 4)) +
                                                   "' is not a valid hexadecimal value");
        unit = (unit << 4) | static_cast<char32_t>(digit);
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (pendingHigh != 0) chars += U'\uFFFD';
        pendingHigh = unit;
        continue;
      }
      if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh != 0) {
        chars += 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00);
        pendingHigh = 0;
        continue;
      }
      if (pendingHigh != 0) chars += U'\uFFFD';
      pendingHigh = 0;
      chars += (unit >= 0xD800 && unit <= 0xDFFF) ? U'\uFFFD' : unit;
    }
    if (pendingHigh != 0) chars += U'\uFFFD';
    return CharsToUtf8(chars);
  } catch (const std::exception& E) {
    LogFailure("convert UCS2ToANSI", E);
    return {};
  }
}

std::int64_t HexToInt(std::string_view Text) {
  try {
    std::string text = UpperAscii(TrimBlanks(Text));
    if (!text.empty() && text.back() == 'H') text.pop_back();
    std::uint64_t value = 0;
    for (const char c : text) {
      const int digit = HexValue(c);
      if (digit < 0) break;
      value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return static_cast<std::int64_t>(value);
  } catch (const std::exception& E) {
    KrnLogError("", "error HexToInt input=" + std::string(Text) + "\r\n" + E.what());
    return 0;
  }
}

bool isHex(std::string_view Text, bool Unlimited) {
  try {
    const std::string_view text = TrimBlanks(Text);
    if (text.empty() || (!Unlimited && text.size() > 10)) return false;
    for (const char c : UpperAscii(text))
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
  } catch (const std::exception& E) {
    KrnLogError("", "error isHex input=" + std::string(Text) + "\r\n" + E.what());
    return false;
  }
}

bool IsDecStr(std::string_view Text) {
  const std::string_view text = TrimBlanks(Text);
  if (text.empty() || text.size() > 10) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string URLEncodeStr(std::string_view Text) {
  std::string text;
  text.reserve(Text.size());
  for (const char c : Text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
        byte == '~') {
      text += c;
    } else {
      text += '%';
      AppendHex(text, byte);
    }
  }
  return text;
}

bool SensorRawToStr(std::uint16_t Raw, std::string& Text) {
  Text = FixedText(SensorRawValue(Raw), 2, 3);
  return true;
}

bool StrToSensorRaw(std::uint16_t& Raw, std::string_view Text) {
  Raw = 0;
  std::string text(TrimBlanks(Text));
  if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
  double value = 0;
  const char* first = text.data();
  if (!text.empty() && text.front() == '+') ++first;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return false;
  double magnitude = std::fabs(value);
  if (magnitude != 0) magnitude = (magnitude + 0.01) * 256;
  // Beyond 16 bits the value has no raw form (and would not fit the conversion either).
  if (magnitude >= 65536.0) return false;
  const auto raw = static_cast<std::uint16_t>(static_cast<std::int64_t>(std::trunc(magnitude)));
  Raw = value < 0 ? static_cast<std::uint16_t>(-raw) : raw;
  return true;
}

bool StrToFixed8_8(std::int32_t& Value, std::string_view Text) {
  std::uint16_t raw = 0;
  const bool ok = StrToSensorRaw(raw, Text);
  Value = raw;
  return ok;
}

bool SensorValue2ValueHW(std::uint16_t Raw, std::int16_t& Hw) {
  Hw = -1;
  try {
    Hw = static_cast<std::int16_t>(std::lround(SensorRawValue(Raw) * 100));
  } catch (const std::exception& E) {
    LogFailure("SensorValue2ValueHW", E);
  }
  return true;
}

bool SensorValueHW2Str(std::int16_t Hw, std::string& Text, std::int32_t Decimals) {
  Text = FixedText(Hw / 100.0, Decimals, 3);
  return true;
}

void SensorValueHWOrDash(std::int16_t Hw, std::string& Text, std::int32_t Present) {
  if (Present == 0) {
    Text = "-";
    return;
  }
  SensorValueHW2Str(Hw, Text, 2);
}

bool SensorValueTextOrDash(std::int16_t Hw, std::string& Text, TDateTime Measured) {
  if (Measured == 0) {
    Text = "-";
    return true;
  }
  return SensorValueHW2Str(Hw, Text, 2);
}

bool HWValueDiv100(std::int16_t Hw, std::int32_t& Value) {
  Value = Hw / 100;
  return true;
}

std::string IPaddress2Str(std::uint32_t Addr) { return IPv4ToStr(Addr); }

std::string Sock2Str(std::uint32_t Addr, std::uint16_t Port, bool SwapPort, bool Padded) {
  const std::uint16_t port = SwapPort ? Swap16(Port) : Port;
  const auto part = [&](std::uint32_t Value, std::size_t Width) {
    std::string digits = std::to_string(Value);
    if (Padded && digits.size() < Width) digits.insert(0, Width - digits.size(), '0');
    return digits;
  };
  return part(Addr & 0xFF, 3) + "." + part((Addr >> 8) & 0xFF, 3) + "." +
         part((Addr >> 16) & 0xFF, 3) + "." + part(Addr >> 24, 3) + ":" + part(port, 5);
}

std::int64_t Str2IPaddress(std::string_view Text) {
  std::int64_t parts[4];
  std::string_view rest = Text;
  for (int i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0) return 0;
    if (!TryDecimal(rest.substr(0, dot), parts[i])) return 0;
    rest.remove_prefix(dot + 1);
  }
  if (!TryDecimal(rest, parts[3])) return 0;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(parts[0]) +
                                   static_cast<std::uint64_t>(parts[1]) * 256 +
                                   static_cast<std::uint64_t>(parts[2]) * 65536 +
                                   static_cast<std::uint64_t>(parts[3]) * 16777216);
}

std::uint32_t Str2IPaddressRev(std::string_view Text) {
  return static_cast<std::uint32_t>(Str2IPaddress(Text));
}

std::uint16_t Swap16(std::uint16_t Value) noexcept {
  return static_cast<std::uint16_t>((Value >> 8) | (Value << 8));
}

std::uint32_t SwapWordBytes(std::uint32_t Value) noexcept {
  return (Value & 0xFFFF0000u) | Swap16(static_cast<std::uint16_t>(Value));
}

void IntToBitStr(std::string& Text, std::int64_t Value, std::int32_t Count) {
  std::string bits;
  for (std::int32_t i = Count - 1; i >= 0; --i)
    bits += (i < 64 && ((static_cast<std::uint64_t>(Value) >> i) & 1) != 0) ? '1' : '0';
  Text.insert(0, bits);
}

std::int32_t BitStrToInt(std::string_view Text) {
  std::uint32_t value = 0;
  const std::size_t count = Text.size();
  for (std::size_t i = 0; i < count && i < 32; ++i)
    if (Text[count - 1 - i] == '1') value |= 1u << i;
  return static_cast<std::int32_t>(value);
}

std::string BitMaskToNumList(std::uint64_t Mask) {
  std::string list;
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (bit > Mask) break;
    if ((Mask & bit) == 0) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(i + 1);
  }
  return list;
}

}  // namespace qardoa::krn
