#include "devcore/core/syslog_file.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "devcore/core/host_symbols.h"
#include "devcore/core/rt_clock.h"

namespace qardoa::devcore {
namespace {
constexpr std::size_t kSyslogPathSize = 256;  // at most 255 characters
std::atomic<bool> g_dated{false};
}  // namespace

void reset_syslog_state() { g_dated = false; }

}  // namespace qardoa::devcore

extern "C" int32_t syslog_printf(const char* format, ...) {
  using namespace qardoa::devcore;
  if (!format) return -1;
  char path[kSyslogPathSize];
  const int n = std::snprintf(path, sizeof path, "%s/syslog.txt", log_path);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return -1;
  std::FILE* f = std::fopen(path, "a+");
  if (!f) return -1;
  if (!g_dated.exchange(true)) {
    const rt_datetime dt = rt_datetime_from(wall_now());
    std::fprintf(f, "%04d/%02d/%02d %02d:%02d:%02d\n", dt.year, dt.month, dt.day, dt.hour,
                 dt.minute, dt.second);
  }
  va_list args;
  va_start(args, format);
  const int written = std::vfprintf(f, format, args);
  va_end(args);
  std::fclose(f);
  return written;
}

extern "C" int32_t restart(void) { return -10; }
