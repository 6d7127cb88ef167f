#include <arpa/inet.h>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <string>
#include <vector>

#include "devcore/core/conf_text.h"
#include "devcore/core/dev_drivers.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/mx_table.h"
#include "devcore/core/pconfig_store.h"
#include "devcore/core/plugin_loader.h"
#include "devcore/netnode/device_requests.h"
#include "devcore/netnode/netnode_lifecycle.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/requests.h"
#include "devcore/netnode/tests/netnode_test_support.h"
#include "framework/testing/test_paths.h"

namespace qardoa::devcore::netnode {
namespace {

int entries_of(const char* folder) {
  int n = 0;
  if (DIR* d = ::opendir(folder)) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

int threads() { return entries_of("/proc/self/task"); }
int open_files() { return entries_of("/proc/self/fd"); }

void copy_into(char (&symbol)[260], const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::snprintf(symbol, sizeof symbol, "%s", folder.c_str());
}

int32_t configure(std::vector<const char*> words) {
  words.push_back(nullptr);
  return dev_conf(words.data());
}

// The plug-in loaded into this process through the runtime's loader, as a
// host loads it, with the host-message timer driven by hand.
class NetnodePlugin : public ::testing::Test {
 protected:
  NetnodePlugin() {
    devcore::test::reset_runtime();
    reset_pconfig_store();
    hmsg_use_manual_ticks(true);
    copy_into(conf_path, dir_ / "conf");
    copy_into(run_path, dir_ / "run");
    copy_into(data_path, dir_ / "data");
    init_plugin_module();
    const std::string plugin = dir_ / "run/netnode.so";
    std::filesystem::copy_file(qardoa::test::BuildPath(NETNODE_PLUGIN_PATH), plugin);
    ::chmod(plugin.c_str(), 0755);
  }
  ~NetnodePlugin() override {
    unload_plugins();
    devcore::test::reset_runtime();
    hmsg_use_manual_ticks(false);
    reset_pconfig_store();
  }

  void key_file() { test::write_key_file(dir_ / "conf", "storekey = 000102030405060708090a0b0c0d0e0f\n"); }

  devcore::test::log_capture log_;
  devcore::test::temp_dir dir_;
};

TEST_F(NetnodePlugin, LoadingRegistersTheTableServiceAndUnloadingRemovesIt) {
  conf_install_text("[netnode]\n");
  ASSERT_EQ(load_plugin("netnode.so"), 0);
  EXPECT_TRUE(log_.contains("init_api()\n"));
  EXPECT_TRUE(log_.contains("(netnode \"netnode for GNU/Linux\") ver:1.20 dev\n"));
  EXPECT_TRUE(log_.contains("netnode: register_dev() ok.\n"));
  EXPECT_NE(invoke_mx(64, nullptr, 0), -2);
  ASSERT_EQ(configure({"netnode"}), 0);
  EXPECT_NE(find_dev_driver(21), nullptr) << "device type 21 without a patch";
  unload_plugins();
  EXPECT_EQ(invoke_mx(64, nullptr, 0), -2);
  EXPECT_EQ(find_dev_driver(21), nullptr);
}

TEST_F(NetnodePlugin, ThePatchSectionSetsTheDeviceType) {
  devcore::test::write_file(dir_ / "data/netnode.dat", "[patch]\ntype=33\n");
  ASSERT_EQ(load_plugin("netnode.so"), 0);
  EXPECT_TRUE(log_.contains("netnode type patched to 33\n"));
  ASSERT_EQ(configure({"netnode"}), 0);
  EXPECT_NE(find_dev_driver(33), nullptr);
  EXPECT_EQ(find_dev_driver(21), nullptr);
}

TEST_F(NetnodePlugin, WithoutAServerLineTheStartFailsAndStartsNothing) {
  conf_install_text("[netnode]\ntime 50\n");
  ASSERT_EQ(load_plugin("netnode.so"), 0);
  ASSERT_EQ(configure({"netnode", "-v"}), 0);
  const int threads_before = threads();
  const int files_before = open_files();
  dev_init();
  EXPECT_TRUE(log_.contains("netnode: NO SERVERS IN CONFIG\n"));
  EXPECT_TRUE(log_.contains("dev init netnode: -1\n"));
  EXPECT_EQ(threads(), threads_before);
  EXPECT_EQ(open_files(), files_before + 1) << "only the interface-query socket";
  dev_exit();
  EXPECT_EQ(open_files(), files_before);
  EXPECT_FALSE(log_.contains("device table cleanup"));
  EXPECT_FALSE(log_.contains("dbopen()"));
}

TEST_F(NetnodePlugin, AFullStartAndUnloadLeaveNoThreadBehind) {
  key_file();
  const uint16_t port = test::free_port(SOCK_DGRAM);
  conf_install_text("[netnode]\nserver " + std::to_string(port) + " bind 127.0.0.1\n");
  const int threads_before = threads();
  ASSERT_EQ(load_plugin("netnode.so"), 0);
  ASSERT_EQ(configure({"netnode", "-dp"}), 0);
  dev_init();
  ASSERT_TRUE(log_.contains("dev init netnode: 0\n")) << log_.text();
  EXPECT_GT(threads(), threads_before);
  EXPECT_TRUE(log_.contains("dbopen(): 0\n"));
  EXPECT_EQ(devcore::test::file_mode(dir_ / "data/netnode.db"), 0600u);
  EXPECT_TRUE(log_.contains("netnode: starting server\n"));
  EXPECT_TRUE(log_.contains("netnode server ready\n"));
  EXPECT_TRUE(log_.contains("netnode: serinp_init(1)\n"));

  const int client = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  to.sin_port = htons(port);
  ASSERT_EQ(::sendto(client, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
  ::close(client);
  EXPECT_TRUE(devcore::test::wait_until([&] { return log_.contains("recv buf "); }));

  dev_exit();
  unload_plugins();
  EXPECT_EQ(threads(), threads_before);
  EXPECT_EQ(invoke_mx(64, nullptr, 0), -2);
  const std::vector<std::string> order = {"netnode server done.\n",
                                          "netnode: device table cleanup (0)\n",
                                          "free device blocks: 100000 out of 100000\n",
                                          "commands thread terminating\n",
                                          "OS_WAIT_THREAD(): 0\n",
                                          "unloading plugin 0 (netnode)\n",
                                          "buffers: total 16384 max 0\n"};
  const std::string text = log_.text();
  std::size_t at = 0;
  for (const std::string& line : order) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << text;
    at = found;
  }
}

TEST_F(NetnodePlugin, TheStatusPageServesUntilThePlugInGoes) {
  const uint16_t http = test::free_port(SOCK_STREAM);
  conf_install_text("[netnode]\nserver " + std::to_string(test::free_port(SOCK_DGRAM)) +
                    "\nhttp " + std::to_string(http) + "\n");
  const int threads_before = threads();
  ASSERT_EQ(load_plugin("netnode.so"), 0);
  ASSERT_EQ(configure({"netnode"}), 0);
  dev_init();
  ASSERT_TRUE(log_.contains("nhttp launched on port " + std::to_string(http) + "\n")) << log_.text();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  to.sin_port = htons(http);
  const auto connect_page = [&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (r == 0) ::send(fd, "GET / HTTP/1.0\r\n\r\n", 18, MSG_NOSIGNAL);
    char buf[16] = {};
    const ssize_t n = r == 0 ? ::recv(fd, buf, 15, MSG_WAITALL) : -1;
    ::close(fd);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  };
  EXPECT_EQ(connect_page(), "HTTP/1.0 200 OK");
  unload_plugins();
  EXPECT_EQ(threads(), threads_before);
  EXPECT_EQ(connect_page(), "") << "the port is closed";
  dev_exit();
}

TEST_F(NetnodePlugin, UnloadingARunningDriverStopsItFirst) {
  conf_install_text("[netnode]\nserver " + std::to_string(test::free_port(SOCK_DGRAM)) + "\n");
  const int threads_before = threads();
  ASSERT_EQ(load_plugin("netnode.so"), 0);
  ASSERT_EQ(configure({"netnode"}), 0);
  dev_init();
  ASSERT_TRUE(log_.contains("dev init netnode: 0\n"));
  unload_plugins();
  EXPECT_TRUE(log_.contains("netnode server done.\n"));
  EXPECT_TRUE(log_.contains("commands thread terminating\n"));
  dev_exit();
  EXPECT_EQ(threads(), threads_before);
}

TEST_F(NetnodePlugin, WithoutAStoreKeyTheKeyStoreStaysClosed) {
  conf_install_text("[netnode]\nserver " + std::to_string(test::free_port(SOCK_DGRAM)) + "\n");
  ASSERT_EQ(load_plugin("netnode.so"), 0);
  ASSERT_EQ(configure({"netnode"}), 0);
  dev_init();
  EXPECT_TRUE(log_.contains("key store closed, devices register again\n"));
  EXPECT_FALSE(log_.contains("dbopen()"));
  EXPECT_FALSE(devcore::test::file_exists(dir_ / "data/netnode.db"));
  dev_exit();
}

// The reset runs in this process's own copy of the plug-in's parts.
class NetnodeReset : public test::netnode_test {
 protected:
  NetnodeReset() {
    copy_into(data_path, dir_ / "data");
    copy_into(conf_path, dir_ / "conf");
    conf_install_text("[netnode]\nserver " + std::to_string(test::free_port(SOCK_DGRAM)) +
                      " bind 127.0.0.1\n");
    init_buffers(0, 0);
  }
  ~NetnodeReset() override {
    netnode_driver_exit();
    destroy_buffers();
  }

  devcore::test::temp_dir dir_;
};

TEST_F(NetnodeReset, OptionZRefusesTheResetAndLeavesTheServersAlone) {
  const char* words[] = {"-z", nullptr};
  netnode_driver_conf(words);
  ASSERT_EQ(netnode_driver_init(), 0);
  const int socket = state().servers.at(0)->socket;
  ASSERT_GE(socket, 0);
  EXPECT_EQ(netnode_reset(), -1);
  EXPECT_TRUE(log_.contains("netnode: reset cmd ignored.\n"));
  EXPECT_EQ(state().servers.at(0)->socket, socket);
  EXPECT_TRUE(server_thread_running());
  EXPECT_FALSE(log_.contains("netnode server done."));
}

TEST_F(NetnodeReset, AResetRenewsServersAndTable) {
  ASSERT_EQ(netnode_driver_init(), 0);
  ASSERT_EQ(table().add_or_update(5, test::key_of(1), 0, nullptr), device_added);
  EXPECT_EQ(netnode_reset(), 0);
  EXPECT_TRUE(log_.contains("netnode: reset cmd executing\n"));
  EXPECT_TRUE(log_.contains("netnode: device table cleanup (1)\n"));
  EXPECT_EQ(table().count(), 0);
  EXPECT_EQ(log_.count("netnode server ready\n"), 2);
  EXPECT_EQ(log_.count("netnode: serinp_init(1)\n"), 2);
  EXPECT_GE(state().servers.at(0)->socket, 0);
  EXPECT_TRUE(state().running);
}

TEST_F(NetnodeReset, TheHostsReloadRequestReadsTheTableAgain) {
  ASSERT_EQ(netnode_driver_init(), 0);
  auto* request = static_cast<::rcb*>(std::calloc(1, sizeof(::rcb)));
  int16_t address[] = {2, 21, 0};
  request->addr = static_cast<int16_t*>(std::malloc(sizeof address));
  std::memcpy(request->addr, address, sizeof address);
  request->cmd = 2;
  EXPECT_EQ(netnode_dioc(request), 0);
  EXPECT_EQ(log_.count("netnode: continued w/o a table.\n"), 2);
  EXPECT_TRUE(log_.contains("netnode: start_netnode(): already running.\n"));
  EXPECT_TRUE(log_.contains(",0,8)\n"));
}

TEST_F(NetnodeReset, RequestsStillHeldAtTheStopAreAnswered) {
  ASSERT_EQ(netnode_driver_init(), 0);
  auto* request = static_cast<::rcb*>(std::calloc(1, sizeof(::rcb)));
  req_ptr waiting = create_req(1);
  waiting->mode = req_command;
  waiting->device_id = 5;
  waiting->rcb = request;
  {
    std::lock_guard guard(request_lock());
    wait_list().append(std::move(waiting));
  }
  netnode_driver_exit();
  EXPECT_TRUE(log_.contains(",133,5)\n")) << log_.text();
  EXPECT_EQ(req_count(), 0u);
}

TEST_F(NetnodeReset, TheServerIdentityIsRandomWithVersionBits) {
  ASSERT_EQ(netnode_driver_init(), 0);
  const auto first = state().server_id;
  EXPECT_EQ(first[7] & 0xF0, 0x40);
  EXPECT_EQ(first[8] & 0xC0, 0x80);
  netnode_driver_exit();
  ASSERT_EQ(netnode_driver_init(), 0);
  EXPECT_NE(state().server_id, first);
  EXPECT_EQ(log_.count("netnode: generating new server id\n"), 2);
}

}  // namespace
}  // namespace qardoa::devcore::netnode
