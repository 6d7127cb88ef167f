#include "framework/app/daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/base/thread_base.h"
#include "framework/system/system_utils.h"
#include "framework/text/conversions.h"

namespace qardoa {

namespace {

constexpr std::uint32_t ParentWaitMs = 1000;

struct TDaemonState {
  std::mutex Lock;
  std::string PidFile;  // the exclusive-run pid file this process holds
  TDaemonProc Stop;
  TDaemonProc Usr1;
  TDaemonProc Usr2;
};

TDaemonState& DaemonState() {
  static auto* state = new TDaemonState;
  return *state;
}

// Signals seen by the handler and not dispatched yet: one bit each.
constexpr unsigned SignalStopBit = 1;
constexpr unsigned SignalUsr1Bit = 2;
constexpr unsigned SignalUsr2Bit = 4;
std::atomic<unsigned> PendingSignals{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

// Signal context: only records the signal.
extern "C" void DaemonSignalHandler(int Signal) {
  switch (Signal) {
    case SIGTERM:
    case SIGQUIT:
      PendingSignals.fetch_or(SignalStopBit);
      break;
    case SIGUSR1:
      PendingSignals.fetch_or(SignalUsr1Bit);
      break;
    case SIGUSR2:
      PendingSignals.fetch_or(SignalUsr2Bit);
      break;
    default:
      break;  // the hang-up signal among them: nothing
  }
}

bool ProcessAlive(std::int32_t Pid) {
  if (Pid <= 0) return false;
  return ::kill(Pid, 0) == 0 || errno == EPERM;
}

std::string Trimmed(std::string Text) {
  const auto last = Text.find_last_not_of(" \t\r\n");
  Text.erase(last == std::string::npos ? 0 : last + 1);
  return Text;
}

bool EnsureFolder(const std::string& Folder) {
  if (Folder.empty()) return true;
  try {
    ForceDirectoriesOrRaise(Folder);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void InstallSignal(int Signal) {
  struct sigaction action {};
  action.sa_handler = DaemonSignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(Signal, &action, nullptr);
}

class TKillWatchdog : public ASelftitledThread {
 public:
  explicit TKillWatchdog(std::uint32_t DelayMs) : ASelftitledThread(false), fDelayMs(DelayMs) {}

 protected:
  void Execute() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(fDelayMs));
    WriteFatal(EDaemonTerminateException(Format("%u", fDelayMs / 1000)), "Daemon.Terminate",
               "SIGKILL", {}, true);
    ::kill(::getpid(), SIGKILL);
  }

 private:
  const std::uint32_t fDelayMs;
};

}  // namespace

std::uint32_t FsAttributesToMode(TFsAttributes Mode) {
  std::uint32_t mode = 0;
  for (int member = faUsrRead; member <= faOthExecute; ++member)
    if (Mode & (1u << member)) mode |= 0400u >> member;
  return mode;
}

bool SetFileMode(const std::string& Path, TFsAttributes Mode) {
  return ::chmod(Path.c_str(), static_cast<mode_t>(FsAttributesToMode(Mode))) == 0;
}

TMeminfoItems PhysMemoryInfo(std::int64_t& Total, std::int64_t& Available) {
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long available = ::sysconf(_SC_AVPHYS_PAGES);
  if (pageSize <= 0 || pages <= 0 || available <= 0) return 0;
  Total = static_cast<std::int64_t>(pageSize) * pages;
  Available = static_cast<std::int64_t>(pageSize) * available;
  return 1u << miiPhys;
}

std::int32_t ReadPidFile(const std::string& Path) {
  std::string text;
  {
    std::ifstream in(Path, std::ios::binary);
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::int32_t pid = StrToIntOrDefault(Trimmed(text), 0);
  if (!ProcessAlive(pid)) {
    ::unlink(Path.c_str());
    return 0;
  }
  return pid;
}

// Written beside the file and renamed over it, so a reader never sees a partly written id.
std::int32_t WritePidFile(const std::string& Path) {
  if (!EnsureFolder(FolderOf(Path))) return 0;
  const std::int32_t pid = GetPid();
  const std::string text = std::to_string(pid);
  const std::string staged = Path + Format(".%d~", pid);
  const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(staged.c_str(), Path.c_str()) != 0) {
    ::unlink(staged.c_str());
    return 0;
  }
  return pid;
}

void CreatePidFile(const std::string& Name, const TRunningNotice& OnRunning) {
  const std::string path = RunDir() + "/" + Format("%s.pid", Name);
  if (const std::int32_t running = ReadPidFile(path); running != 0 && running != GetPid()) {
    if (!OnRunning) std::exit(0);
    OnRunning(running);
    return;
  }
  if (WritePidFile(path) == 0) throw Exception("Failed to create PID.file: " + path);
  auto& state = DaemonState();
  std::lock_guard lock(state.Lock);
  state.PidFile = path;
}

std::string ExclusivePidFile() {
  auto& state = DaemonState();
  std::lock_guard lock(state.Lock);
  return state.PidFile;
}

void ReleasePidFile() {
  auto& state = DaemonState();
  std::lock_guard lock(state.Lock);
  if (state.PidFile.empty()) return;
  ::unlink(state.PidFile.c_str());
  state.PidFile.clear();
}

// Module stop of a process that ends normally.
const struct TPidFileRelease {
  ~TPidFileRelease() { ReleasePidFile(); }
} PidFileRelease;

std::string Daemon::Pidfile(const std::string& DaemonName) {
  return RunDir() + "/" + Format("d/%s", DaemonName);
}

bool Daemon::Start(const std::string& DaemonName, std::int32_t& Pid, TDaemonProc DaemonStop,
                   TDaemonProc DaemonUsr1, TDaemonProc DaemonUsr2, bool Mute) {
  auto& state = DaemonState();
  std::string pidFile;
  {
    std::lock_guard lock(state.Lock);
    if (state.PidFile.empty())
      throw Exception("Daemon mode is not allowed in nonEXCLUSIVERUN build");
    pidFile = state.PidFile;
    state.Stop = std::move(DaemonStop);
    state.Usr1 = std::move(DaemonUsr1);
    state.Usr2 = std::move(DaemonUsr2);
  }
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t child = ::fork();
  if (child < 0) throw EOSError(std::strerror(errno), errno);
  if (child > 0) {
    Pid = child;
    std::this_thread::sleep_for(std::chrono::milliseconds(ParentWaitMs));
    std::lock_guard lock(state.Lock);
    state.PidFile.clear();  // the file belongs to the daemon now
    return false;
  }
  if (WritePidFile(pidFile) == 0) std::_Exit(1);
  if (::setsid() < 0) throw Exception("Impossible to create an independent session");
  ::signal(SIGCHLD, SIG_IGN);
  InstallSignal(SIGHUP);
  InstallSignal(SIGTERM);
  if (Mute) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) ::close(null);
    }
  }
  const std::string link = Pidfile(DaemonName);
  EnsureFolder(FolderOf(link));
  ::unlink(link.c_str());
  if (::symlink(pidFile.c_str(), link.c_str()) != 0)
    throw ESystemException("symlink", -1, {pidFile, link});
  TraceCall("Orvex.Sys", "Daemon.Start", "pidfile=" + link);
  Pid = 0;
  return true;
}

bool Daemon::Stop(const std::string& DaemonName, std::int32_t& Pid) {
  Pid = 0;
  const std::string link = Pidfile(DaemonName);
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0) {
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0) Pid = ReadPidFile(std::string(target, static_cast<std::size_t>(n)));
  }
  if (Pid != 0) {
    if (::kill(Pid, SIGTERM) != 0) return false;
    ::unlink(link.c_str());
    return true;
  }
  ::unlink(link.c_str());
  return false;
}

void Daemon::Terminate(std::uint32_t DelayMs) { TThread::CreateFreeing<TKillWatchdog>(DelayMs); }

void Daemon::DispatchSignals() {
  const unsigned pending = PendingSignals.exchange(0);
  if (pending == 0) return;
  TDaemonProc stop, usr1, usr2;
  {
    auto& state = DaemonState();
    std::lock_guard lock(state.Lock);
    stop = state.Stop;
    usr1 = state.Usr1;
    usr2 = state.Usr2;
  }
  if ((pending & SignalStopBit) && stop) stop();
  if ((pending & SignalUsr1Bit) && usr1) usr1();
  if ((pending & SignalUsr2Bit) && usr2) usr2();
}

}  // namespace qardoa
