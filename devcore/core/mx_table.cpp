#include "devcore/core/mx_table.h"

#include <array>
#include <mutex>

#include "devcore/core/runtime_log.h"

namespace qardoa::devcore {
namespace {

struct mx_entry {
  void* owner = nullptr;
  mx_handler_fn handler = nullptr;  // none: the slot is free
};

struct mx_table {
  std::mutex lock;
  std::array<mx_entry, mx_table_size> slots{};
};

mx_table& table() {
  static mx_table t;
  return t;
}

bool valid_number(int32_t number) { return number >= 0 && number < mx_table_size; }

}  // namespace
}  // namespace qardoa::devcore

using namespace qardoa::devcore;

extern "C" int32_t create_mx(int32_t number, void* owner, mx_handler_fn handler) {
  if (!valid_number(number) || !handler) return -1;
  mx_table& t = table();
  {
    std::lock_guard guard(t.lock);
    mx_entry& slot = t.slots[static_cast<std::size_t>(number)];
    if (slot.handler) return -2;
    slot = {owner, handler};
  }
  log_printf(2, nullptr, "mx: created mx %d owner %p\n", number, owner);
  return 0;
}

extern "C" int32_t delete_mx(int32_t number, void* owner) {
  if (!valid_number(number)) return -1;
  mx_table& t = table();
  {
    std::lock_guard guard(t.lock);
    mx_entry& slot = t.slots[static_cast<std::size_t>(number)];
    if (!slot.handler) return -2;
    if (slot.owner != owner) return -4;
    slot = {};
  }
  log_printf(2, nullptr, "mx: deleted mx %d\n", number);
  return 0;
}

extern "C" int32_t invoke_mx(int32_t number, void* data, int32_t length) {
  if (!valid_number(number)) {
    log_printf(2, nullptr, "invoke_mx(): invalid mx %d\n", number);
    return -1;
  }
  mx_table& t = table();
  mx_handler_fn handler = nullptr;
  {
    std::lock_guard guard(t.lock);
    handler = t.slots[static_cast<std::size_t>(number)].handler;
  }
  if (!handler) {
    log_printf(2, nullptr, "invoke_mx(): mx %d not exists.\n", number);
    return -2;
  }
  return handler(data, length);
}

extern "C" int32_t delete_mx_owner(void* owner) {
  mx_table& t = table();
  std::array<bool, mx_table_size> freed{};
  {
    std::lock_guard guard(t.lock);
    for (std::size_t i = 0; i < t.slots.size(); ++i) {
      mx_entry& slot = t.slots[i];
      if (!slot.handler || slot.owner != owner) continue;
      slot = {};
      freed[i] = true;
    }
  }
  for (int i = 0; i < mx_table_size; ++i) {
    if (freed[static_cast<std::size_t>(i)])
      log_printf(2, nullptr, "mx: deleted mx %d (owner %p)\n", i, owner);
  }
  return 0;
}
