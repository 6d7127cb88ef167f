#include "devcore/core/tests/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "devcore/core/host_symbols.h"

namespace qardoa::devcore::test {

namespace {
wall_time g_manual_now;
wall_time manual_now() { return g_manual_now; }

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
  g_manual_now = {seconds, microseconds};
}

void manual_clock::advance(int64_t seconds) { g_manual_now.seconds += seconds; }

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

}  // namespace qardoa::devcore::test
