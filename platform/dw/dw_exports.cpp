// dw.so's exports: one xapi request to the table service per call, on the server's port
// of ravix.so. No exception leaves an export.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "devcore/bip/le_bytes.h"
#include "platform/dw/dw.h"
#include "platform/dw/xapi_frames.h"
#include "platform/ravix/ravix.h"

#define DW_EXPORT extern "C" __attribute__((visibility("default")))

namespace qardoa::dw {
namespace {

using devcore::get_le16;
using devcore::get_le32;
using devcore::put_le32;

constexpr int32_t kFailed = -1;

// Tags start at a value of this process's own, so a late reply to an earlier process's
// request is not taken for one of ours.
uint32_t NextTag() {
  static std::atomic<uint32_t> tag{static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<uint32_t>(::getpid()) << 16))};
  return tag.fetch_add(1);
}

// The service's reply data, or empty when there is none to read.
std::optional<bytes> Call(uint64_t Handle, const bytes& Data) {
  const uint32_t tag = NextTag();
  const bytes packet = EncodeXapiRequest(tag, kTableService, Data);
  bytes answer(kXapiMaxPacket);
  int32_t got = 0;
  const int32_t r = ravix_request(Handle, kXapiPacket, packet.data(), static_cast<int32_t>(packet.size()),
                                  static_cast<uint16_t>(tag), answer.data(), static_cast<int32_t>(answer.size()),
                                  &got);
  if (r != 0 || got < 0) return std::nullopt;
  auto data = DecodeXapiReply(answer.data(), static_cast<std::size_t>(got), tag, kTableService);
  if (!data || IsRefusal(*data)) return std::nullopt;
  return data;
}

int32_t Status(const std::optional<bytes>& Data) {
  if (!Data || Data->size() < 2) return kFailed;
  return static_cast<int16_t>(get_le16(Data->data()));
}

template <class Fn>
int32_t Guarded(Fn&& F) {
  try {
    return F();
  } catch (...) {
    return kFailed;
  }
}

}  // namespace
}  // namespace qardoa::dw

using namespace qardoa::dw;

DW_EXPORT int32_t netnode_device_create(uint64_t handle, int32_t id, netnode_key_t key, int32_t time_to_fail,
                                        netnode_mac_t mac) {
  return Guarded([&]() -> int32_t {
    bytes request = DeviceRequest(kCreate, static_cast<uint32_t>(id), 34);
    std::memcpy(request.data() + 8, key.bytes, sizeof key.bytes);
    put_le32(request.data() + 24, static_cast<uint32_t>(time_to_fail));
    std::memcpy(request.data() + 28, mac.bytes, sizeof mac.bytes);
    const int32_t status = Status(Call(handle, request));
    return status == 0 || status == 1 ? status : kFailed;
  });
}

DW_EXPORT int32_t netnode_device_delete(uint64_t handle, int32_t id) {
  return Guarded([&]() -> int32_t { return Status(Call(handle, DeviceRequest(kDelete, static_cast<uint32_t>(id)))); });
}

DW_EXPORT int32_t netnode_device_query(uint64_t handle, int32_t id) {
  return Guarded([&]() -> int32_t {
    const int32_t status = Status(Call(handle, DeviceRequest(kQuery, static_cast<uint32_t>(id))));
    return status >= 0 && status <= 3 ? status : kFailed;
  });
}

DW_EXPORT int32_t netnode_device_count(uint64_t handle, int32_t* values, int32_t count) {
  return Guarded([&]() -> int32_t {
    if (values == nullptr || count < 1) return kFailed;
    const auto data = Call(handle, DeviceRequest(kCount, 0));
    if (!data || data->size() < 12 || Status(data) != 0) return kFailed;
    values[0] = static_cast<int32_t>(get_le32(data->data() + 4));
    if (count >= 2) values[1] = static_cast<int32_t>(get_le32(data->data() + 8));
    return 0;
  });
}

DW_EXPORT int32_t netnode_device_list(uint64_t handle, const void* request, int32_t request_length, void* reply,
                                      int32_t reply_length) {
  return Guarded([&]() -> int32_t {
    if (request == nullptr || reply == nullptr || request_length < NETNODE_LIST_REQUEST_SIZE ||
        reply_length < NETNODE_LIST_REPLY_SIZE)
      return kFailed;
    const auto* in = static_cast<const uint8_t*>(request);
    bytes ask = DeviceRequest(kList, get_le32(in), 20);
    std::memcpy(ask.data() + 8, in + 4, 12);
    const auto layout = ListReplyLayout(Call(handle, ask).value_or(bytes{}));
    if (!layout) return kFailed;
    std::memcpy(reply, layout->data(), layout->size());
    // Fewer items than asked for: nothing follows.
    const uint32_t greatest = get_le32(in + 8);
    const uint32_t wanted = std::clamp<uint32_t>(greatest, 1, NETNODE_LIST_MAX_ITEMS);
    const uint32_t n = get_le32(layout->data() + 8);
    return n > 0 && n == wanted ? 0 : 1;
  });
}
