#include "devcore/core/tests/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "devcore/core/host_messages.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/rt_thread.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore::test {

namespace {
// Microseconds since the epoch; runtime threads may read it while a test sets it.
std::atomic<int64_t> g_manual_now{0};
wall_time manual_now() {
  const int64_t us = g_manual_now.load();
  return {us / 1000000, static_cast<int32_t>(us % 1000000)};
}

// Local time of the tests: fixed, so day folders and clock fields are known.
const bool g_utc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();
}  // namespace

temp_dir::temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/devcore-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

temp_dir::~temp_dir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool file_exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

unsigned file_mode(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

void set_host_folders(const std::string& conf, const std::string& log) {
  std::snprintf(conf_path, sizeof conf_path, "%s", conf.c_str());
  std::snprintf(run_path, sizeof run_path, "%s", conf.c_str());
  std::snprintf(data_path, sizeof data_path, "%s", conf.c_str());
  std::snprintf(log_path, sizeof log_path, "%s", log.c_str());
}

manual_clock::manual_clock(int64_t seconds, int32_t microseconds) {
  (void)g_utc;
  set(seconds, microseconds);
  set_wall_clock(manual_now);
}

manual_clock::~manual_clock() { set_wall_clock(nullptr); }

void manual_clock::set(int64_t seconds, int32_t microseconds) {
  g_manual_now = seconds * 1000000 + microseconds;
}

void manual_clock::advance(int64_t seconds) { g_manual_now += seconds * 1000000; }

void manual_clock::advance_ms(int64_t milliseconds) { g_manual_now += milliseconds * 1000; }

int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(timegm(&t));
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

namespace {
int plenty_of_space(const char*, uint64_t* bytes) {
  *bytes = uint64_t{100000} * 1048576;
  return 0;
}
int32_t no_notice(const int16_t*, const void*, uint32_t) { return 0; }
}  // namespace

log_capture::log_capture() {
  set_host_folders(dir_.path(), dir_.path());
  reset_log_state();
  set_free_space_source(plenty_of_space);
  set_log_notice_sink(no_notice);
  startup_log(1);
  set_debug_level(3);
}

log_capture::~log_capture() {
  log_enable(0);
  reset_log_state();
}

std::string log_capture::text() const {
  std::vector<std::string> files;  // day folders sort by date
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(dir_.path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename() == "devhub.log") files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  std::string all;
  for (const std::string& f : files) all += read_file(f);
  return all;
}

std::vector<std::string> log_capture::lines() const {
  constexpr std::size_t kTimePrefix = 15;  // "HH:MM:SS.mmm   "
  std::vector<std::string> out;
  for (const std::string& line : split_lines(text()))
    out.push_back(line.size() >= kTimePrefix ? line.substr(kTimePrefix) : line);
  return out;
}

bool log_capture::contains(const std::string& line_part) const {
  return text().find(line_part) != std::string::npos;
}

int log_capture::count(const std::string& line_part) const {
  const std::string all = text();
  int n = 0;
  for (std::size_t at = all.find(line_part); at != std::string::npos;
       at = all.find(line_part, at + line_part.size()))
    ++n;
  return n;
}

void reset_runtime() {
  shutdown_rt();
  close_port_table();
  reset_hmsg_state();
}

}  // namespace qardoa::devcore::test
