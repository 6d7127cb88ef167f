#include "framework/system/fileflag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "framework/base/file_names.h"

namespace qardoa {

EDirectoryNotFoundException::EDirectoryNotFoundException(std::string Folder)
    : EOSError(std::move(Folder), ENOENT) {}

TFileflag::TFileflag(const std::string& ADir, const std::string& AName, bool Force,
                     std::uint32_t Checkfreq, std::uint32_t Trycount) {
  if (Force) ForceDirectories(ADir);
  struct stat st {};
  if (::stat(ADir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw EDirectoryNotFoundException(ADir);
  const bool rootOnly = !ADir.empty() && ADir.back() == '/';
  fName = ADir + (rootOnly ? "" : "/") + AName + ".ff";
  fTimeout = Checkfreq;
  fTries = Trycount;
}

TFileflag::~TFileflag() {
  fTries = 0;
  Release();
}

std::unique_ptr<TFileflag> TFileflag::Capture(const std::string& Dir, std::uint32_t Trycount,
                                              const std::string& Name, std::uint32_t Checkfreq,
                                              bool Force) {
  auto flag = std::make_unique<TFileflag>(Dir, Name, Force, Checkfreq, Trycount);
  if (!flag->Capture()) throw EFileflagCaptureFailed(flag->FileName());
  return flag;
}

void TFileflag::SetAttemptHook(std::function<void(std::uint32_t)> Hook) {
  std::lock_guard lock(Cs);
  fAttemptHook = std::move(Hook);
}

bool TFileflag::Held() const {
  std::lock_guard lock(Cs);
  return fHandle != -1;
}

bool TFileflag::Capture() {
  fActive = true;
  bool taken = false;
  {
    std::lock_guard lock(Cs);
    std::uint32_t attempt = 0;
    std::int64_t rememberedSec = 0;
    std::int64_t rememberedNsec = 0;
    while (!taken && attempt < fTries && fActive) {
      ++attempt;
      ResetBrake();
      if (fAttemptHook) fAttemptHook(attempt);
      if (attempt > 1) BreakIfAbandoned(rememberedSec, rememberedNsec);
      taken = TryCreate();
      if (!taken) WaitBrake();
    }
  }
  fActive = false;
  return taken;
}

// Two looks in a row at the same modification time, old enough: nobody holds it any more.
void TFileflag::BreakIfAbandoned(std::int64_t& RememberedSec, std::int64_t& RememberedNsec) {
  struct stat st {};
  if (::lstat(fName.c_str(), &st) != 0) return;
  const std::int64_t sec = st.st_mtim.tv_sec;
  const std::int64_t nsec = st.st_mtim.tv_nsec;
  if (RememberedSec == 0 && RememberedNsec == 0) {
    RememberedSec = sec;
    RememberedNsec = nsec;
    return;
  }
  const std::int64_t age = static_cast<std::int64_t>(std::time(nullptr)) - sec;
  if (sec == RememberedSec && nsec == RememberedNsec &&
      (age >= AbandonedAgeSeconds || age <= -AbandonedAgeSeconds))
    ::unlink(fName.c_str());  // a failure leaves it to the creation below
  RememberedSec = 0;
  RememberedNsec = 0;
}

bool TFileflag::TryCreate() {
  const int fd = ::open(fName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::unlink(fName.c_str());
    ::close(fd);
    return false;
  }
  fHandle = fd;
  fDev = st.st_dev;
  fIno = st.st_ino;
  return true;
}

void TFileflag::Release() {
  fActive = false;
  SignalBrake();
  std::lock_guard lock(Cs);
  if (fHandle == -1) return;
  // Only our own file goes: a flag broken and taken by another holder stays.
  struct stat st {};
  if (::lstat(fName.c_str(), &st) == 0 && st.st_dev == fDev && st.st_ino == fIno)
    ::unlink(fName.c_str());
  ::close(fHandle);  // after the check, so the inode cannot be reused in between
  fHandle = -1;
}

void TFileflag::ResetBrake() {
  std::lock_guard lock(fBrakeLock);
  fBrake = false;
}

void TFileflag::SignalBrake() {
  {
    std::lock_guard lock(fBrakeLock);
    fBrake = true;
  }
  fBrakeSignal.notify_all();
}

void TFileflag::WaitBrake() {
  std::unique_lock lock(fBrakeLock);
  fBrakeSignal.wait_for(lock, std::chrono::milliseconds(fTimeout), [this] { return fBrake; });
}

}  // namespace qardoa
