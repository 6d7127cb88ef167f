#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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
  static void advance_ms(int64_t milliseconds);
};

// Seconds since the epoch of a UTC date and time.
int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second);

// Polls the condition until it holds or the limit has passed.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

// The runtime's log in a fresh folder, started at debug level 3, with plenty
// of free space reported.
class log_capture {
 public:
  log_capture();
  ~log_capture();
  log_capture(const log_capture&) = delete;
  log_capture& operator=(const log_capture&) = delete;

  std::string text() const;  // every devhub.log under the folder, in one text
  std::vector<std::string> lines() const;  // without their time prefixes
  bool contains(const std::string& line_part) const;
  int count(const std::string& line_part) const;

 private:
  temp_dir dir_;
};

// Drops every port, host message and registration the runtime keeps between
// tests: the port table, the host-message layer, the runtime thread.
void reset_runtime();

}  // namespace qardoa::devcore::test
