// UTF-8 text as a run of code points, for rules that count and compare characters.
#pragma once

#include <string>
#include <string_view>

namespace qardoa {

// Malformed bytes each become U+FFFD.
std::u32string Utf8ToChars(std::string_view Text);
std::string CharsToUtf8(std::u32string_view Chars);

}  // namespace qardoa
