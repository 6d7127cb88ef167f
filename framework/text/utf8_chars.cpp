#include "framework/text/utf8_chars.h"

#include "framework/text/code_page.h"

namespace qardoa {

std::u32string Utf8ToChars(std::string_view Text) {
  std::u32string chars;
  chars.reserve(Text.size());
  std::size_t i = 0;
  while (i < Text.size()) {
    const auto lead = static_cast<unsigned char>(Text[i]);
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
      chars.push_back(kReplacementChar);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool valid = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= Text.size() || (static_cast<unsigned char>(Text[j]) & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = (code << 6) | (static_cast<unsigned char>(Text[j]) & 0x3F);
    }
    if (!valid || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      chars.push_back(kReplacementChar);
      i = valid ? j : i + 1;
      continue;
    }
    chars.push_back(code);
    i = j;
  }
  return chars;
}

std::string CharsToUtf8(std::u32string_view Chars) {
  std::string text;
  text.reserve(Chars.size());
  for (char32_t code : Chars) AppendUtf8(text, code);
  return text;
}

std::u16string Utf8ToUtf16(std::string_view Text) {
  std::u16string Out;
  Out.reserve(Text.size());
  std::size_t I = 0;
  while (I < Text.size()) {
    const auto B = static_cast<unsigned char>(Text[I]);
    char32_t Code = 0xFFFD;
    std::size_t Len = 1;
    if (B < 0x80) {
      Code = B;
    } else if ((B >> 5) == 6 || (B >> 4) == 14 || (B >> 3) == 30) {
      Len = (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : 4;
      char32_t C = B & (Len == 2 ? 0x1F : Len == 3 ? 0x0F : 0x07);
      bool Ok = I + Len <= Text.size();
      for (std::size_t K = 1; Ok && K < Len; ++K) {
        const auto N = static_cast<unsigned char>(Text[I + K]);
        Ok = (N & 0xC0) == 0x80;
        C = (C << 6) | (N & 0x3F);
      }
      if (Ok && C <= 0x10FFFF && !(C >= 0xD800 && C <= 0xDFFF)) {
        Code = C;
      } else {
        Len = 1;
      }
    }
    if (Code >= 0x10000) {
      Out += static_cast<char16_t>(0xD800 + ((Code - 0x10000) >> 10));
      Out += static_cast<char16_t>(0xDC00 + ((Code - 0x10000) & 0x3FF));
    } else {
      Out += static_cast<char16_t>(Code);
    }
    I += Len;
  }
  return Out;
}

std::string Utf16ToUtf8(std::u16string_view Text) {
  std::string Out;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    char32_t Code = Text[I];
    if (Code >= 0xD800 && Code <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
        Text[I + 1] <= 0xDFFF) {
      Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
      ++I;
    } else if (Code >= 0xD800 && Code <= 0xDFFF) {
      Code = 0xFFFD;
    }
    AppendUtf8(Out, Code);
  }
  return Out;
}

std::string Utf16ToUtf8(const char16_t* Text) {
  return Text ? Utf16ToUtf8(std::u16string_view(Text)) : std::string();
}

}  // namespace qardoa
