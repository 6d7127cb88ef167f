#include "platform/ravix/library_log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/ravix/settings.h"

namespace qardoa::ravix {

namespace {

std::atomic<bool> g_log_on{false};
std::mutex g_log_lock;

}  // namespace

bool set_log_enabled(bool on) { return g_log_on.exchange(on); }

bool log_enabled() { return g_log_on.load(); }

void log_line(const std::string& text) {
  if (!g_log_on.load()) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(ms.count()));
  static const std::string file = load_settings().log_file;
  std::lock_guard lock(g_log_lock);
  std::FILE* out = file.empty() ? stderr : std::fopen(file.c_str(), "a");
  if (!out) return;
  std::fprintf(out, "%s ravix: %s\n", stamp, text.c_str());
  if (out != stderr) std::fclose(out);
}

}  // namespace qardoa::ravix
