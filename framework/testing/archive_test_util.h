// Shared fixture of the archive tests: a private folder per test and raw file access.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qardoa::testing {

// Archive text is stored in the Russian station's code page.
inline const bool kRussianLocale = [] {
  ::setenv("LANG", "ru_RU.UTF-8", 1);
  return true;
}();

class ArchiveDir : public ::testing::Test {
 public:
  static std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::filesystem::temp_directory_path() /
           ("qardoa-archive-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    rootText = root.string() + "/";
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  static void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  static std::vector<std::filesystem::path> Files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> r;
    for (const auto& e : std::filesystem::directory_iterator(dir)) r.push_back(e.path());
    return r;
  }

  std::filesystem::path root;
  std::string rootText;
};

}  // namespace qardoa::testing
