// pending: kv layer — no communication server is reachable from here, so every call
// answers failure and sends nothing.
#include "platform/kv/kv.h"

namespace {

constexpr int32_t kKvNotConnected = 1;

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t SendExKV(uint32_t, uint8_t,
                                                                   const void*, int32_t,
                                                                   int32_t* Status) {
  if (Status != nullptr) *Status = 0;
  return kKvNotConnected;
}

extern "C" __attribute__((visibility("default"))) int32_t SetFlagKV(uint32_t, const void*,
                                                                    int32_t) {
  return kKvNotConnected;
}
