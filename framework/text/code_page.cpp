#include "framework/text/code_page.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdlib>
#include <utility>
#include <vector>

namespace qardoa {
namespace {

// Upper halves (bytes 80..FF) of the single-byte pages; the lower half is ASCII in all of
// them. kNone marks a byte the page leaves undefined.
constexpr char16_t kNone = 0;
using UpperHalf = std::array<char16_t, 128>;

constexpr UpperHalf kCp866 = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

constexpr UpperHalf kCp1250 = {
    0x20AC, kNone,  0x201A, kNone,  0x201E, 0x2026, 0x2020, 0x2021,  // 80
    kNone,  0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    kNone,  0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

constexpr UpperHalf kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    kNone,  0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

constexpr UpperHalf kCp1252 = {
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kNone,  0x017D, kNone,   // 88
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kNone,  0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

const UpperHalf* UpperHalfOf(CodePage Page) {
  switch (Page) {
    case CodePage::Cp866: return &kCp866;
    case CodePage::Cp1250: return &kCp1250;
    case CodePage::Cp1251: return &kCp1251;
    case CodePage::Cp1252: return &kCp1252;
    case CodePage::Utf8: return nullptr;
  }
  return nullptr;
}

// Code point -> byte of one page, sorted by code point for binary search.
using ReverseTable = std::vector<std::pair<char32_t, std::uint8_t>>;

ReverseTable BuildReverse(const UpperHalf& Half) {
  ReverseTable table;
  for (std::size_t i = 0; i < Half.size(); ++i) {
    if (Half[i] != kNone) table.emplace_back(Half[i], static_cast<std::uint8_t>(0x80 + i));
  }
  std::sort(table.begin(), table.end());
  return table;
}

const ReverseTable& ReverseOf(CodePage Page) {
  static const ReverseTable r866 = BuildReverse(kCp866);
  static const ReverseTable r1250 = BuildReverse(kCp1250);
  static const ReverseTable r1251 = BuildReverse(kCp1251);
  static const ReverseTable r1252 = BuildReverse(kCp1252);
  switch (Page) {
    case CodePage::Cp866: return r866;
    case CodePage::Cp1250: return r1250;
    case CodePage::Cp1251: return r1251;
    default: return r1252;
  }
}

std::uint8_t EncodeChar(char32_t Code, const ReverseTable& Reverse) {
  if (Code < 0x80) return static_cast<std::uint8_t>(Code);
  const auto it = std::lower_bound(Reverse.begin(), Reverse.end(), Code,
                                   [](const auto& Entry, char32_t C) { return Entry.first < C; });
  if (it != Reverse.end() && it->first == Code) return it->second;
  return static_cast<std::uint8_t>(kUnmappableByte);
}

// One step through UTF-8: the code point and its byte length; a malformed byte is a step
// of one byte with Valid false.
struct Utf8Step {
  char32_t Code;
  std::size_t Length;
  bool Valid;
};

bool IsContinuation(std::uint8_t B) { return (B & 0xC0) == 0x80; }

Utf8Step NextUtf8(std::string_view S, std::size_t Pos) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(S[Pos + i]); };
  const std::uint8_t b0 = at(0);
  const std::size_t left = S.size() - Pos;
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t length = 0;
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {kReplacementChar, 1, false};
  }
  if (left < length || at(1) < lo || at(1) > hi) return {kReplacementChar, 1, false};
  char32_t code = b0 & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(at(i))) return {kReplacementChar, 1, false};
    code = (code << 6) | (at(i) & 0x3F);
  }
  return {code, length, true};
}

std::string Lowered(std::string_view S) {
  std::string out(S);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool OneOf(std::string_view Word, std::initializer_list<std::string_view> Words) {
  return std::find(Words.begin(), Words.end(), Word) != Words.end();
}

}  // namespace

void AppendUtf8(std::string& Dest, char32_t Code) {
  if (Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) Code = kReplacementChar;
  if (Code < 0x80) {
    Dest.push_back(static_cast<char>(Code));
  } else if (Code < 0x800) {
    Dest.push_back(static_cast<char>(0xC0 | (Code >> 6)));
    Dest.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else if (Code < 0x10000) {
    Dest.push_back(static_cast<char>(0xE0 | (Code >> 12)));
    Dest.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Dest.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else {
    Dest.push_back(static_cast<char>(0xF0 | (Code >> 18)));
    Dest.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
    Dest.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Dest.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  }
}

std::size_t Utf8CharCount(std::string_view Utf8Text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < Utf8Text.size(); pos += NextUtf8(Utf8Text, pos).Length) ++count;
  return count;
}

int AnsiCodePageOfLang(const char* Lang) {
  const std::string_view value = Lang != nullptr ? Lang : "en_US";
  const std::string head = Lowered(value.substr(0, value.find('.')));
  std::string_view language = head;
  language = language.substr(0, language.find('_'));
  language = language.substr(0, language.find('@'));
  // Serbian is written in Cyrillic unless the locale says "@latin"; Azeri and Uzbek in
  // Latin unless it says "@cyrillic" (the glibc locale defaults).
  const std::string whole = Lowered(value);
  const bool latinMark = whole.find("@latin") != std::string::npos;
  const bool cyrillicMark = whole.find("@cyrillic") != std::string::npos;

  if (OneOf(language, {"ru", "uk", "be", "bg", "kk", "mk"})) return 1251;
  if (language == "sr") return latinMark ? 1250 : 1251;
  if (OneOf(language, {"az", "uz"})) return cyrillicMark ? 1251 : 1254;
  if (OneOf(language, {"pl", "cs", "sk", "sl", "hu", "ro", "hr", "sq"})) return 1250;
  if (language == "el") return 1253;
  if (language == "tr") return 1254;
  if (language == "he") return 1255;
  if (OneOf(language, {"ar", "fa", "ur"})) return 1256;
  if (OneOf(language, {"et", "lt", "lv"})) return 1257;
  if (language == "vi") return 1258;
  if (language == "th") return 874;
  if (language == "ja") return 932;
  if (language == "ko") return 949;
  if (language == "zh") {
    std::string_view region = std::string_view(head).substr(std::min(head.size(), language.size()));
    if (!region.empty() && region.front() == '_') region.remove_prefix(1);
    region = region.substr(0, region.find('@'));
    return OneOf(region, {"tw", "hk", "mo"}) ? 950 : 936;
  }
  return 1252;
}

CodePage CodePageFromNumber(int Number) {
  switch (Number) {
    case 866: return CodePage::Cp866;
    case 1250: return CodePage::Cp1250;
    case 1251: return CodePage::Cp1251;
    case 65001: return CodePage::Utf8;
    default: return CodePage::Cp1252;
  }
}

CodePage KernelCodePage() {
  static const CodePage page = CodePageFromNumber(AnsiCodePageOfLang(std::getenv("LANG")));
  return page;
}

std::size_t EncodedLength(std::string_view Utf8Text, CodePage Page) {
  if (Page == CodePage::Utf8) return Utf8Text.size();
  return Utf8CharCount(Utf8Text);
}

std::size_t EncodeInto(std::string_view Utf8Text, CodePage Page, std::uint8_t* Dest,
                       std::size_t MaxBytes) {
  if (Page == CodePage::Utf8) {
    const std::size_t n = std::min(Utf8Text.size(), MaxBytes);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(Utf8Text.data()), n, Dest);
    return n;
  }
  const ReverseTable& reverse = ReverseOf(Page);
  std::size_t written = 0;
  for (std::size_t pos = 0; pos < Utf8Text.size() && written < MaxBytes;) {
    const Utf8Step step = NextUtf8(Utf8Text, pos);
    Dest[written++] = step.Valid ? EncodeChar(step.Code, reverse)
                                 : static_cast<std::uint8_t>(kUnmappableByte);
    pos += step.Length;
  }
  return written;
}

std::string EncodeText(std::string_view Utf8Text, CodePage Page) {
  std::string out(EncodedLength(Utf8Text, Page), '\0');
  const std::size_t n =
      EncodeInto(Utf8Text, Page, reinterpret_cast<std::uint8_t*>(out.data()), out.size());
  out.resize(n);
  return out;
}

std::string DecodeBytes(const std::uint8_t* Bytes, std::size_t Count, CodePage Page) {
  std::string out;
  if (Bytes == nullptr || Count == 0) return out;
  const UpperHalf* half = UpperHalfOf(Page);
  if (half == nullptr) {
    const std::string_view text(reinterpret_cast<const char*>(Bytes), Count);
    out.reserve(Count);
    for (std::size_t pos = 0; pos < text.size();) {
      const Utf8Step step = NextUtf8(text, pos);
      if (step.Valid) {
        out.append(text.substr(pos, step.Length));
      } else {
        AppendUtf8(out, kReplacementChar);
      }
      pos += step.Length;
    }
    return out;
  }
  out.reserve(Count * 2);
  for (std::size_t i = 0; i < Count; ++i) {
    const std::uint8_t b = Bytes[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    const char16_t code = (*half)[b - 0x80];
    AppendUtf8(out, code == kNone ? kReplacementChar : code);
  }
  return out;
}

}  // namespace qardoa
