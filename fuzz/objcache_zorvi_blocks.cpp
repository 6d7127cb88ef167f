// The object cache's readers of Zorvi bytes that arrive from a panel: a module's channel
// address (its length byte, then the address) and the configuration block a module
// reports (700, 706, 718), both resolved against a small fixed tree.
// Invariants: a parsed address names the panel, one of its modules or the Trelx device; a
// block shorter than its layout gives no text; nothing is read past the bytes received.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/objcache/obj_cache.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

namespace {

struct TZbNode {
  std::int32_t id, parID, objType;
  std::int16_t ObjSubtype;
  std::int32_t LA, LUID;
  std::uint8_t ExtModuleAdr;
};

// A panel with a zone module on bus address 5, the three configured modules with their
// outputs and sensors, and a Trelx-connected device.
constexpr TZbNode kZbTree[] = {
    {1, 0, 157, 606, 1, 0, 0},   {2, 1, 157, 703, 2, 0, 5},   {3, 1, 157, 700, 3, 0, 6},
    {4, 1, 157, 706, 4, 0, 7},   {5, 1, 157, 718, 5, 0, 8},   {6, 0, 157, 10, 1, 4, 0},
    {30, 3, 182, 0, 0, 0, 0},    {31, 3, 182, 0, 7, 0, 0},    {32, 3, 182, 0, 30, 0, 0},
    {40, 4, 162, 16, 1, 0, 0},   {41, 4, 162, 17, 2, 0, 0},   {20, 2, 162, 2, 1, 0, 0},
};

krn::TkrnObjCh& ZbCache() {
  static const std::unique_ptr<krn::TkrnObjCh> cache = [] {
    auto made = std::make_unique<krn::TkrnObjCh>(false, 64);
    for (const TZbNode& n : kZbTree) {
      auto rec = std::make_unique<krn::TKrnConfigTreeNodeRec2>();
      rec->id = n.id;
      rec->parID = n.parID;
      rec->objType = n.objType;
      rec->ObjSubtype = n.ObjSubtype;
      rec->LA = n.LA;
      rec->LUID = n.LUID;
      rec->isActive = 1;
      rec->ObjInfo.LayoutA.ExtModuleAdr = n.ExtModuleAdr;
      made->AddObject(*rec, "fuzz");
    }
    return made;
  }();
  return *cache;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  ZbCache();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  krn::TkrnObjCh& cache = ZbCache();
  // Byte 0 picks the reader (and the text mode), byte 1 the node; the rest is what arrived,
  // copied so that a read past it is caught.
  const std::vector<std::uint8_t> body(Data + 2, Data + Size);
  const std::int32_t node = kZbTree[Data[1] % std::size(kZbTree)].id;
  if (Data[0] % 2 == 0) {
    std::int32_t dev = -7;
    if (cache.ParseZorvi_ChA(node, dev, body)) {
      Check(dev >= 1 && dev <= 6, "address of an unknown device");
      Check(!body.empty() && body[0] < body.size(), "address longer than the bytes received");
    }
    return 0;
  }
  const std::int32_t mode = Data[0] >> 1;
  const std::string text = cache.GetModuleConfText(node, body, mode);
  const std::size_t need = node == 3 ? 5 : node == 4 ? 13 : node == 5 ? 9 : SIZE_MAX;
  Check(text.empty() || body.size() >= need, "text of a block shorter than its layout");
  return 0;
}
