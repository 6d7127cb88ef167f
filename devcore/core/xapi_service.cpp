#include "devcore/core/xapi_service.h"

#include <strings.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "devcore/bip/le_bytes.h"
#include "devcore/core/conf_text.h"
#include "devcore/core/mx_table.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

// One request ("rcb"): the receiving port, the received length and the
// packet, whose block also carries the reply.
struct xapi_rcb {
  int32_t port = 0;
  int32_t length = 0;
  std::array<uint8_t, xapi_max_packet> packet{};
};

// A fixed set of workers: a request is taken only while one is free for it,
// so the port's receive thread never waits for an mx object.
struct xapi_pool {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::unique_ptr<xapi_rcb>> queue;
  std::vector<std::thread> workers;
  int capacity = 0;
  int held = 0;  // queued and running requests
  bool stopping = false;

  // A host that ends without exit_xapi still joins the workers.
  ~xapi_pool() {
    {
      std::lock_guard guard(lock);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
  }
};

xapi_pool& pool() {
  static xapi_pool p;
  return p;
}

void serve_xapi_request(xapi_rcb& rcb) {
  uint8_t* const p = rcb.packet.data();
  const auto mx = static_cast<int32_t>(get_le32(p + 4));
  const auto n = static_cast<int32_t>(get_le32(p + 8));
  int32_t r = invoke_mx(mx, p + xapi_header_size, n);
  if (r > static_cast<int32_t>(xapi_max_data)) {
    log_printf(2, nullptr, "xapi: mx %d reply too large (%d bytes)\n", mx, r);
    r = xapi_reply_too_large;
  }
  if (r < 0) {
    put_le32(p + xapi_header_size, static_cast<uint32_t>(r));
    r = 4;
  }
  put_le32(p + 8, static_cast<uint32_t>(r));
  net_send(rcb.port, packet_type_xapi, p, r + static_cast<int32_t>(xapi_header_size));
}

void xapi_worker() {
  xapi_pool& s = pool();
  for (;;) {
    std::unique_ptr<xapi_rcb> rcb;
    {
      std::unique_lock guard(s.lock);
      s.wake.wait(guard, [&] { return s.stopping || !s.queue.empty(); });
      if (s.queue.empty()) return;
      rcb = std::move(s.queue.front());
      s.queue.pop_front();
    }
    serve_xapi_request(*rcb);
    rcb.reset();
    std::lock_guard guard(s.lock);
    --s.held;
  }
}

int32_t read_xapi_setting(int32_t, const char* line, void* context) {
  auto& workers = *static_cast<int*>(context);
  char keyword[16] = {};
  long value = 0;
  if (std::sscanf(line, " %15s %ld", keyword, &value) != 2 || strcasecmp(keyword, "workers") != 0)
    return -1;
  if (value < 1 || value > xapi_max_workers) {
    log_printf(2, nullptr, "xapi: workers %ld out of range 1 to %d\n", value, xapi_max_workers);
    return 0;
  }
  workers = static_cast<int>(value);
  return 0;
}

int configured_workers() {
  int workers = xapi_default_workers;
  ravix_read_config("xapi", read_xapi_setting, &workers, 16);
  return workers;
}

void join_workers(xapi_pool& s) {
  {
    std::lock_guard guard(s.lock);
    s.stopping = true;
  }
  s.wake.notify_all();
  for (std::thread& t : s.workers) t.join();
  std::lock_guard guard(s.lock);
  s.workers.clear();
  s.capacity = 0;
}

}  // namespace
}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t init_xapi() {
  xapi_pool& s = pool();
  const int wanted = configured_workers();
  {
    std::lock_guard guard(s.lock);
    if (!s.workers.empty()) return -1;  // started already
    s.stopping = false;
  }
  for (int i = 0; i < wanted; ++i) {
    try {
      s.workers.emplace_back(xapi_worker);
    } catch (const std::system_error& e) {
      log_printf(2, nullptr, "xapi: cannot create thread error %d (%s)\n", e.code().value(),
                 e.code().message().c_str());
      break;
    }
  }
  {
    std::lock_guard guard(s.lock);
    s.capacity = static_cast<int>(s.workers.size());
  }
  if (s.workers.empty() || register_handler(packet_type_xapi, xapi_receive) != 0) {
    join_workers(s);
    return -1;
  }
  return 0;
}

extern "C" int32_t exit_xapi() {
  const int32_t result = unregister_handler(packet_type_xapi, xapi_receive);
  join_workers(pool());
  return result;
}

extern "C" int32_t xapi_receive(int32_t port, const void* data, int32_t length) {
  if (length < static_cast<int32_t>(xapi_header_size)) {
    log_printf(2, nullptr, "xapi: received packet too small\n");
    return -1;
  }
  if (length > static_cast<int32_t>(xapi_max_packet)) {
    log_printf(2, nullptr, "xapi: received packet too large (%d bytes)\n", length);
    return -1;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  const auto n = static_cast<int32_t>(get_le32(bytes + 8));
  if (n < 0 || n > static_cast<int32_t>(xapi_max_data)) {
    log_printf(2, nullptr, "xapi: request data length %d outside the block\n", n);
    return -1;
  }
  xapi_pool& s = pool();
  {
    std::lock_guard guard(s.lock);
    if (s.stopping || s.held >= s.capacity) {
      log_printf(2, nullptr, "xapi: all %d workers busy, request refused\n", s.capacity);
      return -1;
    }
    ++s.held;
  }
  std::unique_ptr<xapi_rcb> rcb;
  try {
    rcb = std::make_unique<xapi_rcb>();
  } catch (const std::bad_alloc&) {
    log_printf(2, nullptr, "xapi: cannot create rcb\n");
    std::lock_guard guard(s.lock);
    --s.held;
    return -1;
  }
  rcb->port = port;
  rcb->length = length;
  std::memcpy(rcb->packet.data(), bytes, static_cast<std::size_t>(length));
  {
    std::lock_guard guard(s.lock);
    s.queue.push_back(std::move(rcb));
  }
  s.wake.notify_one();
  return 0;
}
