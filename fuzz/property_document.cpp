// The object property document as the database hands it over: the first byte picks the
// object type and subtype of the node, the rest is the document. Invariants: every call
// ends; the node keeps its identity; a key block, when one is attached, holds a type of 1
// to 32 and 22 key characters; a list type stores at most 55 loop-settings entries.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/property_document.h"
#include "kernel/objcache/obj_cache.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

namespace {

struct TPropDocFuzzKind {
  std::int32_t Type;
  std::int16_t Subtype;
};

constexpr TPropDocFuzzKind kPropDocKinds[] = {
    {136, 1},  {137, 0},  {138, 0},  {156, 34}, {156, 1},  {157, 100}, {157, 411}, {157, 413}, {157, 419},
    {157, 433}, {157, 61}, {157, 706}, {157, 718}, {157, 719}, {157, 717}, {159, 7},   {159, 9},   {159, 6},
    {159, 16}, {162, 2},  {162, 16}, {162, 22}, {164, 1},  {168, 2},   {169, 4},   {169, 5},   {169, 13},
    {169, 20}, {171, 40}, {175, 1},  {176, 3},  {176, 4},  {177, 4},   {178, 1},   {178, 102}, {182, 2},
    {184, 1},  {190, 10}, {209, 1},  {179, 1},  {180, 1},
};

struct TPropDocFuzzState {
  std::unique_ptr<krn::TkrnObjCh> Cache = std::make_unique<krn::TkrnObjCh>(false, 64);
  // Never connected: the types that read the database get an empty answer.
  krn::TDM_44 DM{"", "", "", "fuzz"};
};

TPropDocFuzzState& PropDocFuzz() {
  static TPropDocFuzzState* state = [] {
    auto* s = new TPropDocFuzzState;
    s->DM.offline.store(true);
    krn::kc.store(s->Cache.get());
    krn::PropDocNoticeSend() = [](const void*, std::int32_t, std::int16_t, std::int32_t) { return 0; };
    return s;
  }();
  return *state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  TPropDocFuzzState& f = PropDocFuzz();
  const TPropDocFuzzKind kind = kPropDocKinds[Data[0] % std::size(kPropDocKinds)];
  const std::string doc(reinterpret_cast<const char*>(Data + 1), Size - 1);
  auto node = std::make_unique<krn::TKrnConfigTreeNodeRec2>();
  node->id = 501;
  node->objType = kind.Type;
  node->ObjSubtype = kind.Subtype;
  f.DM.xGetObjectExtInfo(doc, *node, "fuzz", (Data[0] & 0x80) != 0);
  Check(node->id == 501 && node->objType == kind.Type && node->ObjSubtype == kind.Subtype, "node identity changed");
  if (const krn::TKrnBSSCryptoParams* block = node->ObjInfo.GetCrParams()) {
    Check(block->EncryptionMethod >= 1 && block->EncryptionMethod <= 32, "key type out of range");
    Check(block->GetCryptoKey().size() == 22, "key text not 22 characters");
  }
  if (kind.Type == 209) Check(node->State >= 0 && node->State <= krn::kMaxLoopSettings, "too many loop settings");
  krn::FreeNodeKeyBlock(node->ObjInfo);
  return 0;
}
