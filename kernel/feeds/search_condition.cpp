#include "kernel/feeds/search_condition.h"

#include <cstdint>

namespace qardoa::krn {

bool IsSingleCondition(std::string_view Filter) {
  char quote = 0;
  std::int32_t depth = 0;
  for (std::size_t i = 0; i < Filter.size(); ++i) {
    const char c = Filter[i];
    const char next = i + 1 < Filter.size() ? Filter[i + 1] : '\0';
    if (quote != 0) {
      if (c != quote) continue;
      if (next == quote) {
        ++i;  // a doubled quote stays inside
      } else {
        quote = 0;
      }
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';' || (c == '-' && next == '-') || (c == '/' && next == '*')) {
      return false;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth < 0) {
      return false;
    }
  }
  return quote == 0 && depth == 0;
}

}  // namespace qardoa::krn
