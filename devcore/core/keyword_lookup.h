#pragma once

#include <cstdint>

extern "C" {
// One keyword of a findw table; a null keyword ends the table. Synonyms carry
// the same value and stand next to each other.
struct findw_entry {
  int32_t value;
  const char* keyword;
};

// The value of the keyword the word abbreviates (letter case ignored), -1 when
// none matches, -2 when the word is ambiguous.
int32_t findw(const findw_entry* table, const char* word);
}
