#include "platform/corra/transport_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace qardoa::corra {
namespace {

std::mutex g_log_mutex;
std::FILE* g_log_file = nullptr;  // stderr or a file of ours
std::atomic<bool> g_log_on{false};

void CloseLocked() {
  if (g_log_file != nullptr && g_log_file != stderr) std::fclose(g_log_file);
  g_log_file = nullptr;
  g_log_on = false;
}

}  // namespace

bool EnableTransportLog(const char* name) {
  std::FILE* file = stderr;
  if (name != nullptr && *name != '\0') {
    file = std::fopen(name, "a");
    if (file == nullptr) return false;
  }
  std::lock_guard lock(g_log_mutex);
  CloseLocked();
  g_log_file = file;
  g_log_on = true;
  return true;
}

void DisableTransportLog() {
  std::lock_guard lock(g_log_mutex);
  CloseLocked();
}

void LogLine(const char* format, ...) {
  if (!g_log_on.load(std::memory_order_relaxed)) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

  std::lock_guard lock(g_log_mutex);
  if (g_log_file == nullptr) return;
  std::fprintf(g_log_file, "%s.%03ld corra: %s\n", stamp, now.tv_nsec / 1000000, text);
  std::fflush(g_log_file);
}

}  // namespace qardoa::corra
