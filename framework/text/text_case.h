// Letter case of configuration names. Section and key names compare without regard to
// case, Cyrillic included; the fold goes through our own table of upper-case pairs (Latin,
// Greek, Cyrillic), never through the C library's locale, so every program and every
// machine folds the same names the same way.
#pragma once

#include <string>
#include <string_view>

namespace qardoa {

// The upper-case letter of Code, or Code itself when it has none in the table.
char32_t UpperCaseChar(char32_t Code);

// Text with every letter upper-cased. Bytes that are not valid UTF-8 pass unchanged.
std::string UpperCaseText(std::string_view Text);

// True when A and B are equal once upper-cased.
bool SameTextIgnoreCase(std::string_view A, std::string_view B);

}  // namespace qardoa
