#include "framework/app/daemon.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"

namespace qardoa {
namespace {

using test::ReadFile;

void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
}

bool DaemonFileExists(const std::string& Path) {
  struct stat st {};
  return ::lstat(Path.c_str(), &st) == 0;
}

// The id of a process that has ended (started and reaped here).
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Waits for a child of this process; its wait status, or -1 after the deadline.
int WaitChild(pid_t Child, std::chrono::seconds Limit) {
  const auto deadline = std::chrono::steady_clock::now() + Limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(Child, &status, WNOHANG) == Child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(Child, SIGKILL);
  ::waitpid(Child, nullptr, 0);
  return -1;
}

class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qrd-daemon-XXXXXX";
    fRoot = ::mkdtemp(tmpl);
    SetRunDir(fRoot + "/run");
    SetLogDir(fRoot + "/log");
    ::mkdir((fRoot + "/log").c_str(), 0755);
    ReleasePidFile();
  }
  void TearDown() override {
    ReleasePidFile();
    SetRunDir("");
    SetLogDir("");
    DeleteTree(fRoot, true);
  }

  std::string PidPath(const std::string& Name) const { return fRoot + "/run/" + Name + ".pid"; }

  std::string fRoot;
};

TEST_F(DaemonTest, FileModeBitsFollowTheMemberOrder) {
  EXPECT_EQ(FsAttributesToMode(FsAttributes({faUsrRead, faUsrWrite, faGrpRead, faOthRead})), 0644u);
  EXPECT_EQ(FsAttributesToMode(FsAttributes({faUsrExecute, faGrpWrite, faOthExecute})), 0121u);
  const std::string file = fRoot + "/unit.service";
  WriteFile(file, "x");
  ASSERT_TRUE(SetFileMode(file, FsAttributes({faUsrRead, faUsrWrite, faGrpRead, faOthRead})));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_FALSE(SetFileMode(fRoot + "/missing", FsAttributes({faUsrRead})));
}

TEST_F(DaemonTest, PhysicalMemoryFiguresAreTheOnlyOnes) {
  std::int64_t total = 0, available = 0;
  EXPECT_EQ(PhysMemoryInfo(total, available), 1u << miiPhys);
  EXPECT_GT(total, 0);
  EXPECT_GT(available, 0);
  EXPECT_LE(available, total);
}

TEST_F(DaemonTest, StaleLockFilesAreClaimed) {
  for (const std::string& content :
       std::vector<std::string>{"abc", "0", std::to_string(DeadPid()), "", "-5"}) {
    SCOPED_TRACE(content);
    ::mkdir((fRoot + "/run").c_str(), 0755);
    WriteFile(PidPath("{GUID}"), content);
    EXPECT_EQ(ReadPidFile(PidPath("{GUID}")), 0);
    EXPECT_FALSE(DaemonFileExists(PidPath("{GUID}")));
    WriteFile(PidPath("{GUID}"), content);
    bool notified = false;
    CreatePidFile("{GUID}", [&](std::int32_t) { notified = true; });
    EXPECT_FALSE(notified);
    EXPECT_EQ(ReadFile(PidPath("{GUID}")), std::to_string(::getpid()));
    EXPECT_EQ(ExclusivePidFile(), PidPath("{GUID}"));
    ReleasePidFile();
    EXPECT_FALSE(DaemonFileExists(PidPath("{GUID}")));
  }
}

TEST_F(DaemonTest, ALiveHolderGetsTheRunningNotice) {
  const pid_t holder = ::fork();
  if (holder == 0) {
    for (;;) ::pause();
  }
  ::mkdir((fRoot + "/run").c_str(), 0755);
  WriteFile(PidPath("{GUID}"), std::to_string(holder) + "\n");
  std::int32_t noticed = 0;
  CreatePidFile("{GUID}", [&](std::int32_t Pid) { noticed = Pid; });
  EXPECT_EQ(noticed, holder);
  EXPECT_EQ(ReadFile(PidPath("{GUID}")), std::to_string(holder) + "\n");
  EXPECT_EQ(ExclusivePidFile(), "");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

TEST_F(DaemonTest, AnUnwritableLockRaises) {
  WriteFile(fRoot + "/run", "a file where the run folder should be");
  try {
    CreatePidFile("{GUID}", nullptr);
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Failed to create PID.file: " + PidPath("{GUID}"));
  }
}

TEST_F(DaemonTest, DaemonModeNeedsTheInstanceLock) {
  std::int32_t pid = -1;
  try {
    Daemon::Start("qrd_test", pid, nullptr, nullptr, nullptr, false);
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Daemon mode is not allowed in nonEXCLUSIVERUN build");
  }
}

std::atomic<bool> DaemonStopCalled{false};

TEST_F(DaemonTest, TheDaemonOwnsTheLockAndItsLinkAndStopsOnSigterm) {
  EXPECT_EQ(Daemon::Pidfile("qrd_test"), fRoot + "/run/d/qrd_test");
  CreatePidFile("{GUID}", nullptr);
  std::int32_t pid = -1;
  if (Daemon::Start(
          "qrd_test", pid, [] { DaemonStopCalled = true; }, nullptr, nullptr, true)) {
    // The daemon: serve signals until the stop handler ran.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!DaemonStopCalled && std::chrono::steady_clock::now() < deadline) {
      Daemon::DispatchSignals();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::_Exit(DaemonStopCalled ? 0 : 3);
  }
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ExclusivePidFile(), "");  // the lock belongs to the daemon now
  char target[4096] = {};
  ASSERT_GT(::readlink((fRoot + "/run/d/qrd_test").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), PidPath("{GUID}"));
  EXPECT_EQ(ReadFile(PidPath("{GUID}")), std::to_string(pid));

  std::int32_t stopped = 0;
  EXPECT_TRUE(Daemon::Stop("qrd_test", stopped));
  EXPECT_EQ(stopped, pid);
  EXPECT_FALSE(DaemonFileExists(fRoot + "/run/d/qrd_test"));
  const int status = WaitChild(pid, std::chrono::seconds(30));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_FALSE(Daemon::Stop("qrd_test", stopped));
  EXPECT_EQ(stopped, 0);
}

TEST_F(DaemonTest, AStaleDaemonLinkIsRemoved) {
  ::mkdir((fRoot + "/run").c_str(), 0755);
  ::mkdir((fRoot + "/run/d").c_str(), 0755);
  WriteFile(PidPath("{GUID}"), std::to_string(DeadPid()));
  ASSERT_EQ(::symlink(PidPath("{GUID}").c_str(), (fRoot + "/run/d/qrd_test").c_str()), 0);
  std::int32_t pid = -1;
  EXPECT_FALSE(Daemon::Stop("qrd_test", pid));
  EXPECT_EQ(pid, 0);
  EXPECT_FALSE(DaemonFileExists(fRoot + "/run/d/qrd_test"));
  EXPECT_FALSE(DaemonFileExists(PidPath("{GUID}")));
}

TEST_F(DaemonTest, TheWatchdogReportsAndKillsItsProcess) {
  const pid_t child = ::fork();
  if (child == 0) {
    Daemon::Terminate(100);
    for (;;) ::pause();
  }
  const int status = WaitChild(child, std::chrono::seconds(30));
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  std::string report;
  if (DIR* dir = ::opendir((fRoot + "/log").c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (std::string(entry->d_name).starts_with("!FATAL!"))
        report = ReadFile(fRoot + "/log/" + entry->d_name);
    ::closedir(dir);
  }
  EXPECT_NE(report.find("Daemon.Terminate\nEDaemonTerminateException\n0\nSIGKILL\n"),
            std::string::npos)
      << report;
}

}  // namespace
}  // namespace qardoa
