#include "devcore/netnode/table_service.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "devcore/netnode/device_table.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"

namespace qardoa::devcore::netnode {
namespace {

constexpr int32_t kCreateReply = 34;
constexpr int32_t kShortReply = 8;
constexpr int32_t kCountReply = 12;
constexpr int32_t kNextReply = 120;
constexpr int32_t kNextLength = 116;  // bytes 4 to 7 of a found device's reply
constexpr int32_t kListHead = 16;
constexpr int32_t kServerReply = 16;
constexpr int32_t kFailedReply = 4;

struct ts_request {
  uint8_t* b;
  int32_t length;
  uint32_t argument() const { return le32_at(b + 4); }
  void status(int16_t s) const { store_le16(b, static_cast<uint16_t>(s)); }
  // Bytes 0 to 3 as one signed word: the failures of whole-word replies.
  int32_t word_status(int32_t s) const {
    store_le32(b, static_cast<uint32_t>(s));
    return kFailedReply;
  }
};

device_table* ts_table() { return state().table.get(); }

template <std::size_t N>
void put_text(uint8_t* out, const std::array<char, N>& text, std::size_t field) {
  const std::size_t n = strnlen(text.data(), std::min(N, field));
  std::memcpy(out, text.data(), n);
  std::memset(out + n, 0, field - n);
}

void put_info(uint8_t* out, const netnode_device& d) {
  store_le32(out + dinfo::info1, d.info1);
  store_le32(out + dinfo::info2, d.info2);
  std::memcpy(out + dinfo::hwaddr, d.hwaddr.data(), d.hwaddr.size());
  put_text(out + dinfo::text1, d.text1, dinfo::text1_size);
  put_text(out + dinfo::text2, d.text2, dinfo::text23_size);
  put_text(out + dinfo::text3, d.text3, dinfo::text23_size);
}

// Low byte the kind, second byte the session selection, each 0 to 2.
bool read_filter(const uint8_t* p, device_filter& filter) {
  if (p[0] > 2 || p[1] > 2) return false;
  filter.kind = p[0];
  filter.session = p[1];
  return true;
}

int32_t create_device(const ts_request& r) {
  const auto id = static_cast<int32_t>(r.argument());
  nn_log("device_create(%d)\n", id);
  device_table* t = ts_table();
  int16_t status = -1;
  if (t) {
    key16 key{};
    std::memcpy(key.data(), r.b + 8, key.size());
    const uint32_t period = le32_at(r.b + 24);
    const uint8_t* hwaddr = r.length >= kCreateReply ? r.b + 28 : nullptr;
    const int32_t change = t->add_or_update(static_cast<uint32_t>(id), key, period, hwaddr);
    // A full pool adds nothing, which the host must not read as "existed".
    status = change == device_added ? 1 : change >= 0 ? 0 : -1;
    t->remove_candidates();
  }
  nn_log("result %d\n", status);
  r.status(status);
  return kCreateReply;
}

int32_t delete_device(const ts_request& r) {
  const auto id = static_cast<int32_t>(r.argument());
  nn_log("device_delete(%d)\n", id);
  device_table* t = ts_table();
  int64_t index = -1;
  if (t) {
    std::lock_guard guard(t->lock());
    index = t->find_index(static_cast<uint32_t>(id));
    if (index >= 0) {
      netnode_device* d = t->at(index);
      t->remove_at(index);
      t->release(d);
    }
    t->remove_candidates();
  }
  nn_log("result %d\n", static_cast<int>(index));
  r.status(static_cast<int16_t>(index));
  return kShortReply;
}

int32_t query_device(const ts_request& r) {
  const auto id = static_cast<int32_t>(r.argument());
  nn_log("query_device(%d)\n", id);
  int16_t known = 0;
  if (device_table* t = ts_table()) {
    std::lock_guard guard(t->lock());
    if (const netnode_device* d = t->find(static_cast<uint32_t>(id)))
      known = d->in_session != 0 ? 3 : d->registered != 0 ? 2 : 1;
  }
  nn_log("device %d state %d\n", id, known);
  r.status(known);
  return kShortReply;
}

int32_t count_devices(const ts_request& r) {
  uint32_t devices = 0, candidates_in_session = 0;
  if (device_table* t = ts_table()) {
    t->for_each([&](netnode_device& d) {
      ++devices;
      if (d.candidate != 0 && d.in_session != 0) ++candidates_in_session;
    });
  }
  r.status(0);
  store_le32(r.b + 4, devices);
  store_le32(r.b + 8, candidates_in_session);
  return kCountReply;
}

int32_t next_device(const ts_request& r) {
  if (r.length < 16 || r.argument() < 12) {
    r.status(-1);
    return r.length;
  }
  device_filter filter;
  if (!read_filter(r.b + 8, filter)) {
    r.status(2);
    return r.length;
  }
  device_table* t = ts_table();
  if (!t) {
    r.status(1);
    return r.length;
  }
  std::lock_guard guard(t->lock());
  const netnode_device* d = t->next_matching(le32_at(r.b + 12), filter);
  if (!d) {
    r.status(1);
    return r.length;
  }
  r.status(0);
  store_le32(r.b + 4, kNextLength);
  store_le32(r.b + 12, static_cast<uint32_t>(d->id));
  put_info(r.b + 16, *d);
  return kNextReply;
}

int32_t list_devices(const ts_request& r) {
  // Too short: the reply is the request as received, not the length it claims.
  if (r.length < 20 || r.argument() < 16) {
    r.status(-1);
    return r.length;
  }
  device_filter filter;
  uint32_t n = 0;
  const bool filter_ok = read_filter(r.b + 8, filter);
  if (filter_ok) {
    const uint32_t wanted = std::clamp<uint32_t>(le32_at(r.b + 12), 1, list_max_entries);
    uint64_t after = le32_at(r.b + 16);
    if (device_table* t = ts_table()) {
      std::lock_guard guard(t->lock());
      for (; n < wanted; ++n) {
        const netnode_device* d = t->next_matching(after, filter);
        if (!d) break;
        uint8_t* entry = r.b + kListHead + n * list_entry_size;
        store_le32(entry, static_cast<uint32_t>(d->id));
        put_info(entry + 4, *d);
        after = d->id;
      }
    }
  }
  r.status(!filter_ok ? 2 : n > 0 ? 0 : 1);
  store_le32(r.b + 4, static_cast<uint32_t>(12 + list_entry_size * n));
  store_le32(r.b + 12, n);
  return static_cast<int32_t>(kListHead + list_entry_size * n);
}

int32_t device_service(const ts_request& r, uint16_t function) {
  switch (function) {
    case df_create: return create_device(r);
    case df_delete: return delete_device(r);
    case df_query: return query_device(r);
    case df_count: return count_devices(r);
    case df_next: return next_device(r);
    case df_list: return list_devices(r);
    default:
      nn_log("xapi_device(): not supported function %02x\n", function);
      return r.word_status(-1);
  }
}

int32_t server_service(const ts_request& r, uint16_t function) {
  if (function != sf_server_info) return r.word_status(-1);
  const auto index = static_cast<int32_t>(r.argument());
  const server_list& servers = state().servers;
  if (index < 0 || index >= servers.count) {
    nn_log("index %d out of range\n", index);
    return r.word_status(-1);
  }
  const netnode_server* s = servers.at(index);
  if (!s) return r.word_status(-3);
  r.status(0);
  store_le32(r.b + 8, s->port);
  std::memcpy(r.b + 12, &s->bind, 4);  // network byte order as kept
  return kServerReply;
}

}  // namespace

int32_t table_service(void* data, int32_t length) {
  if (!data || length < 4) return -1;
  if (static_cast<std::size_t>(length) > table_service_block) {
    nn_log("xapi_device(): request of %d bytes exceeds its block\n", static_cast<int>(length));
    return -1;
  }
  const ts_request r{static_cast<uint8_t*>(data), length};
  const uint16_t service = le16_at(r.b);
  const uint16_t function = le16_at(r.b + 2);
  if (service == service_devices) return device_service(r, function);
  if (service == service_servers) return server_service(r, function);
  return -1;
}

}  // namespace qardoa::devcore::netnode
