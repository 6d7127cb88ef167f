#include "devcore/core/runtime_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "devcore/core/host_symbols.h"

namespace {

// A prefix this long is refused rather than handed to the system.
constexpr std::size_t kMaxPrefix = 300;

// mkdir that treats an existing folder (not an existing file) as success.
bool make_folder(const char* path) {
  if (mkdir(path, 0777) == 0) return true;
  if (errno != EEXIST) return false;
  return directory_exists(path) == 0;
}

}  // namespace

extern "C" const char* get_conf_path(void) { return conf_path; }
extern "C" const char* get_run_path(void) { return run_path; }
extern "C" const char* get_data_path(void) { return data_path; }
extern "C" const char* get_log_path(void) { return log_path; }

extern "C" int directory_exists(const char* path) {
  struct stat st{};
  if (!path || stat(path, &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? 0 : -1;
}

namespace {

int create_path_unguarded(const char* path) {
  if (make_folder(path)) return 0;

  // Each prefix ends just before a "/" that follows the first character; the
  // whole path is the last one.
  const std::size_t len = std::strlen(path);
  for (std::size_t end = 1; end <= len; ++end) {
    if (end < len && path[end] != '/') continue;
    if (end >= kMaxPrefix) return -1;
    const std::string prefix(path, end);
    if (!make_folder(prefix.c_str())) return -1;
  }
  return 0;
}

}  // namespace

extern "C" int create_path(const char* path) {
  if (!path || !*path) return -1;
  try {
    return create_path_unguarded(path);
  } catch (...) {
    return -1;  // no memory for a prefix
  }
}
