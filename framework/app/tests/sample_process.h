// Starts the sample framework program as a real process in a private set of folders
// (configuration, logs, data, run files, working folder) and reads what it left behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qardoa::testing {

class TSampleFolders {
 public:
  TSampleFolders();
  ~TSampleFolders();
  TSampleFolders(const TSampleFolders&) = delete;
  TSampleFolders& operator=(const TSampleFolders&) = delete;

  const std::string& Root() const { return fRoot; }
  std::string Etc() const { return fRoot + "/etc"; }
  std::string Log() const { return fRoot + "/log"; }
  std::string Run() const { return fRoot + "/run"; }
  std::string Cwd() const { return fRoot + "/cwd"; }

  // Every file below the log folder whose name starts with Prefix, joined.
  std::string LogText(const std::string& Prefix) const;
  // Names of the files in Folder.
  static std::vector<std::string> FileNames(const std::string& Folder);

 private:
  std::string fRoot;
};

class TSampleProcess {
 public:
  // Starts the program with Args; Env adds NAME=VALUE pairs. With Input the standard input
  // is a pipe (see Send), else /dev/null.
  TSampleProcess(const TSampleFolders& Folders, const std::vector<std::string>& Args,
                 const std::vector<std::string>& Env = {}, bool Input = false);
  ~TSampleProcess();
  TSampleProcess(const TSampleProcess&) = delete;
  TSampleProcess& operator=(const TSampleProcess&) = delete;

  pid_t Pid() const { return fPid; }
  void Send(const std::string& Text);
  void CloseInput();
  // Standard output and error so far.
  std::string Output() const;
  // Waits until the output holds Text; false after the deadline.
  bool WaitOutput(const std::string& Text, std::chrono::seconds Limit = std::chrono::seconds(60));
  // Waits for the end; the exit code, 128 + signal, or -1 after the deadline (then killed).
  int Wait(std::chrono::seconds Limit = std::chrono::seconds(60));

 private:
  pid_t fPid = -1;
  int fInput = -1;
  std::string fOutPath;
  bool fReaped = false;
};

// Runs the program to its end: exit code and output.
std::pair<int, std::string> RunSample(const TSampleFolders& Folders,
                                      const std::vector<std::string>& Args,
                                      const std::vector<std::string>& Env = {});

// Waits until Predicate holds; false after the deadline.
template <class P>
bool WaitFor(P Predicate, std::chrono::seconds Limit = std::chrono::seconds(60));

}  // namespace qardoa::testing

#include <thread>

template <class P>
bool qardoa::testing::WaitFor(P Predicate, std::chrono::seconds Limit) {
  const auto deadline = std::chrono::steady_clock::now() + Limit;
  while (!Predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
