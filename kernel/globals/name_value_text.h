// Text helpers for the lines of the kernel's small files and command outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// When Line holds a blank before its first "=", the text before that blank, with Value the
// rest of the line from the first non-blank after it (so Value begins with "="); otherwise
// Line, with Value unchanged.
std::string SplitNameValue(const std::string& Line, std::string& Value);

// From the 1-based Pos, skips characters that are not decimal digits and takes the run of
// digits that follows into Run; Pos ends after the run. False when no digit follows.
bool NextDigitRun(const std::string& Text, std::int32_t& Pos, std::string& Run);

// Every run of decimal digits of Text, in order, as an integer (a run beyond 32 bits keeps
// its low 32 bits); the count.
std::int32_t ExtractIntegers(const std::string& Text, std::vector<std::int32_t>& Values);

}  // namespace qardoa::krn
