#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devcore/core/tests/test_support.h"
#include "devcore/netnode/tests/netnode_test_support.h"

extern char** environ;

namespace qardoa::devcore::netnode {
namespace {

using namespace std::chrono_literals;

uint16_t free_port(int type) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::string all_logs(const std::string& root) {
  std::string text;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename() == "devhub.log") text += devcore::test::read_file(it->path().string());
  }
  return text;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// devhost as a child process, loading netnode.so from its run folder with
// two UDP servers on free ports of 127.0.0.1.
class devhost_with_netnode {
 public:
  devhost_with_netnode()
      : conf_(dir_ / "conf"), run_(dir_ / "run"), data_(dir_ / "data"), log_(dir_ / "log") {
    std::filesystem::create_directories(conf_);
    std::filesystem::create_directories(run_);
    const std::string plugin = run_ + "/netnode.so";
    std::filesystem::copy_file(NETNODE_PLUGIN_PATH, plugin);
    ::chmod(plugin.c_str(), 0755);
    test::write_key_file(conf_, "storekey = 8899aabbccddeeff0011223344556677\n");
    udp_[0] = free_port(SOCK_DGRAM);
    udp_[1] = free_port(SOCK_DGRAM);
    devcore::test::write_file(conf_ + "/devhub.cfg",
                              "log on\n"
                              "load netnode.so\n"
                              "net bip -R30\n"
                              "dev netnode -v -dp\n"
                              "[ravixtcp]\n"
                              "port " + std::to_string(free_port(SOCK_STREAM)) + "\n"
                              "bind 127.0.0.1\n"
                              "[netnode]\n"
                              "server " + std::to_string(udp_[0]) + " bind 127.0.0.1\n"
                              "server " + std::to_string(udp_[1]) + " bind 127.0.0.1\n");
    std::vector<std::string> args = {DEVHOST_PATH, "-c", conf_, "-r", run_, "-d", data_,
                                     "-l",         log_, "-D", "2"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, DEVHOST_PATH, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~devhost_with_netnode() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  std::string log() const { return all_logs(log_); }
  bool logged(const std::string& part) const { return log().find(part) != std::string::npos; }
  std::string data_file(const std::string& name) const { return data_ + "/" + name; }

  void send(int server, std::size_t size) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(udp_[server]);
    const std::vector<char> data(size, 'x');
    ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
  }

  int stop(std::chrono::seconds limit) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

 private:
  devcore::test::temp_dir dir_;
  std::string conf_, run_, data_, log_;
  uint16_t udp_[2] = {};
  pid_t pid_ = -1;
  bool exited_ = false;
};

TEST(NetnodeProcess, DevhostStartsThePluginReceivesDatagramsAndStopsOnSigterm) {
  devhost_with_netnode host;
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(devcore::test::wait_until([&] { return host.logged("dev init netnode: "); }, 120s))
      << host.log();
  ASSERT_TRUE(host.logged("dev init netnode: 0\n")) << host.log();
  const std::string started = host.log();
  EXPECT_NE(started.find("init_api()\n"), std::string::npos);
  EXPECT_NE(started.find("mx: created mx 64"), std::string::npos);
  EXPECT_NE(started.find("netnode: 2 SERVERS IN CONFIG\n"), std::string::npos);
  EXPECT_NE(started.find("netnode: starting 2 servers\n"), std::string::npos);
  EXPECT_NE(started.find("dbopen(): 0\n"), std::string::npos);
  EXPECT_EQ(started.find("netnode: cannot initialize server"), std::string::npos) << started;
  EXPECT_EQ(devcore::test::file_mode(host.data_file("netnode.db")), 0600u);

  host.send(0, 3000);
  host.send(1, 20);
  host.send(1, 30);
  ASSERT_TRUE(devcore::test::wait_until(
      [&] { return count_of(host.log(), "recv buf ") == 3; }, 60s))
      << host.log();

  EXPECT_EQ(host.stop(60s), 0);
  const std::string log = host.log();
  const std::vector<std::string> order = {"dev exit netnode\n",
                                          "netnode server done.\n",
                                          "delete_devices(): ok\n",
                                          "commands thread terminating\n",
                                          "dev_exit() done.\n",
                                          "unloading plugin 0 (netnode)\n",
                                          "buffers: total 16384 max 0\n",
                                          "mx: deleted mx 64",
                                          "*** devhub 3.11 exits ***\n"};
  std::size_t at = 0;
  for (const std::string& line : order) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << log;
    at = found;
  }
}

}  // namespace
}  // namespace qardoa::devcore::netnode
