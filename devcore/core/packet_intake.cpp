#include "devcore/core/packet_intake.h"

#include <array>
#include <cstring>
#include <mutex>

#include "devcore/bip/le_bytes.h"
#include "devcore/core/dioc.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/rt_clock.h"
#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

struct handler_entry {
  int32_t type = 0;
  packet_handler_fn handler = nullptr;  // none: the entry is free
};

struct handler_table {
  std::mutex lock;
  std::array<handler_entry, packet_handler_slots> entries{};
};

handler_table& handlers() {
  static handler_table t;
  return t;
}

packet_handler_fn find_handler(int32_t type) {
  handler_table& t = handlers();
  std::lock_guard guard(t.lock);
  for (const handler_entry& e : t.entries) {
    if (e.handler && e.type == type) return e.handler;
  }
  return nullptr;
}

template <std::size_t N>
void answer(int32_t port, int32_t type, const std::array<uint8_t, N>& bytes) {
  net_send(port, type, bytes.data(), static_cast<int32_t>(N));
}

int32_t answer_runtime_info(int32_t port, const uint8_t* data, int32_t length) {
  if (length < 2) return -1;
  switch (get_le16(data)) {
    case 1: {
      std::array<uint8_t, runtime_version_answer_size> a{};
      std::memcpy(a.data(), runtime_version_answer, a.size());
      answer(port, packet_type_runtime_info, a);
      return 0;
    }
    case 3: {
      std::array<uint8_t, 2 + rt_datetime_wire_size> a{};
      put_le16(a.data(), 4);
      rt_datetime now{};
      get_rt_datetime(&now);
      encode_rt_datetime(now, a.data() + 2);
      answer(port, packet_type_runtime_info, a);
      return 0;
    }
    case 5: {
      if (length < 10) return -1;
      std::array<uint8_t, 4> a{};
      put_le16(a.data(), 6);
      put_le16(a.data() + 2, 0xFFFF);
      answer(port, packet_type_runtime_info, a);
      return 0;
    }
    case 7: {
      std::array<uint8_t, 2 + sizeof runtime_name_text> a{};
      put_le16(a.data(), 8);
      std::memcpy(a.data() + 2, runtime_name_text, sizeof runtime_name_text);
      answer(port, packet_type_runtime_info, a);
      return 0;
    }
    default:
      return 0;
  }
}

int32_t count_port(int32_t, void* context) {
  ++*static_cast<int64_t*>(context);
  return 0;
}

// Answer code, six zero bytes, then a signed 64-bit number.
void answer_number(int32_t port, uint16_t code, int64_t number) {
  std::array<uint8_t, 16> a{};
  put_le16(a.data(), code);
  put_le64(a.data() + 8, static_cast<uint64_t>(number));
  answer(port, packet_type_port_info, a);
}

int32_t answer_port_info(int32_t port, const uint8_t* data, int32_t length) {
  if (length < 2) return -1;
  switch (get_le16(data)) {
    case 1: {
      int64_t count = 0;
      enum_ports(count_port, &count);
      answer_number(port, 2, count);
      return 0;
    }
    case 3:
      answer_number(port, 4, port);
      return 0;
    default:
      return 0;
  }
}

}  // namespace
}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t net_recv(int32_t port, int32_t type, const void* data, int32_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!bytes && length > 0) return -1;
  switch (type) {
    case packet_type_keepalive:
      return 0;
    case packet_type_runtime_info:
      return answer_runtime_info(port, bytes, length);
    case packet_type_port_info:
      return answer_port_info(port, bytes, length);
    case packet_type_dioc:
      return dioc_receive(port, bytes, length);
    default:
      break;
  }
  if (packet_handler_fn handler = find_handler(type)) return handler(port, data, length);
  log_printf(2, nullptr, "net: no handler for type %d\n", type);
  return -1;
}

extern "C" int32_t register_handler(int32_t type, packet_handler_fn handler) {
  if (!handler) return -1;
  handler_table& t = handlers();
  std::lock_guard guard(t.lock);
  for (handler_entry& e : t.entries) {
    if (!e.handler) {
      e = {type, handler};
      return 0;
    }
  }
  return -1;
}

extern "C" int32_t unregister_handler(int32_t, packet_handler_fn handler) {
  if (!handler) return -1;
  handler_table& t = handlers();
  std::lock_guard guard(t.lock);
  for (handler_entry& e : t.entries) {
    if (e.handler == handler) {
      e = {};
      return 0;
    }
  }
  return -1;
}
