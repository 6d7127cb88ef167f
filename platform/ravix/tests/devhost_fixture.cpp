#include "platform/ravix/tests/devhost_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "devcore/bip/le_bytes.h"
#include "framework/testing/test_paths.h"
#include "platform/ravix/tests/simulator_protocol.h"


namespace qardoa::ravix::test {

namespace fs = std::filesystem;
using devcore::get_le16;
using devcore::put_le16;
using devcore::put_le32;

std::string devhub_log(const std::string& folder) {
  std::string text;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() != "devhub.log") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text += all.str();
  }
  return text;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

uint16_t free_port(int type) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

devhost_runtime::devhost_runtime(int window) {
  char pattern[] = "/tmp/ravix_devhost_XXXXXX";
  if (const char* made = ::mkdtemp(pattern)) dir_ = made;
  fs::create_directories(dir_ + "/conf");
  fs::create_directories(dir_ + "/run");
  const std::string plugin = dir_ + "/run/ravixsim.so";
  fs::copy_file(qardoa::test::BuildPath(RAVIXSIM_PATH), plugin);
  ::chmod(plugin.c_str(), 0755);
  port_ = free_port(SOCK_STREAM);
  write_text(dir_ + "/conf/devhub.cfg",
             "log on\n"
             "load ravixsim.so\n"
             "net bip -R30\n"
             "dev ravixsim\n"
             "[ravixtcp]\n"
             "port " + std::to_string(port_) + "\n"
             "bind 127.0.0.1\n"
             "window " + std::to_string(window) + "\n");
}

devhost_runtime::~devhost_runtime() {
  kill();
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

bool devhost_runtime::start() {
  kill();
  const std::string devhost = qardoa::test::BuildPath(DEVHOST_PATH);
  if (!child_.Start({devhost, "-c", dir_ + "/conf", "-r", dir_ + "/run", "-d", dir_ + "/data", "-l",
                     dir_ + "/log", "-D", "2"}))
    return false;
  const std::string listening = "ravixtcp: server started @" + std::to_string(port_);
  return wait_until(
      [&] {
        const std::string text = log();
        return text.find(listening) != std::string::npos &&
               text.find("dev init ravixsim: 0") != std::string::npos;
      },
      std::chrono::seconds(60));
}

void devhost_runtime::kill() { child_.Kill(); }

std::string devhost_runtime::log() const { return devhub_log(dir_ + "/log"); }


runtime_port::runtime_port(const std::string& address) {
  ravix_port_params_t params{};
  params.address = address.c_str();
  handle_ = ravix_create_port(&params);
}

runtime_port::~runtime_port() {
  if (handle_) ravix_delete_port(handle_);
}

bool runtime_port::wait_up(std::chrono::milliseconds limit) const {
  return wait_until([&] { return ravix_get_port_status(handle_) > 0; }, limit);
}

ravix_addr_t device_address(uint16_t node) {
  ravix_addr_t a{};
  a.count = 2;
  a.node[0] = sim::device_type;
  a.node[1] = node;
  return a;
}

int32_t simulator::control(uint16_t command, const bytes& data, bytes* response) {
  bytes ask(4 + data.size());
  put_le16(ask.data(), command);
  put_le16(ask.data() + 2, static_cast<uint16_t>(data.size()));
  if (!data.empty()) std::memcpy(ask.data() + 4, data.data(), data.size());
  bytes answer(4096);
  int32_t length = 0;
  const int32_t r = ravix_request(port_, sim::control_packet, ask.data(), static_cast<int32_t>(ask.size()), command,
                                  answer.data(), static_cast<int32_t>(answer.size()), &length);
  if (r != 0) return r;
  if (length < 4) return -9;
  answer.resize(static_cast<std::size_t>(length));
  const auto status = static_cast<int16_t>(get_le16(answer.data() + 2));
  if (response) response->assign(answer.begin() + 4, answer.end());
  return status;
}

int32_t simulator::inject(uint32_t repeat, uint64_t tag, const std::vector<uint16_t>& address,
                          const bytes& data) {
  bytes d(14 + 2 * address.size());
  put_le32(d.data(), repeat);
  std::memcpy(d.data() + 4, &tag, 8);
  put_le16(d.data() + 12, static_cast<uint16_t>(address.size()));
  for (std::size_t i = 0; i < address.size(); ++i) put_le16(d.data() + 14 + 2 * i, address[i]);
  d.insert(d.end(), data.begin(), data.end());
  bytes response;
  const int32_t r = control(sim::control_inject, d, &response);
  if (r != 0) return r;
  return response.size() >= 4 ? static_cast<int32_t>(devcore::get_le32(response.data())) : -9;
}

int32_t simulator::answer(int16_t status, bool silent, uint8_t flag) {
  bytes d(4);
  put_le16(d.data(), static_cast<uint16_t>(status));
  d[2] = silent ? 1 : 0;
  d[3] = flag;
  return control(sim::control_answer, d);
}

namespace {

simulator::request parse_request(const bytes& response) {
  simulator::request r;
  if (response.size() < 6) return r;
  r.command = get_le16(response.data());
  const std::size_t count = get_le16(response.data() + 2);
  if (response.size() < 6 + 2 * count) return r;
  for (std::size_t i = 0; i < count; ++i) r.address.push_back(get_le16(response.data() + 4 + 2 * i));
  const std::size_t size = get_le16(response.data() + 4 + 2 * count);
  const std::size_t at = 6 + 2 * count;
  if (response.size() >= at + size) r.data.assign(response.begin() + static_cast<std::ptrdiff_t>(at),
                                                  response.begin() + static_cast<std::ptrdiff_t>(at + size));
  return r;
}

}  // namespace

simulator::request simulator::last() {
  bytes response;
  if (control(sim::control_last, {}, &response) != 0) return {};
  return parse_request(response);
}

std::vector<simulator::request> simulator::history() {
  std::vector<request> all;
  for (;;) {
    bytes response;
    if (control(sim::control_history, {}, &response) != 0 || response.empty()) return all;
    std::size_t at = 0;
    while (at + 2 <= response.size()) {
      const std::size_t size = get_le16(response.data() + at);
      if (at + 2 + size > response.size()) return all;
      all.push_back(parse_request(bytes(response.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                        response.begin() + static_cast<std::ptrdiff_t>(at + 2 + size))));
      at += 2 + size;
    }
  }
}

int32_t simulator::drop() { return control(sim::control_drop, {}); }

}  // namespace qardoa::ravix::test
