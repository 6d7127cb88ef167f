#include "framework/system/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/base/file_names.h"

namespace qardoa {

namespace {

// Owns a descriptor and, until committed, the temporary file behind it.
class TTempFile {
 public:
  explicit TTempFile(const std::string& Target) {
    std::string pattern = FolderOf(Target) + "/." + FileNameOf(Target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fFd < 0) throw ESystemException("mkostemp", -1, {pattern});
    fPath = name.data();
  }
  ~TTempFile() {
    if (fFd >= 0) ::close(fFd);
    if (!fCommitted) ::unlink(fPath.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return fFd; }
  const std::string& Path() const { return fPath; }
  void CloseOrRaise() {
    const int fd = fFd;
    fFd = -1;
    if (::close(fd) != 0) throw ESystemException("close", -1, {fPath});
  }
  void Commit() { fCommitted = true; }

 private:
  int fFd = -1;
  std::string fPath;
  bool fCommitted = false;
};

void WriteAll(int Fd, std::string_view Bytes, const std::string& Path) {
  while (!Bytes.empty()) {
    const ssize_t written = ::write(Fd, Bytes.data(), Bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw ESystemException("write", -1, {Path});
    }
    Bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void SyncFolder(const std::string& Folder) {
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool ReadWholeFile(const std::string& Path, std::string& Bytes) {
  Bytes.clear();
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw ESystemException("open", -1, {Path});
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      errno = error;
      throw ESystemException("read", -1, {Path});
    }
    Bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

std::string ResolveWriteTarget(const std::string& Path) {
  std::string current = Path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = ::readlink(current.c_str(), target.data(), PATH_MAX);
    if (length < 0) throw ESystemException("readlink", -1, {current});
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty() || next.front() != '/') next = FolderOf(current) + "/" + next;
    current = std::move(next);
  }
  errno = ELOOP;
  throw ESystemException("readlink", -1, {Path});
}

void WriteFileAtomically(const std::string& Path, std::string_view Bytes, mode_t NewFileMode) {
  const std::string target = ResolveWriteTarget(Path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  TTempFile temp(target);
  WriteAll(temp.Fd(), Bytes, temp.Path());
  const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode;
  if (::fchmod(temp.Fd(), mode) != 0) throw ESystemException("fchmod", -1, {temp.Path()});
  if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Only root may give a file away; a member of the file's group can at least keep that.
    if (::fchown(temp.Fd(), old.st_uid, old.st_gid) != 0 &&
        ::fchown(temp.Fd(), static_cast<uid_t>(-1), old.st_gid) != 0 && old.st_gid != ::getegid())
      throw ESystemException("fchown", -1, {temp.Path()});
  }
  if (::fsync(temp.Fd()) != 0) throw ESystemException("fsync", -1, {temp.Path()});
  temp.CloseOrRaise();
  if (::rename(temp.Path().c_str(), target.c_str()) != 0)
    throw ESystemException("rename", -1, {temp.Path(), target});
  temp.Commit();
  SyncFolder(FolderOf(target));
}

}  // namespace qardoa
