#include "devcore/core/runtime_log.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "devcore/core/host_messages.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/runtime_folders.h"

extern "C" {
char LogFolder[260] = "devhub-3.11";
}

namespace qardoa::devcore {
namespace {

constexpr std::size_t kPathSize = 260;
constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kLeastFreeMiB = 1023;  // at or below: the log switches off
constexpr int64_t kRecheckSeconds = 899;
constexpr int kHeartbeatSeconds[] = {600, 600, 600, 1800, 1800, 3600};
constexpr int kLastHeartbeatStep = 5;

int statvfs_free_space(const char* path, uint64_t* bytes) {
  struct statvfs vfs{};
  if (statvfs(path, &vfs) != 0) return errno ? errno : EIO;
  *bytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
  return 0;
}

struct log_state {
  std::atomic<int32_t> enabled{1};
  std::atomic<int32_t> debug_level{0};
  std::atomic<bool> switched_off{false};
  std::atomic<free_space_fn> free_space{statvfs_free_space};
  std::atomic<log_notice_fn> notice{receive_hmsg};
  // Guarded by lock.
  int64_t switch_off_time = 0;
  int64_t last_write_time = 0;
  int heartbeat_step = 0;
  char folder[kPathSize] = {};
  std::recursive_mutex lock;
};

log_state& state() {
  static log_state s;
  return s;
}

void take_folder_from_host(log_state& s) {
  std::snprintf(s.folder, sizeof s.folder, "%s", log_path);
}

void post_notice(log_state& s, bool on) {
  static const int16_t empty_address[1] = {0};
  const uint8_t data[6] = {0x02, static_cast<uint8_t>(on ? 0x01 : 0x00), 0x00, 0x18, 0x00, 0xFF};
  s.notice.load()(empty_address, data, sizeof data);
}

void write_time_prefix(std::FILE* f, const rt_datetime& dt, const wall_time& now) {
  std::fprintf(f, "%02u:%02u:%02u.%03u   ", unsigned{dt.hour}, unsigned{dt.minute},
               unsigned{dt.second}, static_cast<unsigned>(now.microseconds / 1000));
}

// Folder of the day into buf; -1 when it does not fit or cannot be created.
int build_day_folder(log_state& s, char* buf, const rt_datetime& dt) {
  if (!s.folder[0]) take_folder_from_host(s);
  const int n = std::snprintf(buf, kPathSize, "%s/%04u%02u%02u/%s", s.folder, unsigned{dt.year},
                              unsigned{dt.month}, unsigned{dt.day}, LogFolder);
  if (n < 0 || static_cast<std::size_t>(n) >= kPathSize) return -1;
  return create_path(buf) == 0 ? 0 : -1;
}

int build_path(log_state& s, char* dest, const rt_datetime& dt, const char* file_name) {
  if (build_day_folder(s, dest, dt) != 0) return -1;
  const std::size_t used = std::strlen(dest);
  const int n = std::snprintf(dest + used, kPathSize - used, "/%s", file_name ? file_name : "");
  if (n < 0 || used + static_cast<std::size_t>(n) >= kPathSize) {
    dest[used] = '\0';  // keep the folder path, as for a folder failure
    return -1;
  }
  return 0;
}

// Ends a new file on a short file system: the line is dropped, the host told once.
void switch_off(log_state& s, std::FILE* f, int64_t now) {
  std::fputs("Available space less than 1G, log switched off.\n", f);
  std::fclose(f);
  const bool was_on = !s.switched_off.exchange(true);
  s.switch_off_time = now;
  if (was_on) post_notice(s, false);
}

// Opens the day's file for one line, with its time prefix written. A new file
// first gets the free-space check, which may switch the log off (nullptr).
std::FILE* open_day_file(log_state& s, const wall_time& now, const rt_datetime& dt) {
  char path[kPathSize];
  if (build_path(s, path, dt, "devhub.log") != 0) return nullptr;
  struct stat st{};
  const bool existed = stat(path, &st) == 0;
  std::FILE* f = std::fopen(path, "a+");
  if (!f) return nullptr;
  write_time_prefix(f, dt, now);
  if (existed) return f;

  uint64_t bytes = 0;
  if (const int err = s.free_space.load()(path, &bytes); err != 0) {
    std::fprintf(f, "statvfs() error %d\n", err);
    switch_off(s, f, now.seconds);
    return nullptr;
  }
  const uint64_t mib = bytes / kMiB;
  std::fprintf(f, "Available space %ldM\n", static_cast<long>(mib));
  write_time_prefix(f, dt, now);
  if (mib <= kLeastFreeMiB) {
    switch_off(s, f, now.seconds);
    return nullptr;
  }
  if (s.switched_off.exchange(false)) post_notice(s, true);
  return f;
}

// The free-space recheck of poll_log while the log is switched off.
void recheck_space(log_state& s, int64_t now) {
  std::lock_guard guard(s.lock);
  if (now - s.switch_off_time <= kRecheckSeconds) return;
  s.switch_off_time = now;
  if (!s.folder[0]) take_folder_from_host(s);
  uint64_t bytes = 0;
  if (s.free_space.load()(s.folder, &bytes) != 0) return;
  if (bytes / kMiB <= kLeastFreeMiB) return;
  s.switched_off = false;
  post_notice(s, true);
}

void write_heartbeat(int interval) {
  if (interval < 3600)
    log_printf(2, nullptr, "%d minutes passed\n", interval / 60);
  else if (interval == 3600)
    log_printf(2, nullptr, "an hour passed\n");
  else
    log_printf(2, nullptr, "%d hours passed\n", interval / 3600);

  // The port layer is asked without the log lock held: it may log itself.
  const uint32_t port = hmsg_master_port();
  if (port == 0) {
    log_printf(2, nullptr, "no connection\n");
    return;
  }
  char name[128] = {};
  if (get_port_name(static_cast<int32_t>(port), name, sizeof name, 1) <= 0 || !name[0])
    std::snprintf(name, sizeof name, "%u", port);
  log_printf(2, nullptr, "connection to: %s\n", name);
}

}  // namespace

void set_free_space_source(free_space_fn source) {
  state().free_space = source ? source : statvfs_free_space;
}

void set_log_notice_sink(log_notice_fn sink) { state().notice = sink ? sink : receive_hmsg; }

void reset_log_state() {
  log_state& s = state();
  std::lock_guard guard(s.lock);
  s.enabled = 1;
  s.debug_level = 0;
  s.switched_off = false;
  s.free_space = statvfs_free_space;
  s.notice = receive_hmsg;
  s.switch_off_time = 0;
  s.last_write_time = 0;
  s.heartbeat_step = 0;
  s.folder[0] = '\0';
}

}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t log_vprintf(int32_t level, const char* prefix, const char* format,
                               va_list args) {
  log_state& s = state();
  if (!s.enabled || s.switched_off) return -1;
  if (level > s.debug_level) return 0;
  if (!format) return -1;

  std::lock_guard guard(s.lock);
  const wall_time now = wall_now();
  const rt_datetime dt = rt_datetime_from(now);
  std::FILE* f = open_day_file(s, now, dt);
  if (!f) return -1;
  if (prefix) std::fprintf(f, "%s: ", prefix);
  std::vfprintf(f, format, args);
  std::fclose(f);
  s.last_write_time = now.seconds;
  return 0;
}

extern "C" int32_t log_printf(int32_t level, const char* prefix, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t r = log_vprintf(level, prefix, format, args);
  va_end(args);
  return r;
}

extern "C" int32_t log_enable(int32_t enable) { return state().enabled.exchange(enable); }

extern "C" int32_t startup_log(int32_t enable) {
  log_state& s = state();
  {
    std::lock_guard guard(s.lock);
    take_folder_from_host(s);
    s.enabled = 1;
    s.last_write_time = wall_now().seconds;
  }
  log_printf(-1, nullptr, "*** devhub %s starts ***\n", ravix_version);
  return log_enable(enable);
}

extern "C" int32_t cleanup_log(void) {
  log_enable(1);
  log_printf(-1, nullptr, "*** devhub %s exits ***\n", ravix_version);
  log_enable(0);
  return 0;
}

extern "C" int32_t set_debug_level(int32_t level) {
  const int32_t stored = level < 0 ? 0 : (level > 3 ? 3 : level);
  state().debug_level = stored;
  return log_printf(-1, "log", "debug_level %d\n", stored);
}

extern "C" int32_t get_debug_level(void) { return state().debug_level; }

extern "C" int32_t build_ravix_log_path(char* dest, const rt_datetime* dt, const char* file_name) {
  if (!dest) return -1;
  log_state& s = state();
  const rt_datetime when = dt ? *dt : rt_datetime_from(wall_now());
  std::lock_guard guard(s.lock);
  return build_path(s, dest, when, file_name);
}

extern "C" int32_t poll_log(void) {
  log_state& s = state();
  if (!s.enabled) return 0;
  const int64_t now = wall_now().seconds;
  if (s.switched_off) {
    recheck_space(s, now);
    return 0;
  }
  int interval = 0;
  {
    std::lock_guard guard(s.lock);
    interval = kHeartbeatSeconds[s.heartbeat_step];
    if (now - s.last_write_time < interval) return 0;
    if (s.heartbeat_step < kLastHeartbeatStep) ++s.heartbeat_step;
  }
  write_heartbeat(interval);
  return 0;
}
