#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devcore/bip/cipher_method.h"
#include "devcore/core/tests/bip_test_client.h"
#include "devcore/core/tests/test_support.h"
#include "framework/testing/child_process.h"
#include "framework/testing/test_paths.h"


namespace qardoa::devcore {
namespace {

using namespace std::chrono_literals;

// devhost as a child process, with the arguments after the program's path.
class devhost_process : public qardoa::test::ChildProcess {
 public:
  explicit devhost_process(std::vector<std::string> args) {
    args.insert(args.begin(), qardoa::test::BuildPath(DEVHOST_PATH));
    Start(std::move(args));
  }
};

bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// A TCP port on 127.0.0.1 that nobody listens on right now.
uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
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
  ASSERT_TRUE(host.Started());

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
  // The transport listens on its built-in port on every address, so another
  // runtime on this machine may hold it already.
  ASSERT_TRUE(wait_until(
      [&] {
        const std::string text = all_logs(log);
        return text.find("init_hmsg(): timer started") != std::string::npos ||
               text.find("ravixtcp: bind(): error") != std::string::npos;
      },
      60s))
      << all_logs(log);
  if (all_logs(log).find("ravixtcp: bind(): error") != std::string::npos) {
    EXPECT_EQ(host.WaitExit(60s), 1);
    GTEST_SKIP() << "TCP port 20000 is in use on this machine";
  }
  const std::string running = all_logs(log);
  EXPECT_NE(running.find("rt thread started\n"), std::string::npos);
  EXPECT_TRUE(wait_until(
      [&] { return all_logs(log).find("ravixtcp: server started @20000\n") != std::string::npos; },
      60s));
  EXPECT_NE(running.find("ravixtcp: WARNING: frames are not enciphered"), std::string::npos);

  host.Signal(SIGTERM);
  EXPECT_EQ(host.WaitExit(60s), 0);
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
  EXPECT_NE(stopped.find("ravixtcp: server terminated\n"), std::string::npos);
}

TEST(DevhostProcess, SecondStartReadsTheFileAndAppliesItsLogSettings) {
  test::temp_dir dir;
  const std::string conf = dir / "conf";
  const std::string log = dir / "log";
  std::filesystem::create_directories(conf);
  const std::string dwconf = R"({"CFVER": 3, "log": true, "loglevel": 2, "ravixtcp": )"
                             R"({"enabled": true, "bind": "127.0.0.1", "port": )" +
                             std::to_string(free_port()) + "}}";
  test::write_file(conf + "/dw.conf", dwconf);
  devhost_process host({"-c", conf, "-r", dir / "run", "-d", dir / "data", "-l", log});
  ASSERT_TRUE(host.Started());
  ASSERT_TRUE(wait_until(
      [&] { return all_logs(log).find("log: debug_level 2") != std::string::npos; }, 60s))
      << all_logs(log);
  host.Signal(SIGTERM);
  EXPECT_EQ(host.WaitExit(60s), 0);
  EXPECT_EQ(test::read_file(conf + "/dw.conf"), dwconf);
}

TEST(DevhostProcess, RefusesAnIncompleteCommandLine) {
  test::temp_dir dir;
  devhost_process host({"-c", dir / "conf"});
  ASSERT_TRUE(host.Started());
  EXPECT_EQ(host.WaitExit(60s), 2);
}

using bytes = std::vector<uint8_t>;

void put16(bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

int get16(const bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// DIOC packets: total length, sub-code, body.
bytes dioc(int subcode, const bytes& body) {
  bytes p;
  put16(p, static_cast<int>(body.size()) + 4);
  put16(p, subcode);
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

bytes dioc_request(int id, int cmd, const bytes& data, const std::vector<int>& address) {
  bytes body;
  put16(body, id);
  put16(body, cmd);
  put16(body, static_cast<int>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  for (const int w : address) put16(body, w);
  return dioc(1, body);
}

bytes dioc_pair(int a, int b) {
  bytes body;
  put16(body, a);
  put16(body, b);
  return body;
}

// devhost with a legacy configuration that loads the device test plug-in and
// serves the transport on a free port of 127.0.0.1.
class devhost_with_plugin {
 public:
  devhost_with_plugin(int method_position, const std::string& key)
      : conf_(dir_ / "conf"), run_(dir_ / "run"), log_(dir_ / "log"), port_(free_port()) {
    std::filesystem::create_directories(conf_);
    std::filesystem::create_directories(run_);
    const std::string plugin = run_ + "/tplug.so";
    std::filesystem::copy_file(qardoa::test::BuildPath(TEST_PLUGIN_DIR) + "/tplug_device.so", plugin);
    ::chmod(plugin.c_str(), 0755);
    test::write_file(conf_ + "/devhub.cfg",
                     "log on\n"
                     "loglevel 2\n"
                     "load tplug.so\n"
                     "net bip -R30\n"
                     "dev tplug\n"
                     "[ravixtcp]\n"
                     "port " + std::to_string(port_) + "\n"
                     "bind 127.0.0.1\n"
                     "method " + std::to_string(method_position) + "\n"
                     "pwd " + key + "\n");
    host_ = std::make_unique<devhost_process>(std::vector<std::string>{
        "-c", conf_, "-r", run_, "-d", dir_ / "data", "-l", log_});
  }

  devhost_process& process() { return *host_; }
  uint16_t port() const { return port_; }
  std::string log() const { return all_logs(log_); }
  bool logged(const std::string& part) const { return log().find(part) != std::string::npos; }

 private:
  test::temp_dir dir_;
  std::string conf_;
  std::string run_;
  std::string log_;
  uint16_t port_;
  std::unique_ptr<devhost_process> host_;
};

TEST(DevhostProcess, PeerReachesAPluginAndGetsHostMessagesUnderEachCipherMethod) {
  const std::string key = "ZW5kLXRvLWVuZC1rZXktMQ==";
  const std::pair<int, bip::cipher_id> methods[] = {
      {0, bip::cipher_none}, {1, bip::cipher_block}, {2, bip::cipher_chained_block},
      {3, bip::cipher_stream}};
  for (const auto& [position, id] : methods) {
    SCOPED_TRACE("method " + std::to_string(position));
    devhost_with_plugin host(position, key);
    ASSERT_TRUE(host.process().Started());
    ASSERT_TRUE(wait_until([&] { return host.logged("init_hmsg(): timer started"); }, 60s))
        << host.log();
    EXPECT_TRUE(host.logged("loaded plugin "));
    EXPECT_TRUE(wait_until(
        [&] {
          return host.logged("ravixtcp: server started @" + std::to_string(host.port()) + "\n");
        },
        60s));

    test::bip_test_client client(host.port(), id, key);
    ASSERT_TRUE(client.connected());
    const auto hello = client.next(30s, true);
    ASSERT_TRUE(hello) << host.log();
    EXPECT_EQ(hello->header.number, 0);

    // Able to take host messages (option 2), then one echo request to device type 77.
    ASSERT_TRUE(client.send(5, dioc(5, dioc_pair(2, 1))));
    const bytes data = {0xDE, 0xAD, static_cast<uint8_t>(position)};
    ASSERT_TRUE(client.send(5, dioc_request(0x0101, 1, data, {1, 77})));

    std::optional<bytes> response;
    std::optional<bytes> message;
    while (!response || !message) {
      const auto f = client.next(30s);
      ASSERT_TRUE(f) << host.log();
      ASSERT_EQ(f->header.type, 5);
      const int subcode = get16(f->payload, 2);
      if (subcode == 2) response = f->payload;
      if (subcode == 3) message = f->payload;
    }
    // Response: request id, status 0, the data echoed.
    EXPECT_EQ(get16(*response, 4), 0x0101);
    EXPECT_EQ(get16(*response, 6), 0);
    EXPECT_EQ(bytes(response->begin() + 10, response->end()), data);
    // Host message #0: the data, then the sender address 1, 77.
    EXPECT_EQ(get16(*message, 4), 0);
    EXPECT_EQ(get16(*message, 6), 3);
    EXPECT_EQ(bytes(message->begin() + 8, message->begin() + 11), data);
    EXPECT_EQ(get16(*message, 11), 1);
    EXPECT_EQ(get16(*message, 13), 77);

    ASSERT_TRUE(client.send(5, dioc(4, dioc_pair(0, 0))));
    EXPECT_TRUE(wait_until([&] { return host.logged("Message #0 confirmed"); }, 60s))
        << host.log();
    EXPECT_FALSE(client.out_of_order());

    host.process().Signal(SIGTERM);
    EXPECT_EQ(host.process().WaitExit(60s), 0);
    EXPECT_TRUE(client.wait_closed()) << "the transport closes its connections when it stops";
    const std::string log = host.log();
    const auto terminated = log.find("ravixtcp: server terminated\n");
    const auto unloading = log.find("unloading plugin 0 (device)\n");
    EXPECT_NE(terminated, std::string::npos) << log;
    EXPECT_NE(unloading, std::string::npos) << log;
    EXPECT_LT(terminated, unloading);
    EXPECT_NE(log.find("plugin device terminated\n"), std::string::npos);
  }
}

// A plug-in's service runs under the host as under the kernel: configured
// from its "service" line, started, polled and stopped, each step once.
TEST(DevhostProcess, RunsThePluginsServicesThroughEachStepOnce) {
  test::temp_dir dir;
  const std::string conf = dir / "conf";
  const std::string run = dir / "run";
  const std::string log = dir / "log";
  std::filesystem::create_directories(conf);
  std::filesystem::create_directories(run);
  std::filesystem::copy_file(qardoa::test::BuildPath(TEST_PLUGIN_DIR) + "/tplug_service.so",
                             run + "/tsvc.so");
  ::chmod((run + "/tsvc.so").c_str(), 0755);
  test::write_file(conf + "/devhub.cfg",
                   "log on\n"
                   "loglevel 2\n"
                   "load tsvc.so\n"
                   "service TSVC -a\tb\n"
                   "[ravixtcp]\n"
                   "port " + std::to_string(free_port()) + "\n"
                   "bind 127.0.0.1\n");
  devhost_process host({"-c", conf, "-r", run, "-d", dir / "data", "-l", log});
  ASSERT_TRUE(host.Started());
  ASSERT_TRUE(wait_until([&] { return all_logs(log).find("service tsvc polled") != std::string::npos; },
                         60s))
      << all_logs(log);
  host.Signal(SIGTERM);
  EXPECT_EQ(host.WaitExit(60s), 0);

  std::vector<std::string> steps;
  for (const std::string& line : test::split_lines(all_logs(log))) {
    const auto at = line.find("service tsvc ");
    if (at != std::string::npos) steps.push_back(line.substr(at));
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"service tsvc conf -a b", "service tsvc init",
                                             "service tsvc polled", "service tsvc exit"}))
      << all_logs(log);
}

// The host's xapi request reaches the runtime's mx table through the
// transport and its answer comes back with the request's tag.
TEST(DevhostProcess, AnswersXapiRequests) {
  devhost_with_plugin host(0, "");
  ASSERT_TRUE(host.process().Started());
  ASSERT_TRUE(wait_until(
      [&] { return host.logged("ravixtcp: server started @" + std::to_string(host.port()) + "\n"); },
      60s))
      << host.log();
  test::bip_test_client client(host.port(), bip::cipher_none);
  ASSERT_TRUE(client.connected());
  // Tag 0x1234, mx 200 (none there), no data.
  const bytes request = {0x34, 0x12, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(client.send(33033, request));
  std::optional<test::bip_frame> reply;
  while (!reply) {
    const auto f = client.next(30s);
    ASSERT_TRUE(f) << host.log();
    if (f->header.type == 33033) reply = f;
  }
  EXPECT_EQ(reply->payload, (bytes{0x34, 0x12, 0, 0, 200, 0, 0, 0, 4, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  host.process().Signal(SIGTERM);
  EXPECT_EQ(host.process().WaitExit(60s), 0);
}

}  // namespace
}  // namespace qardoa::devcore
