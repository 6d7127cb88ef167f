#include "framework/base/file_names.h"

#include <sys/stat.h>

#include <cerrno>

namespace qardoa {

bool PathExists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& Folder, mode_t Mode) {
  if (Folder.empty()) {
    errno = ENOENT;
    return false;
  }
  int error = 0;
  for (std::size_t pos = 0; pos != std::string::npos;) {
    pos = Folder.find('/', pos + 1);
    const std::string path = Folder.substr(0, pos);
    if (DirectoryExists(path)) continue;
    error = ::mkdir(path.c_str(), Mode) == 0 || errno == EEXIST ? 0 : errno;
  }
  if (DirectoryExists(Folder)) return true;
  errno = error != 0 ? error : ENOTDIR;
  return false;
}

std::string FolderOf(const std::string& Path) {
  const auto slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : Path.substr(0, slash);
}

std::string FileNameOf(const std::string& Path) {
  const auto slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

}  // namespace qardoa
