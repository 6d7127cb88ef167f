#include "helpers/qrdxlsx/export_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/base/exceptions.h"
#include "framework/base/file_names.h"

namespace qardoa::helpers {
namespace {

[[noreturn]] void RaiseOSError(int Error, const std::string& Path) {
  throw EOSError(std::string(std::strerror(Error)) + " (" + Path + ")", Error);
}

bool WriteAll(int Fd, const char* Data, std::size_t Size) {
  while (Size > 0) {
    const ssize_t written = ::write(Fd, Data, Size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    Data += written;
    Size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

TExportFiles& TExportFiles::Instance() {
  static TExportFiles files;
  return files;
}

bool TExportFiles::DirectoryExists(const std::string& Path) { return qardoa::DirectoryExists(Path); }

bool TExportFiles::FileExists(const std::string& Path) {
  struct stat st {};
  return ::lstat(Path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string TExportFiles::UniqueSourceName(const std::string& Folder) {
  return UniqueRandomFileName(Folder);
}

std::string TExportFiles::UniqueSiblingName(const std::string& Path) {
  return UniqueSiblingFileName(Path);
}

std::FILE* TExportFiles::CreateSource(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "w+b");
  if (!file) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

void TExportFiles::CopyContent(std::FILE* Source, const std::string& Destination) {
  if (std::fflush(Source) != 0) RaiseOSError(errno, Destination);
  const int in = ::fileno(Source);
  const int out = ::open(Destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) RaiseOSError(errno, Destination);
  char buffer[65536];
  off_t offset = 0;
  int error = 0;
  for (;;) {
    const ssize_t got = ::pread(in, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    errno = 0;
    if (!WriteAll(out, buffer, static_cast<std::size_t>(got))) {
      error = errno ? errno : EIO;
      break;
    }
    offset += got;
  }
  if (::close(out) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(Destination.c_str());
    RaiseOSError(error, Destination);
  }
}

bool TExportFiles::Rename(const std::string& From, const std::string& To) {
  return std::rename(From.c_str(), To.c_str()) == 0;
}

void TExportFiles::Remove(const std::string& Path) {
  if (::unlink(Path.c_str()) != 0) RaiseOSError(errno, Path);
}

std::int64_t TExportFiles::FileSize(const std::string& Path) { return FileSizeOrNone(Path); }

}  // namespace qardoa::helpers
