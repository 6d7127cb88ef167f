#include "framework/system/system_utils.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "framework/base/exceptions.h"
#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/base/str_array.h"
#include "framework/system/terminal.h"
#include "framework/text/conversions.h"
#include "framework/text/regex.h"

namespace qardoa {

namespace {

constexpr int MaxPathinfoSteps = 256;
constexpr std::uint32_t DfTimeout = 60000;
constexpr mode_t FolderMode = 0775;

// /a/b -> /a, /a -> /, / -> /, a -> "".
std::string ParentFolder(std::string Folder) {
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  const auto slash = Folder.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return Folder.substr(0, slash);
}

std::vector<std::string> SplitTabs(const std::string& Line) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const auto tab = Line.find('\t', from);
    parts.push_back(Line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return parts;
    from = tab + 1;
  }
}

std::string RandomChars(int Count) {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
  std::string text;
  for (int i = 0; i < Count; ++i) text += alphabet[pick(engine)];
  return text;
}

std::string Trim(std::string_view Text) {
  std::size_t from = 0;
  std::size_t to = Text.size();
  while (from < to && static_cast<unsigned char>(Text[from]) <= ' ') ++from;
  while (to > from && static_cast<unsigned char>(Text[to - 1]) <= ' ') --to;
  return std::string(Text.substr(from, to - from));
}

void WalkFolder(const std::string& Folder, const TFilePredicate& Predicate, bool Recursive) {
  DIR* dir = ::opendir(Folder.c_str());
  if (!dir) return;
  std::vector<std::string> files;
  std::vector<std::string> folders;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = (Folder == "/" ? Folder : Folder + "/") + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      folders.push_back(path);  // links to folders are not followed: no loops
    else
      files.push_back(path);
  }
  ::closedir(dir);
  for (const auto& file : files)
    if (!Predicate(file)) throw EInterruptedException("GetFileList");
  if (Recursive)
    for (const auto& folder : folders) WalkFolder(folder, Predicate, Recursive);
}

}  // namespace

// ---- TPathinfo ----

TPathinfo TPathinfo::Create(const std::string& APath, const std::string& AName, bool Recurse) {
  TPathinfo info;
  info.fName = AName;
  info.fPath = APath;
  info.fTimestamp = Now();
  info.fHostName = GetHostName();
  try {
    std::string folder = APath;
    for (int step = 0; step < MaxPathinfoSteps; ++step) {
      if (DirectoryExists(folder)) {
        std::string line;
        bool kept = false;
        // The folder is one quoted shell word; the rest of the line is fixed.
        const std::string args =
            "-T --block-size=1 " + ShellQuote(folder) +
            R"( | tail -1 | awk '{print $2"\t"$3"\t"$5"\t"$7"\t"$1}')";
        const bool started = RunTerminalCommand(
            FindSystemTool("df"), args,
            [&](const std::string& Line) {
              if (!kept) line = Line;
              kept = true;
              return false;
            },
            DfTimeout);
        if (started) {
          const auto parts = SplitTabs(line);
          if (parts.size() >= 5) {
            info.fFileSystem = parts[0];
            info.fTotalSpace = StrToInt64OrDefault(parts[1], 0);
            info.fFreeSpace = StrToInt64OrDefault(parts[2], 0);
            info.fDrive = parts[3];
            info.fVolume = parts[4];
          }
        }
        break;
      }
      if (folder.empty()) break;
      if (!Recurse && APath == "/") break;
      const std::string parent = ParentFolder(folder);
      if (parent == folder) break;  // "/" has no parent to try
      folder = parent;
    }
  } catch (...) {  // the record keeps what was filled
  }
  return info;
}

// ---- TLibVer ----

TLibVer TLibVer::Create(std::uint16_t aMajor, std::uint16_t aMinor, std::uint16_t aRevision,
                        std::uint16_t aBuild) {
  return TLibVer{aMajor, aMinor, aRevision, aBuild};
}

TLibVer TLibVer::Create(std::uint32_t aVersion) {
  return TLibVer{static_cast<std::uint16_t>((aVersion >> 24) & 0xFF),
                 static_cast<std::uint16_t>((aVersion >> 16) & 0xFF),
                 static_cast<std::uint16_t>((aVersion >> 8) & 0xFF),
                 static_cast<std::uint16_t>(aVersion & 0xFF)};
}

std::int32_t TLibVer::CompareVersion(const TLibVer& aOtherVer) const {
  const std::uint16_t mine[] = {fMajor, fMinor, fRevision, fBuild};
  const std::uint16_t other[] = {aOtherVer.fMajor, aOtherVer.fMinor, aOtherVer.fRevision,
                                 aOtherVer.fBuild};
  for (int i = 0; i < 4; ++i)
    if (mine[i] != other[i]) return static_cast<std::int32_t>(mine[i]) - other[i];
  return 0;
}

std::string TLibVer::VersionToString() const {
  return Format("%d.%d.%d.%d", fMajor, fMinor, fRevision, fBuild);
}

// ---- Routines ----

std::string FindSystemTool(const std::string& Name) {
  if (PathExists(Name)) return Name;
  if (PathExists("/bin/" + Name)) return "/bin/" + Name;
  if (PathExists("/sbin/" + Name)) return "/sbin/" + Name;
  return Name;
}

std::string GetHostName() {
  char buffer[100] = {};
  if (::gethostname(buffer, sizeof buffer) != 0) return {};
  return BufToStr(reinterpret_cast<const std::uint8_t*>(buffer), sizeof buffer);
}

std::int64_t FileSizeOrNone(const std::string& Path) {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t DiskFreeSpace(const std::string& Path) {
  struct statvfs st {};
  const int rc = ::statvfs(Path.c_str(), &st);
  if (rc != 0) throw ESystemException("statvfs", rc, {"'" + Path + "'"});
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

void CheckDiskFreeSpace(const std::string& Path, std::int64_t Needed) {
  const std::int64_t free = DiskFreeSpace(Path);
  if (free < Needed) throw EInsufficientDiskSpaceException(Path, Needed, free);
}

std::string UniqueGuidFileName(const std::string& Name, const std::string& Folder) {
  std::string path;
  do {
    path = Folder + Name + NewGuidText();
  } while (PathExists(path));
  return path;
}

std::string UniqueRandomFileName(const std::string& Prefix) {
  std::string path;
  do {
    path = Prefix + RandomChars(8) + "." + RandomChars(3);
  } while (PathExists(path));
  return path;
}

std::string UniqueSiblingFileName(const std::string& Path) {
  const auto slash = Path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  return UniqueGuidFileName(name + "~", folder);
}

std::vector<std::string> GetLocalAddresses(TIPVersion Version) {
  std::vector<std::string> list;
  if (Version != TIPVersion::ipv4) return list;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return list;
  for (const ifaddrs* it = all; it; it = it->ifa_next) {
    if (it->ifa_flags & (IFF_LOOPBACK | IFF_NOARP)) continue;
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) list.emplace_back(text);
  }
  ::freeifaddrs(all);
  return list;
}

std::string GetLocalIp(TIPVersion Version, const std::string& Default) {
  const auto list = GetLocalAddresses(Version);
  return list.empty() ? Default : list.front();
}

bool IsLocalAddress(const std::string& Host, const std::string& HostName,
                    const std::vector<std::string>& Addresses, bool EmptyIsLocal) {
  static const TRegex loopback(R"(^localhost$|^127(?:\.[0-9]+){0,2}\.[0-9]+$|^(?:0*\:)*?:?0*1$)");
  const std::string host = Trim(Host);
  if (host.empty()) return EmptyIsLocal;  // an unreadable host name must not make "" local
  if (loopback.IsMatch(host)) return true;
  if (SameTextAscii(host, HostName)) return true;
  return std::find(Addresses.begin(), Addresses.end(), host) != Addresses.end();
}

bool IsLocalHost(const std::string& Host, bool EmptyIsLocal) {
  return IsLocalAddress(Host, GetHostName(), GetLocalAddresses(TIPVersion::ipv4), EmptyIsLocal);
}

void GetFileList(const std::string& Folder, const TFilePredicate& Predicate, bool Recursive) {
  if (!DirectoryExists(Folder)) return;
  std::string folder = NormalizePath(Folder, false);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  try {
    WalkFolder(folder, Predicate, Recursive);
  } catch (const EInterruptedException&) {  // the predicate ended the walk
  }
}

std::string NormalizePath(const std::string& Path, bool Trailing) {
  if (Path.empty()) return Path;
  std::string path = Path;
  std::replace(path.begin(), path.end(), '\\', '/');
  for (auto pos = path.find("//"); pos != std::string::npos; pos = path.find("//"))
    path.erase(pos, 1);
  if (Trailing && path.back() != '/') path += '/';
  return path;
}

TFileStream OpenFileStreamRetry(const std::string& FileName, std::uint32_t Retries,
                                const char* Mode, std::uint32_t Delay, bool Raise) {
  return OpenFileStreamRetry(FileName, Retries, Mode, Delay, Raise,
                             [](const std::string& Name, const char* AMode) {
                               return std::fopen(Name.c_str(), AMode);
                             });
}

TFileStream OpenFileStreamRetry(const std::string& FileName, std::uint32_t Retries,
                                const char* Mode, std::uint32_t Delay, bool Raise,
                                const TFileOpener& Opener) {
  for (std::uint32_t attempt = 1;; ++attempt) {
    errno = 0;
    if (std::FILE* file = Opener(FileName, Mode)) return TFileStream(file);
    const int error = errno;
    if (error == ENOENT) return nullptr;
    if (attempt <= Retries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
      continue;
    }
    if (Raise) throw EOSError(std::string(std::strerror(error)) + " (" + FileName + ")", error);
    return nullptr;
  }
}

void ForceDirectoriesOrRaise(const std::string& Folder) {
  if (ForceDirectories(Folder, FolderMode)) return;
  const int error = errno;
  throw EOSError(std::string(std::strerror(error)) + Format(" (%s)", Folder), error);
}

bool IsByteValue(std::uint32_t Value, std::uint8_t& Byte) {
  if (Value > 255) return false;
  Byte = static_cast<std::uint8_t>(Value);
  return true;
}

bool TryTextToIPv4(std::string_view Text, std::int64_t& Address) {
  static const TRegex quad(R"((?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3})"
                           R"((?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?))");
  static const TRegex number(R"((\d+))");
  if (!quad.IsMatch(Text)) return false;
  const auto runs = number.SearchAll(Text);
  if (runs.size() != 4) return false;
  Address = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string& run = runs[i][1];
    std::uint8_t byte = 0;
    // A run too long for 32 bits is no byte either (and must not overflow the reading).
    if (run.size() > 10) return false;
    const unsigned long long value = std::stoull(run);
    if (value > 0xFFFFFFFFull || !IsByteValue(static_cast<std::uint32_t>(value), byte))
      return false;
    Address |= static_cast<std::int64_t>(byte) << (8 * i);
  }
  return true;
}

bool ReleaseLibrary(void* Handle) { return !Handle || ::dlclose(Handle) == 0; }

}  // namespace qardoa
