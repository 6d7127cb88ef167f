#include "devcore/core/keyword_lookup.h"

#include <cctype>

namespace {

enum class match { none, prefix, exact };

match compare(const char* word, const char* keyword) {
  for (; *word; ++word, ++keyword) {
    if (!*keyword) return match::none;
    if (std::toupper(static_cast<unsigned char>(*word)) !=
        std::toupper(static_cast<unsigned char>(*keyword)))
      return match::none;
  }
  return *keyword ? match::prefix : match::exact;
}

}  // namespace

extern "C" int32_t findw(const findw_entry* table, const char* word) {
  if (!table || !word) return -1;
  bool matched = false;
  int32_t last = 0;
  int changes = 0;
  for (const findw_entry* e = table; e->keyword; ++e) {
    const match m = compare(word, e->keyword);
    if (m == match::none) continue;
    const bool differs = !matched || e->value != last;
    if (differs) ++changes;
    matched = true;
    last = e->value;
    // An exact match ends the walk, but does not beat an earlier different value.
    if (differs && m == match::exact) return changes == 1 ? e->value : -2;
  }
  if (!matched) return -1;
  return changes == 1 ? last : -2;
}
