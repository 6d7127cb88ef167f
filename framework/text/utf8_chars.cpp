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

}  // namespace qardoa
