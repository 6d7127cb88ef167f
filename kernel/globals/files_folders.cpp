#include "kernel/globals/files_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "framework/system/system_utils.h"
#include "kernel/globals/checksums.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {

namespace {

// A descriptor closed with its owner.
class TFolderFileFd {
 public:
  explicit TFolderFileFd(int Fd) noexcept : fFd(Fd) {}
  ~TFolderFileFd() {
    if (fFd >= 0) ::close(fFd);
  }
  TFolderFileFd(const TFolderFileFd&) = delete;
  TFolderFileFd& operator=(const TFolderFileFd&) = delete;
  int Get() const noexcept { return fFd; }
  // Closes now; false when the close reports a failed write.
  bool Close() noexcept {
    const int fd = fFd;
    fFd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fFd;
};

// The entries of a folder but "." and ".."; false when it cannot be read.
bool FolderEntries(const std::string& Folder, std::vector<std::string>& Names) {
  DIR* dir = ::opendir(Folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") Names.emplace_back(name);
  }
  ::closedir(dir);
  return true;
}

bool IsRealFolder(const std::string& Path) {
  struct stat st{};
  return ::lstat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "<trimmed Folder>/" (nothing for an empty folder) + Name.
std::string FolderFilePath(const std::string& Folder, const std::string& Name) {
  std::string path(TrimBlanks(Folder));
  if (!path.empty() && path.back() != '/') path += '/';
  return path + Name;
}

bool ReadFileSize(const std::string& FileName, std::int64_t& Size) {
  TFolderFileFd fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st{};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Size = st.st_size;
  return true;
}

void SplitFileSize(std::int64_t Size, std::int32_t& SizeLow, std::uint32_t* SizeHigh) {
  const auto size = static_cast<std::uint64_t>(Size);
  SizeLow = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
  if (SizeHigh != nullptr) *SizeHigh = static_cast<std::uint32_t>(size >> 32);
}

}  // namespace

void FindFilesByExt(const std::string& Folder, const std::string& Ext,
                    std::vector<std::string>& List) {
  try {
    std::vector<std::string> names;
    if (!FolderEntries(Folder, names)) return;
    const std::string mask = "*." + Ext;
    const std::string prefix = FolderFilePath(Folder, "");
    for (const std::string& name : names) {
      const std::string path = prefix + name;
      struct stat st{};
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (::fnmatch(mask.c_str(), name.c_str(), FNM_PERIOD) == 0) List.push_back(path);
    }
  } catch (...) {  // a partial list stays
  }
}

bool RemoveEmptyFolderTree(const std::string& Path, bool RemoveSelf) {
  try {
    const std::string folder = FolderFilePath(Path, "");
    if (folder.empty()) return false;
    std::vector<std::string> names;
    if (!FolderEntries(folder, names)) return false;
    bool allRemoved = true;
    for (const std::string& name : names) {
      const std::string child = folder + name;
      // Links to folders are entries like files: never followed, never removed.
      if (IsRealFolder(child) && !RemoveEmptyFolderTree(child, true)) allRemoved = false;
    }
    if (!RemoveSelf || !allRemoved) return false;
    names.clear();
    if (!FolderEntries(folder, names) || !names.empty()) return false;
    return ::rmdir(folder.c_str()) == 0;
  } catch (...) {
    return false;
  }
}

bool GetFileSizeParts(const std::string& FileName, std::int32_t& SizeLow,
                      std::uint32_t* SizeHigh) {
  std::int64_t size = 0;
  if (!ReadFileSize(FileName, size)) return false;
  SplitFileSize(size, SizeLow, SizeHigh);
  return true;
}

bool GetFileSizeAndCrc8(const std::string& FileName, std::int32_t& SizeLow,
                        std::uint32_t* SizeHigh, std::int32_t& Crc) {
  SizeLow = 0;
  if (SizeHigh != nullptr) *SizeHigh = 0;
  Crc = 0;
  try {
    TFolderFileFd fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st{};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    SplitFileSize(st.st_size, SizeLow, SizeHigh);
    std::vector<std::uint8_t> block(65536);
    std::uint8_t crc = 0;
    for (;;) {
      const ssize_t got = ::read(fd.Get(), block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) break;
      for (ssize_t i = 0; i < got; ++i) crc = Crc8MaximByte(block[static_cast<std::size_t>(i)], crc);
    }
    Crc = crc;
    return true;
  } catch (...) {
    return false;
  }
}

bool SafeNameInFolder(const std::string& Name) {
  if (Name.empty() || Name.front() == '/') return false;
  for (const char c : Name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  std::string_view rest = Name;
  while (!rest.empty()) {
    const std::size_t slash = rest.find_first_of("/\\");
    if (rest.substr(0, slash) == "..") return false;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return true;
}

bool LoadFileFromDir(const std::string& Folder, const std::string& Name, std::int64_t Offset,
                     std::int32_t Count, std::span<std::uint8_t> Buffer,
                     std::int32_t* ReadCount) {
  if (ReadCount != nullptr) *ReadCount = 0;
  try {
    if (!SafeNameInFolder(Name) || Offset < 0 || Count < 0 ||
        static_cast<std::size_t>(Count) > Buffer.size())
      return false;
    TFolderFileFd fd(::open(FolderFilePath(Folder, Name).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return false;
    std::int32_t done = 0;
    while (done < Count) {
      const ssize_t got = ::pread(fd.Get(), Buffer.data() + done,
                                  static_cast<std::size_t>(Count - done), Offset + done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::int32_t>(got);
    }
    if (ReadCount != nullptr) *ReadCount = done;
    return done == Count || (ReadCount != nullptr && done > 0);
  } catch (...) {
    return false;
  }
}

bool SaveBufToFileInDir(const std::string& Folder, const std::string& Name, std::int32_t Count,
                        std::span<const std::uint8_t> Buffer) {
  try {
    if (!SafeNameInFolder(Name) || Count < 0 || static_cast<std::size_t>(Count) > Buffer.size())
      return false;
    TFolderFileFd fd(::open(FolderFilePath(Folder, Name).c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.Get() < 0) return false;
    std::int32_t done = 0;
    while (done < Count) {
      const ssize_t put =
          ::write(fd.Get(), Buffer.data() + done, static_cast<std::size_t>(Count - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += static_cast<std::int32_t>(put);
    }
    return fd.Close();
  } catch (...) {
    return false;
  }
}

std::string NormalizeDirPath(const std::string& Path) {
  try {
    return NormalizePath(Path, true);
  } catch (...) {
    return Path;
  }
}

}  // namespace qardoa::krn
