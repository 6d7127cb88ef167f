// ravixsim.so: a devhost plug-in that stands in for the devices behind a runtime, for the
// tests and benchmarks of ravix.so. It registers the device driver "ravixsim" of device
// type 99; the requests it understands are in platform/ravix/tests/simulator_protocol.h.

#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "devcore/bip/le_bytes.h"
#include "devcore/core/dev_drivers.h"
#include "devcore/core/dioc.h"
#include "devcore/core/host_messages.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/plugin_loader.h"
#include "platform/ravix/tests/simulator_protocol.h"

namespace {

using qardoa::devcore::get_le16;
using qardoa::devcore::get_le32;
using qardoa::devcore::put_le16;
using qardoa::devcore::put_le32;
namespace sim = qardoa::ravix::sim;

constexpr int32_t kMalformed = 129;
constexpr uint16_t kReadTable = 6;
constexpr uint16_t kState = 8;

std::mutex g_lock;
int16_t g_status = 0;
bool g_silent = false;
uint8_t g_flag = 0;
std::vector<uint8_t> g_last;
std::deque<std::vector<uint8_t>> g_history;
constexpr std::size_t kHistoryKept = 4096;
// What one history answer carries at most, so it fits a frame of the runtime.
constexpr std::size_t kHistoryAnswer = 1800;
std::vector<rcb*> g_parked;
std::vector<std::thread> g_droppers;

void respond(rcb* request, const std::vector<uint8_t>& data, int32_t status) {
  if (!data.empty()) {
    request->resp_data = static_cast<uint8_t*>(std::malloc(data.size()));
    if (request->resp_data) {
      std::memcpy(request->resp_data, data.data(), data.size());
      request->resp_size = static_cast<int32_t>(data.size());
    }
  }
  complete_rcb(request, status);
}

// Every connected TCP socket of this process: the runtime's host connections.
void drop_connections() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  std::vector<int> sockets;
  while (const dirent* e = ::readdir(fds)) {
    const int fd = std::atoi(e->d_name);
    int type = 0;
    socklen_t size = sizeof type;
    sockaddr_storage peer{};
    socklen_t peer_size = sizeof peer;
    if (fd > 2 && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0)
      sockets.push_back(fd);
  }
  ::closedir(fds);
  for (const int fd : sockets) ::shutdown(fd, SHUT_RDWR);
}

int16_t inject(const uint8_t* d, std::size_t size, std::vector<uint8_t>& answer) {
  if (size < 14) return kMalformed;
  const uint32_t repeat = get_le32(d);
  uint64_t tag = 0;
  std::memcpy(&tag, d + 4, 8);
  const auto count = static_cast<int16_t>(get_le16(d + 12));
  const std::size_t address_bytes = 2 + 2 * static_cast<std::size_t>(count < 0 ? 0 : count);
  if (count < 0 || 12 + address_bytes > size) return kMalformed;
  std::vector<int16_t> address(1 + static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < address.size(); ++i)
    address[i] = static_cast<int16_t>(get_le16(d + 12 + 2 * i));
  std::vector<uint8_t> data(d + 12 + address_bytes, d + size);
  uint32_t queued = 0;
  for (uint32_t i = 0; i < repeat; ++i) {
    if (data.size() >= 4) put_le32(data.data(), i);
    const hmsg_part part{data.data(), static_cast<uint32_t>(data.size())};
    if (receive_hmsgxx(address.data(), &part, 1, &tag) == 0) ++queued;
  }
  answer.resize(4);
  put_le32(answer.data(), queued);
  return 0;
}

int16_t control(uint16_t command, const uint8_t* data, std::size_t size,
                std::vector<uint8_t>& answer) {
  switch (command) {
    case sim::control_inject:
      return inject(data, size, answer);
    case sim::control_answer: {
      if (size < 4) return kMalformed;
      std::lock_guard lock(g_lock);
      g_status = static_cast<int16_t>(get_le16(data));
      g_silent = data[2] != 0;
      g_flag = data[3];
      return 0;
    }
    case sim::control_last: {
      std::lock_guard lock(g_lock);
      answer = g_last;
      return 0;
    }
    case sim::control_history: {
      std::lock_guard lock(g_lock);
      while (!g_history.empty() && answer.size() + 2 + g_history.front().size() <= kHistoryAnswer) {
        const std::vector<uint8_t>& entry = g_history.front();
        const std::size_t at = answer.size();
        answer.resize(at + 2);
        put_le16(answer.data() + at, static_cast<uint16_t>(entry.size()));
        answer.insert(answer.end(), entry.begin(), entry.end());
        g_history.pop_front();
      }
      return 0;
    }
    case sim::control_drop: {
      std::lock_guard lock(g_lock);
      g_droppers.emplace_back(drop_connections);
      return 0;
    }
    default:
      return kMalformed;
  }
}

int32_t on_control(int32_t port, const void* packet, int32_t length) {
  const auto* p = static_cast<const uint8_t*>(packet);
  if (length < 4 || get_le16(p + 2) > length - 4) return -1;
  const uint16_t command = get_le16(p);
  std::vector<uint8_t> answer;
  const int16_t status = control(command, p + 4, get_le16(p + 2), answer);
  std::vector<uint8_t> out(4);
  put_le16(out.data(), command);
  put_le16(out.data() + 2, static_cast<uint16_t>(status));
  out.insert(out.end(), answer.begin(), answer.end());
  return net_send(port, sim::control_packet, out.data(), static_cast<int32_t>(out.size()));
}

int32_t device(rcb* request) {
  const int32_t count = request->addr[0];
  std::vector<uint8_t> last(4 + 2 * static_cast<std::size_t>(count) + 2);
  put_le16(last.data(), static_cast<uint16_t>(request->cmd));
  put_le16(last.data() + 2, static_cast<uint16_t>(count));
  for (int32_t i = 0; i < count; ++i)
    put_le16(last.data() + 4 + 2 * i, static_cast<uint16_t>(request->addr[1 + i]));
  put_le16(last.data() + last.size() - 2, static_cast<uint16_t>(request->data_size));
  if (request->data_size > 0) last.insert(last.end(), request->data, request->data + request->data_size);
  std::vector<uint8_t> answer;
  int32_t status = 0;
  {
    std::lock_guard lock(g_lock);
    g_history.push_back(last);
    if (g_history.size() > kHistoryKept) g_history.pop_front();
    g_last = std::move(last);
    if (g_silent) {
      g_parked.push_back(request);
      return 0;
    }
    status = g_status;
    if (request->cmd == kState) answer.push_back(g_flag);
    if (request->cmd == kReadTable && request->data_size >= 4) {
      const uint16_t at = get_le16(request->data);
      const uint16_t length = get_le16(request->data + 2);
      for (uint16_t i = 0; i < length; ++i) answer.push_back(static_cast<uint8_t>(at + i));
    }
  }
  respond(request, answer, status);
  return 0;
}

// A small file store on packet type 129, enough for the file calls of ravix.so: one file
// per device, its id the device's.
std::map<uint32_t, std::vector<uint8_t>> g_files;

int32_t on_xfile(int32_t port, const void* packet, int32_t length) {
  if (length < 4) return -1;
  std::vector<uint8_t> m(static_cast<const uint8_t*>(packet), static_cast<const uint8_t*>(packet) + length);
  const uint16_t type = get_le16(m.data());
  const uint32_t id = m.size() >= 8 ? get_le32(m.data() + 4) : 0;
  const uint32_t at = m.size() >= 12 ? get_le32(m.data() + 8) : 0;
  const uint32_t count = m.size() >= 16 ? get_le32(m.data() + 12) : 0;
  int16_t status = 0;
  std::size_t answer_length = 16;
  {
    std::lock_guard lock(g_lock);
    std::vector<uint8_t>& file = g_files[id];
    switch (type) {
      case 2:  // create
        file.clear();
        put_le32(m.data() + 8, 0);
        answer_length = 32;
        break;
      case 6:  // write
        if (at != file.size() || 16 + count > m.size()) status = -6;
        else file.insert(file.end(), m.begin() + 16, m.begin() + 16 + count);
        break;
      case 4: {  // read, cut to the request's own room
        const std::size_t n = at >= file.size() ? 0
            : std::min<std::size_t>({count, file.size() - at, m.size() - 16});
        std::copy_n(file.begin() + at, n, m.begin() + 16);
        answer_length = 16 + n;
        break;
      }
      case 10: case 12: case 14: case 16:
        answer_length = type == 14 ? 4 : 16;
        break;
      default:
        status = -1;
        answer_length = 4;
    }
  }
  put_le16(m.data(), static_cast<uint16_t>(type == 12 ? 11 : type + 1));
  put_le16(m.data() + 2, static_cast<uint16_t>(status));
  return net_send(port, 129, m.data(), static_cast<int32_t>(std::min(answer_length, m.size())));
}

int32_t sim_dioc(rcb* request) { return device(request); }

int32_t sim_conf(const char* const*) { return 0; }
int32_t sim_init() { return 0; }
void sim_exit() {
  std::lock_guard lock(g_lock);
  for (rcb* r : g_parked) complete_rcb(r, -1);
  g_parked.clear();
}

dev_driver g_driver = {"ravixsim", sim::device_type, sim_init, sim_exit, nullptr,
                       sim_conf,   sim_dioc,         nullptr,  0};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ravixGetPluginVersion(plugin_info* info) {
  info->name = "ravixsim";
  info->description = "device simulator";
  info->major_version = 1;
  info->minor_version = 0;
  info->kind_flags = 2;
  return 0;
}

__attribute__((visibility("default"))) int32_t ravixInitializePlugin(void) {
  if (register_dev(&g_driver) < 0) return -1;
  if (register_handler(129, on_xfile) < 0) return -1;
  return register_handler(sim::control_packet, on_control) < 0 ? -1 : 0;
}

__attribute__((visibility("default"))) void ravixTerminatePlugin(void) {
  unregister_handler(sim::control_packet, on_control);
  unregister_handler(129, on_xfile);
  unregister_dev(&g_driver);
  std::vector<std::thread> droppers;
  {
    std::lock_guard lock(g_lock);
    droppers.swap(g_droppers);
  }
  for (std::thread& t : droppers) t.join();
}
}
