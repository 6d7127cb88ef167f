#pragma once

#include <cstdarg>
#include <cstdint>

#include "devcore/core/rt_clock.h"

// The shared text log of the runtime and its plug-ins:
// (log folder)/(YYYYMMDD)/(LogFolder)/devhub.log, opened and closed per line.
extern "C" {
// Sub-folder of the program inside each day folder; the host may overwrite it
// before logging starts.
extern char LogFolder[260];

int32_t startup_log(int32_t enable);
int32_t cleanup_log(void);
int32_t log_enable(int32_t enable);
int32_t set_debug_level(int32_t level);
int32_t get_debug_level(void);
// Level -1 always passes, 0 to 3 by the debug level. 0 when written or
// filtered by level, -1 when dropped.
int32_t log_printf(int32_t level, const char* prefix, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t log_vprintf(int32_t level, const char* prefix, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// dest must hold 260 characters; dt nullptr means now. Creates the folders.
int32_t build_ravix_log_path(char* dest, const rt_datetime* dt, const char* file_name);
// Heartbeat and free-space recheck, called periodically by the host.
int32_t poll_log(void);
}

namespace qardoa::devcore {

// Free bytes for unprivileged users on the file system of path: 0, or the
// system error number.
using free_space_fn = int (*)(const char* path, uint64_t* bytes);
void set_free_space_source(free_space_fn source);  // nullptr: statvfs

// Where the log's on/off notice goes; the host-message layer by default.
using log_notice_fn = int32_t (*)(const int16_t* address, const void* data, uint32_t length);
void set_log_notice_sink(log_notice_fn sink);  // nullptr: receive_hmsg

// Back to the state of a freshly loaded library (folder, flags, times, sources).
void reset_log_state();

}  // namespace qardoa::devcore
