// Shared fixture of the configuration tests: a private folder per test, the system folders
// and the application log of this test process moved below it, and raw file access.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/root_services.h"
#include "framework/system/app_log.h"
#include "framework/testing/test_files.h"

namespace qardoa::testing {

// One application log per process, in a folder of its own.
inline const std::string& ProcessRoot() {
  static const std::string root = [] {
    char pattern[] = "/tmp/qrd-cfgtest-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return root;
}

using test::ReadFile;

inline void WriteFile(const std::string& Path, const std::string& Text) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Text;
}

inline mode_t FileMode(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A properties file's text without the two marks that hold the time and writer of a change.
inline std::string WithoutChangeMarks(const std::string& Text) {
  std::string result;
  std::size_t pos = 0;
  while (pos < Text.size()) {
    auto end = Text.find('\n', pos);
    if (end == std::string::npos) end = Text.size() - 1;
    const std::string line = Text.substr(pos, end - pos + 1);
    if (line.rfind("___Timestamp=", 0) != 0 && line.rfind("___Writer=", 0) != 0) result += line;
    pos = end + 1;
  }
  return result;
}

class ConfigProcessEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    SetLogDir(ProcessRoot() + "/log");
    SetDataDir(ProcessRoot() + "/data");
    SetEtcDir(ProcessRoot() + "/etc");
    if (!TLog::Current()) TLog::Create("cfgtest-", Now());
    // What the runner does at start: among others, the process temp folder is made.
    FlushDeferInitialization();
  }
  void TearDown() override { DeleteTree(ProcessRoot(), true); }
};

// Everything the application log holds so far.
inline std::string LogText() {
  std::string text;
  const std::string folder = ProcessRoot() + "/log";
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) text += ReadFile(it->path().string());
  return text;
}

inline std::size_t CountOf(const std::string& Text, const std::string& Part) {
  std::size_t count = 0;
  for (auto pos = Text.find(Part); pos != std::string::npos; pos = Text.find(Part, pos + 1))
    ++count;
  return count;
}

class ConfigDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = ProcessRoot() + "/" + info->test_suite_name() + "-" + info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    TLog::SetLevel(llRelease);
    // The access log starts with the facade; tests that make no TConfig start it here.
    TLog::Current()->Init(ProcessRoot() + "/log/");
    logMark = LogText().size();
  }
  // What the application log got since the test started.
  std::string NewLog() const { return LogText().substr(logMark); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string dir;
  std::size_t logMark = 0;
};

}  // namespace qardoa::testing
