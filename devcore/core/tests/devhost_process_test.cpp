#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "devcore/core/tests/test_support.h"

extern char** environ;

namespace qardoa::devcore {
namespace {

using namespace std::chrono_literals;

// devhost as a child process.
class devhost_process {
 public:
  explicit devhost_process(std::vector<std::string> args) {
    args.insert(args.begin(), DEVHOST_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, DEVHOST_PATH, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~devhost_process() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int sig) { kill(pid_, sig); }

  // The exit status, or -1 when it did not end before the deadline.
  int wait_exit(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// Every devhub.log under the log folder, in one text.
std::string all_logs(const std::string& root) {
  std::string text;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename() == "devhub.log") text += test::read_file(it->path().string());
  }
  return text;
}

TEST(DevhostProcess, StartsCreatesItsConfigurationAndStopsOnSigterm) {
  test::temp_dir dir;
  const std::string conf = dir / "conf";
  const std::string log = dir / "log";
  devhost_process host({"-c", conf, "-r", dir / "run", "-d", dir / "data", "-l", log, "-D", "2"});
  ASSERT_TRUE(host.started());

  ASSERT_TRUE(wait_until(
      [&] { return all_logs(log).find("conf status: 5") != std::string::npos; }, 60s))
      << all_logs(log);
  const std::string started = all_logs(log);
  EXPECT_NE(started.find("*** devhub 3.11 starts ***\n"), std::string::npos);
  EXPECT_NE(started.find("log: debug_level 2\n"), std::string::npos);
  EXPECT_NE(started.find("conf status: 5 (created 'dw.conf' from scratch).\n"), std::string::npos);
  EXPECT_EQ(test::file_mode(conf + "/dw.conf"), 0600u);
  EXPECT_NE(test::read_file(log + "/syslog.txt").find(conf + "/devhub.cfg: -1\n"),
            std::string::npos);
  ASSERT_TRUE(wait_until(
      [&] { return all_logs(log).find("init_hmsg(): timer started") != std::string::npos; }, 60s))
      << all_logs(log);
  EXPECT_NE(all_logs(log).find("rt thread started\n"), std::string::npos);

  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_exit(60s), 0);
  const std::string stopped = all_logs(log);
  EXPECT_TRUE(stopped.ends_with("*** devhub 3.11 exits ***\n")) << stopped;
  // The runtime stops in reverse: devices, network, runtime thread, log.
  const auto dev_done = stopped.find("dev_exit() done.\n");
  const auto net_done = stopped.find("net_exit() done.\n");
  const auto rt_done = stopped.find("rt thread terminated\n");
  ASSERT_NE(dev_done, std::string::npos) << stopped;
  ASSERT_NE(net_done, std::string::npos) << stopped;
  ASSERT_NE(rt_done, std::string::npos) << stopped;
  EXPECT_LT(dev_done, net_done);
  EXPECT_LT(net_done, rt_done);
}

TEST(DevhostProcess, SecondStartReadsTheFileAndAppliesItsLogSettings) {
  test::temp_dir dir;
  const std::string conf = dir / "conf";
  const std::string log = dir / "log";
  std::filesystem::create_directories(conf);
  test::write_file(conf + "/dw.conf", R"({"CFVER": 3, "log": true, "loglevel": 2})");
  devhost_process host({"-c", conf, "-r", dir / "run", "-d", dir / "data", "-l", log});
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(wait_until(
      [&] { return all_logs(log).find("log: debug_level 2") != std::string::npos; }, 60s))
      << all_logs(log);
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait_exit(60s), 0);
  EXPECT_EQ(test::read_file(conf + "/dw.conf"), R"({"CFVER": 3, "log": true, "loglevel": 2})");
}

TEST(DevhostProcess, RefusesAnIncompleteCommandLine) {
  test::temp_dir dir;
  devhost_process host({"-c", dir / "conf"});
  ASSERT_TRUE(host.started());
  EXPECT_EQ(host.wait_exit(60s), 2);
}

}  // namespace
}  // namespace qardoa::devcore
