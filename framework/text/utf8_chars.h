// UTF-8 text as a run of code points, for rules that count and compare characters.
#pragma once

#include <string>
#include <string_view>

namespace qardoa {

// Malformed bytes each become U+FFFD.
std::u32string Utf8ToChars(std::string_view Text);
std::string CharsToUtf8(std::u32string_view Chars);

// UTF-16 texts of library boundaries. Malformed UTF-8 bytes and unpaired surrogates each
// become U+FFFD; a null text is empty.
std::u16string Utf8ToUtf16(std::string_view Text);
std::string Utf16ToUtf8(std::u16string_view Text);
std::string Utf16ToUtf8(const char16_t* Text);

}  // namespace qardoa
