#include "devcore/netnode/traffic_stats.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/plugin_state.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr double kPlainLimit = 9223372036854775808.0;  // 2^63
constexpr const char* kSuffixes = "KMGTP";
constexpr int kMaxStatFiles = 100000;

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
  char line[128];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) out.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
}

void append_size(std::string& out, double v) {
  if (v <= kPlainLimit) {
    append(out, "\t%-10lu", static_cast<unsigned long>(v));
    return;
  }
  for (int i = 0; i < 5; ++i) {
    v /= 1000;
    if (v <= kPlainLimit) {
      append(out, "\t%-10lu%c", static_cast<unsigned long>(v), kSuffixes[i]);
      return;
    }
  }
  append(out, "\t%g", v);
}

float percent(uint32_t part, uint32_t whole) {
  return whole == 0 ? 0.0f : static_cast<float>(part) / static_cast<float>(whole) * 100.0f;
}

std::vector<stat_entry> take_snapshot() {
  std::vector<stat_entry> out;
  device_table* table = state().table.get();
  if (!table) return out;
  table->for_each([&](netnode_device& d) {
    stat_entry e;
    e.id = d.id;
    e.tx = d.tx_bytes;
    e.rx = d.rx_bytes;
    e.addr_changes = d.addr_changes;
    e.in_session = d.in_session;
    e.sreq = d.sreq;
    e.quick_sreq = d.quick_sreq;
    out.push_back(e);
    d.tx_bytes = 0;
    d.rx_bytes = 0;
    d.addr_changes = 0;
    d.quick_sreq = 0;
    d.sreq = 0;
    d.last_sreq_at = 0;
  });
  return out;
}

// The first free name of the day's folder; false when none can be made.
bool stat_file_path(const rt_datetime& when, std::string& path) {
  char p[260];
  if (build_ravix_log_path(p, &when, "ravixsvc.stat") != 0) return false;
  if (::access(p, F_OK) != 0) {
    path = p;
    return true;
  }
  for (int i = 1; i < kMaxStatFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ravixsvc_%u.stat", static_cast<unsigned>(i));
    if (build_ravix_log_path(p, &when, name) != 0) return false;
    if (::access(p, F_OK) != 0) {
      path = p;
      return true;
    }
  }
  return false;
}

struct stats_timer {
  std::mutex lock;
  std::condition_variable wake;
  bool running = false;
  std::thread timer;
  std::thread flusher;
  std::optional<rt_datetime> last;
};

stats_timer& timer_state() {
  static stats_timer t;
  return t;
}

}  // namespace

std::string stats_text(const std::vector<stat_entry>& entries) {
  std::string out =
      "DEVICE ID\tBYTES\t\tBYTES\t\tIP\tSESSION\tDnV\n\t\tTRANSMITTED\tRECEIVED\tCHANGED\t1=ON\t%\n";
  double tx = 0, rx = 0, addr = 0;
  int in_session = 0;
  uint32_t sreq = 0, quick = 0;
  for (const stat_entry& e : entries) {
    append(out, "%-10lu", static_cast<unsigned long>(e.id));
    append(out, "\t%-10lu", static_cast<unsigned long>(e.tx));
    append(out, "\t%-10lu", static_cast<unsigned long>(e.rx));
    append(out, "\t%-4u", static_cast<unsigned>(e.addr_changes));
    append(out, "\t%d", e.in_session ? 1 : 0);
    append(out, "\t%u/%u\t%2.1f%%\n", e.quick_sreq, e.sreq,
           static_cast<double>(percent(e.quick_sreq, e.sreq)));
    tx += static_cast<double>(e.tx);
    rx += static_cast<double>(e.rx);
    addr += static_cast<double>(e.addr_changes);
    if (e.in_session) ++in_session;
    sreq += e.sreq;
    quick += e.quick_sreq;
  }
  out += "TOTAL:\t";
  append_size(out, tx);
  append_size(out, rx);
  append_size(out, addr);
  append(out, "\t%d", in_session);
  if (sreq > 0) append(out, "\t\t%u/%u(%2.1f)", quick, sreq, static_cast<double>(percent(quick, sreq)));
  out += "\n";
  return out;
}

int32_t flush_stats(const rt_datetime& when) {
  std::vector<stat_entry> entries;
  try {
    entries.reserve(state().table ? static_cast<std::size_t>(state().table->count()) : 0);
  } catch (const std::bad_alloc&) {
    nn_log("flush_stat(): OS_MALLOC(): error %d\n", ENOMEM);
    return ENOMEM;
  }
  nn_log("flush_stat(): OS_MALLOC(): %p\n", static_cast<void*>(entries.data()));
  entries = take_snapshot();
  nn_log("sorting...\n");
  std::sort(entries.begin(), entries.end(),
            [](const stat_entry& a, const stat_entry& b) { return a.id < b.id; });
  uint8_t wire[rt_datetime_wire_size];
  encode_rt_datetime(when, wire);
  char hex[2 * rt_datetime_wire_size + 1];
  for (std::size_t i = 0; i < rt_datetime_wire_size; ++i) std::snprintf(hex + 2 * i, 3, "%02x", wire[i]);
  nn_log("stat time: %s\n", hex);
  std::string path;
  const int fd = stat_file_path(when, path)
                     ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)
                     : -1;
  if (fd < 0) {
    nn_log("stat file open error\n");
    return -1;
  }
  nn_log("stat file open ok\n");
  const std::string text = stats_text(entries);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written) {
    nn_log("stat file open error\n");
    return -1;
  }
  nn_log("stat file %d entries written\n", static_cast<int>(entries.size()));
  return 0;
}

void stats_date_check() {
  rt_datetime now{};
  get_rt_datetime(&now);
  stats_timer& t = timer_state();
  std::lock_guard guard(t.lock);
  const std::optional<rt_datetime> last = t.last;
  t.last = now;
  if (!last || (last->year == now.year && last->month == now.month && last->day == now.day)) return;
  // The day before ends at its last second.
  rt_datetime day = *last;
  day.hour = 23;
  day.minute = 59;
  day.second = 59;
  day.hundredths = 0;
  if (t.flusher.joinable()) t.flusher.join();
  t.flusher = std::thread([day] {
    run_logged("flush_stats", [&day] {
      nn_log("flush_stats()...\n");
      nn_log("flush_stats(): %d\n", flush_stats(day));
    });
  });
}

void create_statistics_timer() {
  stats_timer& t = timer_state();
  {
    std::lock_guard guard(t.lock);
    if (t.running) return;
    t.running = true;
    t.last.reset();
  }
  t.timer = std::thread([&t] {
    std::unique_lock lk(t.lock);
    while (t.running) {
      t.wake.wait_for(lk, std::chrono::seconds(1));
      if (!t.running) break;
      lk.unlock();
      run_logged("statistics timer", [] { stats_date_check(); });
      lk.lock();
    }
  });
}

void delete_statistics_timer() {
  stats_timer& t = timer_state();
  {
    std::lock_guard guard(t.lock);
    t.running = false;
  }
  t.wake.notify_all();
  if (t.timer.joinable()) t.timer.join();
  std::lock_guard guard(t.lock);
  if (t.flusher.joinable()) t.flusher.join();
  t.last.reset();
}

}  // namespace qardoa::devcore::netnode
