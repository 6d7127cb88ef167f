#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devcore/core/rt_clock.h"

namespace qardoa::devcore::test {

// A fresh folder under TMPDIR, removed with everything in it.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);
std::vector<std::string> split_lines(const std::string& text);
unsigned file_mode(const std::string& path);

// Points conf_path, run_path and data_path at conf, log_path at log.
void set_host_folders(const std::string& conf, const std::string& log);

// A wall clock the test moves by hand. Local time is UTC in the tests.
struct manual_clock {
  manual_clock(int64_t seconds, int32_t microseconds = 0);
  ~manual_clock();
  static void set(int64_t seconds, int32_t microseconds = 0);
  static void advance(int64_t seconds);
};

// Seconds since the epoch of a UTC date and time.
int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second);

}  // namespace qardoa::devcore::test
