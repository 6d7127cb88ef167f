// A program a test runs as its own child process. The child is killed and reaped when the
// object goes, so a failed assertion never leaves a process behind.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace qardoa::test {

class ChildProcess {
 public:
  ChildProcess() = default;
  // Args[0] is the program's path.
  explicit ChildProcess(std::vector<std::string> Args) { Start(std::move(Args)); }
  ~ChildProcess() { Kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Kills a child still running from an earlier start first.
  bool Start(std::vector<std::string> Args) {
    Kill();
    if (Args.empty()) return false;
    std::vector<char*> argv;
    for (std::string& arg : Args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&fPid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) fPid = -1;
    fExited = false;
    return fPid > 0;
  }
  bool Started() const { return fPid > 0; }
  void Signal(int Sig) {
    if (fPid > 0 && !fExited) ::kill(fPid, Sig);
  }
  // The exit code (128 + the signal for a killed child), or -1 when it still runs at the
  // deadline.
  int WaitExit(std::chrono::milliseconds Limit) {
    if (fPid <= 0 || fExited) return -1;
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
      int status = 0;
      if (::waitpid(fPid, &status, WNOHANG) == fPid) {
        fExited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // SIGTERM, then the exit code as WaitExit gives it.
  int Stop(std::chrono::milliseconds Limit) {
    Signal(SIGTERM);
    return WaitExit(Limit);
  }
  void Kill() {
    if (fPid > 0 && !fExited) {
      ::kill(fPid, SIGKILL);
      ::waitpid(fPid, nullptr, 0);
    }
    fPid = -1;
    fExited = false;
  }

 private:
  pid_t fPid = -1;
  bool fExited = false;
};

}  // namespace qardoa::test
