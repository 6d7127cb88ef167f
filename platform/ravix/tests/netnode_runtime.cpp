#include "platform/ravix/tests/netnode_runtime.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "framework/testing/test_paths.h"
#include "platform/ravix/tests/devhost_fixture.h"

namespace qardoa::ravix::test {

namespace fs = std::filesystem;

netnode_runtime::netnode_runtime() {
  char pattern[] = "/tmp/netnode_devhost_XXXXXX";
  if (const char* made = ::mkdtemp(pattern)) dir_ = made;
  conf_ = dir_ + "/conf";
  for (const char* d : {"/conf", "/run", "/data", "/log"}) fs::create_directories(dir_ + d);
  const std::string plugin = dir_ + "/run/netnode.so";
  fs::copy_file(qardoa::test::BuildPath(NETNODE_PLUGIN_PATH), plugin);
  ::chmod(plugin.c_str(), 0755);
  write_text(conf_ + "/netnode.keys",
             "storekey = 8899aabbccddeeff0011223344556677\n"
             "masterkey = 00112233445566778899aabbccddeeff\n");
  ::chmod((conf_ + "/netnode.keys").c_str(), 0600);
  tcp_ = free_port(SOCK_STREAM);
  write_text(conf_ + "/devhub.cfg",
             "log on\n"
             "load netnode.so\n"
             "net bip -R30\n"
             "dev netnode\n"
             "[ravixtcp]\n"
             "port " + std::to_string(tcp_) + "\n"
             "bind 127.0.0.1\n"
             "[netnode]\n"
             "server " + std::to_string(free_port(SOCK_DGRAM)) + " bind 127.0.0.1\n");
}

netnode_runtime::~netnode_runtime() {
  child_.Kill();
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

bool netnode_runtime::start() {
  const std::string devhost = qardoa::test::BuildPath(DEVHOST_PATH);
  if (!child_.Start({devhost, "-c", conf_, "-r", dir_ + "/run", "-d", dir_ + "/data", "-l", dir_ + "/log", "-D",
                     "3"}))
    return false;
  const std::string listening = "ravixtcp: server started @" + std::to_string(tcp_);
  return wait_until(
      [&] {
        const std::string text = log();
        return text.find(listening) != std::string::npos && text.find("dev init netnode: ") != std::string::npos;
      },
      std::chrono::seconds(120));
}

std::string netnode_runtime::log() const { return devhub_log(dir_ + "/log"); }

}  // namespace qardoa::ravix::test
