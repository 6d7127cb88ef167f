#include "framework/base/root_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "framework/base/bundle_info.h"
#include "framework/base/command_line.h"
#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/base/utf8_encoding.h"

namespace qardoa {

namespace {

constexpr const char* kKeepFileName = ".qrdkeeptmp";
constexpr const char* kRunInfoFileName = ".qrdruninfo";
constexpr mode_t kSharedTempMode = 01777;
constexpr mode_t kFolderMode = 0775;
constexpr mode_t kProcessFolderMode = 0700;
constexpr mode_t kLogFileMode = 0664;

std::string CollapseSlashes(std::string Path) {
  std::string out;
  out.reserve(Path.size());
  for (char c : Path)
    if (!(c == '/' && !out.empty() && out.back() == '/')) out += c;
  return out;
}

std::string DropTrailingSlash(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path;
}

std::string EnvOrEmpty(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

std::string SystemTempDir() {
  for (const char* name : {"TMP", "TMPDIR", "TEMP"}) {
    std::string value = EnvOrEmpty(name);
    if (!value.empty()) return value;
  }
  return "/tmp";
}

std::string FileNamePart(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& Name) {
  const size_t dot = Name.rfind('.');
  return dot == std::string::npos || dot == 0 ? Name : Name.substr(0, dot);
}

std::string CurrentFolder() {
  std::array<char, PATH_MAX> buffer{};
  return ::getcwd(buffer.data(), buffer.size()) ? buffer.data() : "";
}

bool IsRealDirectory(const std::string& Path) {
  struct stat st {};
  return ::lstat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A process exists when kill(pid, 0) succeeds, or fails only for lack of permission.
bool ProcessExists(std::int32_t Pid) {
  if (Pid <= 0) return false;
  return ::kill(Pid, 0) == 0 || errno == EPERM;
}

// True when another process holds the lock of the keep file in Folder.
bool KeepFileLocked(const std::string& Folder) {
  const std::string path = Folder + "/" + kKeepFileName;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

bool IsEmptyDirectory(const std::string& Folder) {
  DIR* dir = ::opendir(Folder.c_str());
  if (!dir) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

// Creates Path with Mode unless it exists; an existing one must be a real folder.
bool EnsureFolder(const std::string& Path, mode_t Mode) {
  if (::mkdir(Path.c_str(), Mode) == 0) return ::chmod(Path.c_str(), Mode) == 0;
  return errno == EEXIST && IsRealDirectory(Path);
}

bool DeleteTreeAt(int DirFd) {
  DIR* dir = ::fdopendir(DirFd);
  if (!dir) {
    ::close(DirFd);
    return false;
  }
  bool ok = true;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int fd = ::dirfd(dir);
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 || !DeleteTreeAt(sub)) ok = false;
      if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
    } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
      ok = false;
    }
  }
  ::closedir(dir);
  return ok;
}

struct TDeferredEntry {
  std::string ModuleName;
  std::function<void()> Routine;
  std::int32_t Priority;
};

std::mutex& DeferredLock() {
  static std::mutex lock;
  return lock;
}

std::vector<TDeferredEntry>& DeferredList() {
  static std::vector<TDeferredEntry> list;
  return list;
}

void AppendDeferred(std::string ModuleName, std::function<void()> Routine, std::int32_t Priority) {
  std::lock_guard lock(DeferredLock());
  DeferredList().push_back({std::move(ModuleName), std::move(Routine), Priority});
}

// The settable parts: folder overrides, the fatal-error sink and the halt routine.
struct TSettings {
  std::mutex lock;
  std::string etcDir, logDir, dataDir, runDir;
  TFatalErrorSink sink;
  THaltRoutine halt;
};

TSettings& Settings() {
  static TSettings settings;
  return settings;
}

std::string SystemFolder(std::string TSettings::*Override, const char* EnvName,
                         const char* Prefix) {
  TSettings& s = Settings();
  {
    std::lock_guard lock(s.lock);
    if (!(s.*Override).empty()) return DropTrailingSlash(s.*Override);
  }
  std::string env = EnvOrEmpty(EnvName);
  if (!env.empty()) return DropTrailingSlash(env);
  return Prefix + PackagePath();
}

void SetSystemFolder(std::string TSettings::*Override, std::string Dir) {
  TSettings& s = Settings();
  std::lock_guard lock(s.lock);
  s.*Override = std::move(Dir);
}

// The root module's state, made on first use, before any other framework module uses it.
class TRoot {
 public:
  TRoot()
      : fArgs(ProcessCommandLine()),
        fAppFileName(ProgramFileName(fArgs)),
        fAppName(WithoutExtension(fAppFileName)),
        fCurDir(CurrentFolder()),
        fPackagePath(std::string(BundleInfo::PackageOwner()) + "/" +
                     std::string(BundleInfo::PackageName())),
        fRunModes(ParseRunModes(fArgs.empty() ? fArgs
                                              : std::vector<std::string>(fArgs.begin() + 1,
                                                                         fArgs.end()))),
        fTemp(SystemTempDir(), fPackagePath, fAppName) {
    AppendDeferred("Orvex", [this] { SweepAndCreate(); }, INT32_MAX);
  }

  const std::string& AppFileName() const { return fAppFileName; }
  const std::string& AppName() const { return fAppName; }
  const std::string& CurDir() const { return fCurDir; }
  const std::string& PackagePath() const { return fPackagePath; }
  std::uint8_t RunModes() const { return fRunModes; }
  TProcessTempDir& Temp() { return fTemp; }

 private:
  static std::string ProgramFileName(const std::vector<std::string>& Args) {
    if (!Args.empty() && !FileNamePart(Args[0]).empty()) return FileNamePart(Args[0]);
    std::array<char, PATH_MAX> buffer{};
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? FileNamePart(std::string(buffer.data(), static_cast<size_t>(n))) : "";
  }

  void SweepAndCreate() {
    fTemp.SweepStaleTempDirs();
    fTemp.ChooseFolder();
    if (!fTemp.EnsureTempDir())
      throw EReturnException("Failed to create temp folder " + fTemp.Folder(), 148);
  }

  const std::vector<std::string> fArgs;
  const std::string fAppFileName;
  const std::string fAppName;
  const std::string fCurDir;
  const std::string fPackagePath;
  const std::uint8_t fRunModes;
  TProcessTempDir fTemp;
};

TRoot& Root() {
  static TRoot root;
  return root;
}

std::string FatalDetails(std::string_view Details) {
  return Details.empty() ? std::string() : " //" + std::string(Details);
}

void WriteCrashFile(const std::string& Text, const TDateTimeParts& At) {
  const std::string dir = LogDir();
  const std::string path =
      (dir.empty() ? std::string() : dir + "/") + "!FATAL!" + AppFileName() +
      Format("%u_%.4d%.2d%.2d_%.2d%.2d%.2d%.3d", GetPid(), At.Year, At.Month, At.Day, At.Hour,
             At.Minute, At.Second, At.MilliSecond);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                        kLogFileMode);
  bool written = fd >= 0;
  if (fd >= 0) {
    ::fchmod(fd, kLogFileMode);
    std::string_view rest = Text;
    while (written && !rest.empty()) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) written = false;
      else rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
  }
  // The report must not be lost when the log folder cannot take it.
  if (!written) std::fprintf(stderr, "%s: %s\n", path.c_str(), Text.c_str());
}

}  // namespace

std::string NewGuidText() {
  std::random_device random;
  std::array<std::uint8_t, 16> bytes{};
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint32_t word = random();
    for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant
  std::string text;
  for (std::uint8_t b : bytes) text += Format("%.2x", b);
  return text;
}

std::string BoolToStr(bool Value) { return std::string(Value ? TrueBoolStr : FalseBoolStr); }

const std::string& AppFileName() { return Root().AppFileName(); }
const std::string& AppName() { return Root().AppName(); }
const std::string& CurDir() { return Root().CurDir(); }
const std::string& PackagePath() { return Root().PackagePath(); }

std::string EtcDir() { return SystemFolder(&TSettings::etcDir, "QARDOA_ETC_DIR", "/etc/"); }
std::string LogDir() { return SystemFolder(&TSettings::logDir, "QARDOA_LOG_DIR", "/var/log/"); }
std::string DataDir() { return SystemFolder(&TSettings::dataDir, "QARDOA_DATA_DIR", "/var/opt/"); }
std::string RunDir() { return SystemFolder(&TSettings::runDir, "QARDOA_RUN_DIR", "/run/"); }
void SetEtcDir(std::string Dir) { SetSystemFolder(&TSettings::etcDir, std::move(Dir)); }
void SetLogDir(std::string Dir) { SetSystemFolder(&TSettings::logDir, std::move(Dir)); }
void SetDataDir(std::string Dir) { SetSystemFolder(&TSettings::dataDir, std::move(Dir)); }
void SetRunDir(std::string Dir) { SetSystemFolder(&TSettings::runDir, std::move(Dir)); }

bool IsRunMode(std::uint8_t Flags) { return (Root().RunModes() & Flags) == Flags; }

std::uint8_t ParseRunModes(const std::vector<std::string>& Args) {
  std::uint8_t modes = 0;
  for (const std::string& arg : Args) {
    if (arg == "-SILENT") modes |= RUNMODE_SILENT;
    if (arg == "-STRICT") modes |= RUNMODE_STRICT;
  }
  return modes;
}

std::int32_t GetPid() { return static_cast<std::int32_t>(::getpid()); }

std::string GetUserName() {
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return "USER";
  return found->pw_name;
}

std::string GetGroupName() {
  std::array<char, 4096> buffer{};
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(::getgid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return "GROUP";
  return found->gr_name;
}

void WriteRunInfo(const std::string& Folder) {
  // Written aside and renamed, so that a sweeping process never reads half a file.
  const std::string path = Folder + "/" + kRunInfoFileName;
  const std::string partial = path + ".new";
  SaveTextToFile(partial,
                 std::to_string(GetPid()) + "\n" + GetUserName() + "\n" + GetGroupName() + "\n",
                 TUTF8NoBOMEncoding());
  if (::rename(partial.c_str(), path.c_str()) != 0) {
    ESystemException error("rename", -1, {partial, path});
    ::unlink(partial.c_str());
    throw error;
  }
}

bool ReadRunInfo(const std::string& Folder, std::int32_t& Pid) {
  const std::string path = Folder + "/" + kRunInfoFileName;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, 64> buffer{};
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (n <= 0) return false;
  const std::string_view text(buffer.data(), static_cast<size_t>(n));
  std::string_view line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  if (line.empty() || line.size() > 10) return false;
  std::int64_t value = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value <= 0 || value > INT32_MAX) return false;
  Pid = static_cast<std::int32_t>(value);
  return true;
}

bool DeleteTree(const std::string& Folder, bool RemoveRoot) {
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = DeleteTreeAt(fd);
  if (RemoveRoot && ::rmdir(Folder.c_str()) != 0) ok = false;
  return ok;
}

TProcessTempDir::TProcessTempDir(std::string SystemTemp, std::string PackagePath,
                                 std::string AppName)
    : fSystemTemp(DropTrailingSlash(CollapseSlashes(std::move(SystemTemp)))),
      fPackagePath(std::move(PackagePath)),
      fTempBase(CollapseSlashes(fSystemTemp + "/" + fPackagePath)),
      fAppTempRoot(CollapseSlashes(fTempBase + "/" + AppName)) {}

TProcessTempDir::~TProcessTempDir() {
  std::lock_guard lock(fLock);
  if (fKeepFile < 0) return;
  CloseKeepFile();
  // A forked child inherits the handle but not the folder.
  if (fOwnerPid == GetPid()) DeleteTree(fFolder, true);
}

std::string TProcessTempDir::Folder() const {
  std::lock_guard lock(fLock);
  return fFolder;
}

namespace {

// Sub-folders of Parent (real folders only, never links) whose names pass Take.
std::vector<std::string> SubFolders(const std::string& Parent,
                                    const std::function<bool(std::string_view)>& Take) {
  std::vector<std::string> folders;
  DIR* dir = ::opendir(Parent.c_str());
  if (!dir) return folders;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !Take(name)) continue;
    const std::string path = Parent + "/" + std::string(name);
    if (IsRealDirectory(path)) folders.push_back(path);
  }
  ::closedir(dir);
  return folders;
}

// A folder is stale unless its run-information file names a live process or a live
// process holds the lock of its keep file (a folder being set up has no run information
// yet). A stale folder is removed when its keep file could be deleted or it is empty; a
// stale folder without a keep file that is not empty is left alone.
void RemoveIfStale(const std::string& Folder) {
  std::int32_t pid = 0;
  if (ReadRunInfo(Folder, pid) && ProcessExists(pid)) return;
  if (KeepFileLocked(Folder)) return;
  const bool keepDeleted = ::unlink((Folder + "/" + kKeepFileName).c_str()) == 0;
  if (keepDeleted || IsEmptyDirectory(Folder)) DeleteTree(Folder, true);
}

constexpr std::string_view kStagingPrefix = ".new-";

}  // namespace

// The process folders under the program temp root, and the half-made ones that a process
// which died while setting its folder up left in the temp base.
void TProcessTempDir::SweepStaleTempDirs() {
  for (const std::string& folder : SubFolders(fAppTempRoot, [](std::string_view) { return true; }))
    RemoveIfStale(folder);
  const auto staging = [](std::string_view name) { return name.starts_with(kStagingPrefix); };
  for (const std::string& folder : SubFolders(fTempBase, staging)) RemoveIfStale(folder);
}

void TProcessTempDir::ChooseFolder() {
  std::string folder;
  do {
    folder = fAppTempRoot + "/" + NewGuidText();
  } while (PathExists(folder));
  std::lock_guard lock(fLock);
  fFolder = folder;
}

bool TProcessTempDir::EnsureTempDir() {
  std::lock_guard lock(fLock);
  if (fFolder.empty()) return false;
  if (IsRealDirectory(fFolder)) return true;
  CloseKeepFile();
  if (!EnsureSharedFolders()) return false;
  return CreateProcessFolder();
}

std::string TProcessTempDir::TempDir() {
  if (!EnsureTempDir()) throw Exception("Failed to access temp folder " + Folder());
  return Folder() + "/";
}

// The shared folders below the system temporary folder are 1777 like /tmp itself, and a
// symbolic link among them is refused: another user could point it anywhere.
bool TProcessTempDir::EnsureSharedFolders() {
  if (!ForceDirectories(fSystemTemp, kFolderMode)) return false;
  std::string path = fSystemTemp;
  size_t start = 0;
  while (start <= fPackagePath.size()) {
    size_t end = fPackagePath.find('/', start);
    if (end == std::string::npos) end = fPackagePath.size();
    if (end > start) {
      path = CollapseSlashes(path + "/" + fPackagePath.substr(start, end - start));
      if (!EnsureFolder(path, kSharedTempMode)) return false;
    }
    start = end + 1;
  }
  return EnsureFolder(fAppTempRoot, kFolderMode);
}

// A sweep may take a folder for stale in the moment between its creation and the lock of its
// keep file; the setup then starts again under a new name, as often as a busy sweeper needs.
bool TProcessTempDir::CreateProcessFolder() {
  constexpr int kAttempts = 50;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (TryCreateProcessFolder()) return true;
    if (errno != ENOENT) return false;
  }
  return false;
}

// The folder is set up under a hidden name in the temp base and renamed into place only once
// its keep file is locked and its run information written: another process sweeping the
// program temp root at that moment would otherwise take the half-made folder for a stale one.
// False with errno ENOENT when a sweep removed the half-made folder.
bool TProcessTempDir::TryCreateProcessFolder() {
  const std::string staging = fTempBase + "/" + std::string(kStagingPrefix) + NewGuidText();
  if (::mkdir(staging.c_str(), kProcessFolderMode) != 0) return false;
  ::chmod(staging.c_str(), kProcessFolderMode);
  const std::string keepPath = staging + "/" + kKeepFileName;
  const int fd =
      ::open(keepPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  bool ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
  if (ok) {
    try {
      WriteRunInfo(staging);
    } catch (const std::exception&) {
      ok = false;
    }
  }
  ok = ok && ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, fFolder.c_str(),
                         RENAME_NOREPLACE) == 0;
  if (!ok) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    DeleteTree(staging, true);
    errno = error;
    return false;
  }
  fKeepFile = fd;
  fOwnerPid = GetPid();
  return true;
}

void TProcessTempDir::CloseKeepFile() {
  if (fKeepFile >= 0) ::close(fKeepFile);
  fKeepFile = -1;
}

std::string TempDir() { return Root().Temp().TempDir(); }
bool EnsureTempDir() { return Root().Temp().EnsureTempDir(); }
std::string TempBase() { return Root().Temp().TempBase(); }
std::string AppTempRoot() { return Root().Temp().AppTempRoot(); }

void DeferInitialization(std::string ModuleName, std::function<void()> Routine,
                         std::int32_t Priority) {
  Root();  // the root module's own routine comes first
  AppendDeferred(std::move(ModuleName), std::move(Routine), Priority);
}

void FlushDeferInitialization() {
  Root();
  for (size_t i = 0;; ++i) {
    TDeferredEntry entry;
    {
      std::lock_guard lock(DeferredLock());
      if (i >= DeferredList().size()) return;
      entry = DeferredList()[i];
    }
    TraceCall("Orvex", "FlushDeferInitialization", entry.ModuleName);
    try {
      entry.Routine();
    } catch (const std::exception& e) {
      WriteFatal(e, "FlushDeferInitialization", entry.ModuleName);
    } catch (...) {
      WriteFatal(Exception("unknown exception"), "FlushDeferInitialization", entry.ModuleName);
    }
  }
}

void SetFatalErrorSink(TFatalErrorSink Sink) {
  TSettings& s = Settings();
  std::lock_guard lock(s.lock);
  s.sink = std::move(Sink);
}

void SetHaltRoutine(THaltRoutine Halt) {
  TSettings& s = Settings();
  std::lock_guard lock(s.lock);
  s.halt = std::move(Halt);
}

void WriteFatal(const std::exception& E, std::string_view RoutineName, std::string_view Details,
                const TFatalWriter& Writer, bool NoHalt) {
  const TDateTime now = Now();
  const auto* returning = dynamic_cast<const EReturnException*>(&E);
  const int exitCode = returning ? returning->ReturnCode() : 255;
  if (!dynamic_cast<const ENofatalException*>(&E)) {
    const std::string className = ExceptionClassName(E);
    const std::string message = E.what();
    const std::string stackTrace;  // exceptions carry no stack trace here
    TFatalErrorSink sink;
    {
      TSettings& s = Settings();
      std::lock_guard lock(s.lock);
      sink = s.sink;
    }
    try {
      if (sink)
        sink("!FATAL!" + className + " (" + std::string(RoutineName) + "): " + message +
             FatalDetails(Details) + (stackTrace.empty() ? "" : "\n" + stackTrace));
      bool shown = false;
      if (Writer)
        shown = Writer("!FATAL!" + className + Format("#%d", exitCode) + " (" +
                       std::string(RoutineName) + "): " + message + FatalDetails(Details) +
                       "\n" + stackTrace);
      if (!shown)
        WriteCrashFile(DateTimeToStr(now) + "\n" + std::string(RoutineName) + "\n" + className +
                           "\n" + message + "\n" + std::string(Details) + "\n" +
                           Format("#%d", exitCode) + "\n" + stackTrace,
                       DecodeDateTime(now));
    } catch (...) {
      // The report is best effort; the exit below must happen regardless.
    }
  }
  if (NoHalt) return;
  THaltRoutine halt;
  {
    TSettings& s = Settings();
    std::lock_guard lock(s.lock);
    halt = s.halt;
  }
  if (halt) halt(exitCode);
  std::exit(exitCode);
}

}  // namespace qardoa
