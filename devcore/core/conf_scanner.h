#pragma once

#include <cstdint>

#include "devcore/core/conf_record.h"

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
