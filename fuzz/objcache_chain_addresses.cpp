// The object cache's readers of chain addresses that arrive with device messages: the
// route of the main device family (addr_t, 46 bytes from the device library), a received
// Mixor address (256 bytes with its index and count bytes) and a Sarnix address with its
// length byte, all resolved against a small fixed tree.
// Invariants: a lookup answers one of its codes; an object it names exists in the tree;
// nothing is read or written past the buffers; no walk hangs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>

#include "fuzz/fuzz_support.h"
#include "kernel/objcache/obj_cache.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

namespace {

struct TFuzzNode {
  std::int32_t id, parID, objType;
  std::int16_t ObjSubtype;
  std::int32_t LA;
};

// Servers of each kind with base stations, devices, a modem, a proxy, a Mixor transport
// and a Sarnix station with a board; one parent cycle (60, 61).
constexpr TFuzzNode kFuzzTree[] = {
    {1, 0, 176, 2, 9},     {2, 1, 164, 0, 1},    {3, 2, 154, 0, 2},    {4, 3, 155, 0, 7},
    {5, 3, 155, 4, 8},     {6, 2, 163, 1, 5},    {7, 6, 154, 0, 0},    {8, 7, 155, 100, 3},
    {9, 2, 157, 600, 1},   {10, 0, 157, 356, 4}, {11, 10, 154, 0, 1},  {12, 11, 155, 0, 2},
    {20, 0, 156, 0, 0},    {21, 20, 157, 0, 0x31}, {22, 21, 157, 0, 0x42}, {30, 0, 163, 0, 1},
    {31, 30, 159, 9, 9},   {32, 31, 156, 22, 0x21}, {33, 32, 157, 0, 5}, {60, 61, 157, 0, 1},
    {61, 60, 157, 0, 2},   {62, 61, 162, 0, 3},
};

krn::TkrnObjCh& FuzzCache() {
  static const std::unique_ptr<krn::TkrnObjCh> cache = [] {
    auto made = std::make_unique<krn::TkrnObjCh>(false, 64);
    for (const TFuzzNode& n : kFuzzTree) {
      auto rec = std::make_unique<krn::TKrnConfigTreeNodeRec2>();
      rec->id = n.id;
      rec->parID = n.parID;
      rec->objType = n.objType;
      rec->ObjSubtype = n.ObjSubtype;
      rec->LA = n.LA;
      rec->isActive = 1;
      made->AddObject(*rec, "fuzz");
    }
    return made;
  }();
  return *cache;
}

bool Known(std::int32_t Id) {
  return Id == -1 || std::any_of(std::begin(kFuzzTree), std::end(kFuzzTree),
                                 [&](const TFuzzNode& n) { return n.id == Id; });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  FuzzCache();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  krn::TkrnObjCh& cache = FuzzCache();
  // Byte 0 picks the reader, byte 1 the object the address starts from.
  const std::int32_t from = kFuzzTree[Data[1] % std::size(kFuzzTree)].id;
  const std::uint8_t* body = Data + 2;
  const std::size_t bodySize = Size - 2;

  if (Data[0] % 3 == 0) {
    krn::addr_t chain;
    std::memcpy(&chain, body, std::min(bodySize, sizeof(chain)));
    std::int32_t ok = 0;
    const std::int32_t rc = cache.Get_DevOk_IdByBssIdAndChainAddress(from, chain, ok, "fuzz");
    Check(rc == 0 || rc == -1 || rc == -105 || rc == -108, "device lookup code");
    Check(Known(ok), "device lookup named an unknown object");
    std::int32_t bs = 0;
    const std::int32_t bsRc = cache.Get_BSidByBSSidAndChainAddress(from, chain, bs, "fuzz");
    Check(bsRc == 0 || bsRc == -103 || bsRc == -105 || bsRc == -108, "base station lookup code");
    Check(Known(bs), "base station lookup named an unknown object");
  } else if (Data[0] % 3 == 1) {
    krn::TBA ba{};
    std::memcpy(ba.data(), body, std::min(bodySize, ba.size()));
    std::int32_t obj = -7;
    if (cache.Get_MixorChainAddress(from, ba, obj, "fuzz")) Check(Known(obj) && obj > 0, "Mixor object");
  } else {
    if (bodySize < 1) return 0;
    krn::TBA ba{};
    std::uint8_t len = body[0];
    std::memcpy(ba.data(), body + 1, std::min(bodySize - 1, ba.size()));
    std::int32_t obj = -7;
    if (cache.Get_SarnixSourceIdByChainAddr(from, ba, len, obj, "fuzz")) Check(Known(obj), "Sarnix object");
  }
  return 0;
}
