// Where a test finds the tree's files and the build's products. The paths are completed
// when the test runs, never compiled in, so that no object file depends on the folder of
// the checkout and a clone built in another folder reuses the compiler cache.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

namespace qardoa::test {

namespace paths_detail {

inline std::string Join(std::string Root, std::string_view Relative) {
  if (Relative.empty()) return Root;
  if (!Root.empty() && Root.back() != '/') Root += '/';
  return Root.append(Relative);
}

// The build folder: the folder above the running program's bin/.
inline std::string BuildRootOfProgram() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  std::string path(exe, static_cast<std::size_t>(n));
  for (int up = 0; up < 2; ++up) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    path.resize(slash);
  }
  return path;
}

}  // namespace paths_detail

// $QARDOA_BINARY_DIR (ctest sets it), else the build folder of the running program.
inline std::string BuildRoot() {
  const char* env = ::getenv("QARDOA_BINARY_DIR");
  return env != nullptr && *env != '\0' ? std::string(env) : paths_detail::BuildRootOfProgram();
}

// $QARDOA_SOURCE_DIR (ctest sets it), else the source folder the build folder was made
// from.
inline std::string SourceRoot() {
  const char* env = ::getenv("QARDOA_SOURCE_DIR");
  if (env != nullptr && *env != '\0') return env;
  std::ifstream cache(BuildRoot() + "/CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(cache, line);) {
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  }
  return ".";
}

// A path below the checkout's root or below the build folder, given relative to it.
inline std::string SourcePath(std::string_view Relative) {
  return paths_detail::Join(SourceRoot(), Relative);
}
inline std::string BuildPath(std::string_view Relative) {
  return paths_detail::Join(BuildRoot(), Relative);
}

}  // namespace qardoa::test
