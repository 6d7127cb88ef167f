#pragma once

#include <cstdint>

#include "devcore/core/conf_record.h"

// The scanner's own reading of a line, for the host's top-level lines.
extern "C" {
// One word of a configuration line: its offset in the line and its length.
struct ravix_conf_word {
  int32_t start;
  int32_t length;
};

// Splits the line at blanks, tabs, CR and LF; the number of words, of which
// the first max are stored.
int32_t ravix_config_words(const char* line, ravix_conf_word* words, int32_t max);
// 1 when the value switches a setting on ("1", "on", "enable" or "true"), else 0.
int32_t ravix_config_switch(const char* value);
}

namespace qardoa::devcore {

// Where the scan stands: the record it fills and the current section (-1 at
// top level).
struct conf_scan_state {
  conf_record* record = nullptr;
  int section = -1;
};

// Reads one line of the legacy format into the record; context is a
// conf_scan_state. Always 0, so a whole text is read.
int32_t conf_scan_line(int32_t line_number, const char* line, void* context);

}  // namespace qardoa::devcore
