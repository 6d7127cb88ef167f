#include "kernel/globals/name_value_text.h"

namespace qardoa::krn {

namespace {

bool IsDigitOfRun(char C) noexcept { return C >= '0' && C <= '9'; }

}  // namespace

std::string SplitNameValue(const std::string& Line, std::string& Value) {
  const std::size_t equals = Line.find('=');
  const std::size_t blank = Line.find(' ');
  if (equals == std::string::npos || blank == std::string::npos || blank > equals) return Line;
  const std::size_t rest = Line.find_first_not_of(' ', blank);
  Value = rest == std::string::npos ? std::string() : Line.substr(rest);
  return Line.substr(0, blank);
}

bool NextDigitRun(const std::string& Text, std::int32_t& Pos, std::string& Run) {
  std::size_t i = Pos < 1 ? 0 : static_cast<std::size_t>(Pos - 1);
  while (i < Text.size() && !IsDigitOfRun(Text[i])) ++i;
  if (i >= Text.size()) {
    Pos = static_cast<std::int32_t>(Text.size() + 1);
    return false;
  }
  const std::size_t start = i;
  while (i < Text.size() && IsDigitOfRun(Text[i])) ++i;
  Run = Text.substr(start, i - start);
  Pos = static_cast<std::int32_t>(i + 1);
  return true;
}

std::int32_t ExtractIntegers(const std::string& Text, std::vector<std::int32_t>& Values) {
  Values.clear();
  std::int32_t pos = 1;
  std::string run;
  while (NextDigitRun(Text, pos, run)) {
    std::uint32_t value = 0;
    for (const char c : run) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    Values.push_back(static_cast<std::int32_t>(value));
  }
  return static_cast<std::int32_t>(Values.size());
}

}  // namespace qardoa::krn
