#pragma once

#include <cstdint>

// "syslog.txt" in the host's log folder: messages outside the day folders and
// the level filter. The first entry of a process is preceded by a date line.
extern "C" {
// The number of characters written, or -1 when the file cannot be opened.
int32_t syslog_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Remote restart hook: no action here; -10.
int32_t restart(void);
}

namespace qardoa::devcore {
// Makes the next entry start with a date line again.
void reset_syslog_state();
}
