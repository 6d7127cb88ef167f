#include "kernel/objcache/node_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "framework/base/format.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"

namespace qardoa::krn {
namespace {

using TStoreNodeCPtr = const TKrnObjNode*;

template <class T>
std::int32_t StoreSign(T Entry, T Key) noexcept {
  return Entry < Key ? -1 : (Entry > Key ? 1 : 0);
}

TStoreNodeCPtr StoreNodeAt(const void* Element) noexcept {
  return *static_cast<const TStoreNodeCPtr*>(Element);
}

// One comparison per index, for the sorted-array routines over arrays of node pointers.
std::int32_t StoreCmpById(const void* E, const void* K) {
  return StoreSign(StoreNodeAt(E)->id, StoreNodeAt(K)->id);
}

std::int32_t StoreCmpByParent(const void* E, const void* K) {
  const TStoreNodeCPtr e = StoreNodeAt(E);
  const TStoreNodeCPtr k = StoreNodeAt(K);
  if (const std::int32_t c = StoreSign(e->parID, k->parID)) return c;
  return StoreSign(e->id, k->id);
}

std::int32_t StoreCmpByType(const void* E, const void* K) {
  const TStoreNodeCPtr e = StoreNodeAt(E);
  const TStoreNodeCPtr k = StoreNodeAt(K);
  if (const std::int32_t c = StoreSign(e->objType, k->objType)) return c;
  if (const std::int32_t c = StoreSign(e->ObjSubtype, k->ObjSubtype)) return c;
  return StoreSign(e->id, k->id);
}

std::int32_t StoreCmpByCust(const void* E, const void* K) {
  const TStoreNodeCPtr e = StoreNodeAt(E);
  const TStoreNodeCPtr k = StoreNodeAt(K);
  if (const std::int32_t c = StoreSign(e->cust_id, k->cust_id)) return c;
  return StoreSign(e->id, k->id);
}

std::int32_t StoreCmpByLUID(const void* E, const void* K) {
  const TStoreNodeCPtr e = StoreNodeAt(E);
  const TStoreNodeCPtr k = StoreNodeAt(K);
  if (const std::int32_t c = StoreSign(e->LUID, k->LUID)) return c;
  return StoreSign(e->id, k->id);
}

std::int32_t StoreCmpByAccount(const void* E, const void* K) {
  const TStoreNodeCPtr e = StoreNodeAt(E);
  const TStoreNodeCPtr k = StoreNodeAt(K);
  if (const std::int32_t c = StoreSign(e->LA, k->LA)) return c;
  return StoreSign(e->id, k->id);
}

constexpr std::array<TSortedArrayCompare, 6> kStoreCompares = {
    StoreCmpById, StoreCmpByParent, StoreCmpByType, StoreCmpByCust, StoreCmpByLUID,
    StoreCmpByAccount};

// Halving over [0, Count-1]; Cmp answers how the entry's key stands to the wanted one.
template <class TCmp>
std::int32_t StoreBisect(const std::vector<PKrnConfigTreeNodeRec2>& Index, std::int32_t Count,
                         TCmp Cmp) noexcept {
  if (Count <= 0 || Index.empty()) return -1;
  std::int32_t lo = 0;
  std::int32_t hi = Count - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const std::int32_t c = Cmp(Index[mid]);
    if (c == 0) return mid;
    if (c > 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

// Back from a match to the first entry of its run, in strides of 17 where it can.
template <class TSame>
std::int32_t StoreRunStart(const std::vector<PKrnConfigTreeNodeRec2>& Index, std::int32_t Pos,
                           TSame Same, bool Strides) noexcept {
  while (Pos > 0 && Same(Index[Pos - 1])) {
    if (Strides && Pos >= 18 && Same(Index[Pos - 17])) {
      Pos -= 17;
    } else {
      --Pos;
    }
  }
  return Pos;
}

thread_local std::int32_t StoreReadHolds = 0;

}  // namespace

TObjReadGuard::TObjReadGuard(TObjNodeStore& Store) : fStore(Store) {
  fStore.Lock().BeginRead();
  ++StoreReadHolds;
}

TObjReadGuard::~TObjReadGuard() {
  --StoreReadHolds;
  try {
    fStore.Lock().EndRead();
  } catch (...) {  // a lock this guard holds is released; nothing left to report
  }
}

bool TObjReadGuard::ThreadReads() noexcept { return StoreReadHolds > 0; }

void TObjNodeStore::TPageFree::operator()(TKrnObjNode* Page) const noexcept { std::free(Page); }

TObjNodeStore::TPage TObjNodeStore::NewPage() {
  void* bytes = std::calloc(kObjPageSlots, sizeof(TKrnObjNode));
  if (bytes == nullptr) throw std::bad_alloc();
  return TPage(static_cast<TKrnObjNode*>(bytes));
}

TObjNodeStore::TObjNodeStore(std::int32_t InitialCapacity, std::int32_t MaxPages)
    : fMaxPages(std::clamp(MaxPages, 1, kObjMaxPages)) {
  krnObjFreeNodes.assign(static_cast<std::size_t>(std::max(InitialCapacity, 0)), nullptr);
  AllocObjIndices(kObjIdxFirstCapacity);
}

TObjNodeStore::~TObjNodeStore() {
  AllocObjIndices(0);
  krnObjIdxCount = 0;
  krnObjAccIdxCount = 0;
  krnObjPageUsed = 0;
  krnObjFreeTop = 0;
}

bool TObjNodeStore::SlotOf(const TKrnObjNode* Node, std::int32_t& Page,
                           std::int32_t& Slot) const noexcept {
  for (std::int32_t p = 0; p < kObjMaxPages; ++p) {
    const TKrnObjNode* first = krnObjPages[p].get();
    if (first == nullptr) continue;
    if (std::less_equal<>()(first, Node) && std::less<>()(Node, first + kObjPageSlots)) {
      Page = p;
      Slot = static_cast<std::int32_t>(Node - first);
      return true;
    }
  }
  return false;
}

std::int32_t TObjNodeStore::ObjIdx_FindById(std::int32_t ObjId) const noexcept {
  return StoreBisect(krnObjIdxById, krnObjIdxCount,
                     [&](TStoreNodeCPtr n) { return StoreSign(n->id, ObjId); });
}

std::int32_t TObjNodeStore::ObjIdx_FindFirstByParId(std::int32_t ParId) const noexcept {
  const std::int32_t pos = StoreBisect(krnObjIdxByParent, krnObjIdxCount,
                                       [&](TStoreNodeCPtr n) { return StoreSign(n->parID, ParId); });
  if (pos < 0) return -1;
  return StoreRunStart(
      krnObjIdxByParent, pos, [&](TStoreNodeCPtr n) { return n->parID == ParId; }, true);
}

std::int32_t TObjNodeStore::ObjIdx_FindByParIdAndId(std::int32_t ParId,
                                                    std::int32_t ObjId) const noexcept {
  return StoreBisect(krnObjIdxByParent, krnObjIdxCount, [&](TStoreNodeCPtr n) {
    if (const std::int32_t c = StoreSign(n->parID, ParId)) return c;
    return StoreSign(n->id, ObjId);
  });
}

std::int32_t TObjNodeStore::ObjIdx_GetMinChildLA(std::int32_t Pos, std::int32_t ObjType,
                                                 std::int32_t ObjSubtype) const noexcept {
  if (krnObjIdxCount <= 0 || krnObjIdxByParent.empty()) return -1;
  if (Pos < 0 || Pos >= krnObjIdxCount) return -1;
  const std::int32_t parent = krnObjIdxByParent[Pos]->parID;
  bool found = false;
  std::int32_t least = -1;
  for (std::int32_t i = Pos; i < krnObjIdxCount && krnObjIdxByParent[i]->parID == parent; ++i) {
    const TStoreNodeCPtr n = krnObjIdxByParent[i];
    if (ObjType != -1 && n->objType != ObjType) continue;
    if (ObjSubtype != -1 && n->ObjSubtype != ObjSubtype) continue;
    if (!found || n->LA < least) least = n->LA;
    found = true;
  }
  return least;
}

std::int32_t TObjNodeStore::ObjIdx_FindFirstByType(std::int32_t ObjType,
                                                   std::int32_t ObjSubtype) const noexcept {
  const bool anySubtype = ObjSubtype < 0;
  const auto cmp = [&](TStoreNodeCPtr n) {
    if (const std::int32_t c = StoreSign(n->objType, ObjType)) return c;
    return anySubtype ? 0 : StoreSign<std::int32_t>(n->ObjSubtype, ObjSubtype);
  };
  const std::int32_t pos = StoreBisect(krnObjIdxByType, krnObjIdxCount, cmp);
  if (pos < 0) return -1;
  return StoreRunStart(
      krnObjIdxByType, pos, [&](TStoreNodeCPtr n) { return cmp(n) == 0; }, true);
}

std::int32_t TObjNodeStore::ObjIdx_FindByTypeAndId(std::int32_t ObjType, std::int32_t ObjSubtype,
                                                   std::int32_t ObjId) const noexcept {
  return StoreBisect(krnObjIdxByType, krnObjIdxCount, [&](TStoreNodeCPtr n) {
    if (const std::int32_t c = StoreSign(n->objType, ObjType)) return c;
    if (const std::int32_t c = StoreSign<std::int32_t>(n->ObjSubtype, ObjSubtype)) return c;
    return StoreSign(n->id, ObjId);
  });
}

std::int32_t TObjNodeStore::ObjIdx_FindFirstByCustId(std::int32_t CustId) const noexcept {
  const std::int32_t pos = StoreBisect(krnObjIdxByCust, krnObjIdxCount,
                                       [&](TStoreNodeCPtr n) { return StoreSign(n->cust_id, CustId); });
  if (pos < 0) return -1;
  return StoreRunStart(
      krnObjIdxByCust, pos, [&](TStoreNodeCPtr n) { return n->cust_id == CustId; }, true);
}

std::int32_t TObjNodeStore::ObjIdx_FindByCustIdAndId(std::int32_t CustId,
                                                     std::int32_t ObjId) const noexcept {
  return StoreBisect(krnObjIdxByCust, krnObjIdxCount, [&](TStoreNodeCPtr n) {
    if (const std::int32_t c = StoreSign(n->cust_id, CustId)) return c;
    return StoreSign(n->id, ObjId);
  });
}

std::int32_t TObjNodeStore::ObjIdx_FindByLUID(std::int32_t LUID) const noexcept {
  if (LUID <= 0) return -1;
  return StoreBisect(krnObjIdxByLUID, krnObjIdxCount,
                     [&](TStoreNodeCPtr n) { return StoreSign(n->LUID, LUID); });
}

std::int32_t TObjNodeStore::ObjIdx_FindByLUIDAndId(std::int32_t LUID,
                                                   std::int32_t ObjId) const noexcept {
  return StoreBisect(krnObjIdxByLUID, krnObjIdxCount, [&](TStoreNodeCPtr n) {
    if (const std::int32_t c = StoreSign(n->LUID, LUID)) return c;
    return StoreSign(n->id, ObjId);
  });
}

std::int32_t TObjNodeStore::ObjIdx_FindFirstWithLUID() const noexcept {
  if (krnObjIdxCount <= 0 || krnObjIdxByLUID.empty()) return -1;
  std::int32_t lo = 0;
  std::int32_t hi = krnObjIdxCount - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (krnObjIdxByLUID[mid]->LUID > 0) {
      return StoreRunStart(
          krnObjIdxByLUID, mid, [](TStoreNodeCPtr n) { return n->LUID > 0; }, true);
    }
    lo = mid + 1;
  }
  return -1;
}

std::int32_t TObjNodeStore::ObjIdx_FindFirstByAccount(std::int32_t AccNum) const noexcept {
  if (AccNum <= 0) return -1;
  const std::int32_t pos = StoreBisect(krnObjIdxByAccount, krnObjAccIdxCount,
                                       [&](TStoreNodeCPtr n) { return StoreSign(n->LA, AccNum); });
  if (pos < 0) return -1;
  return StoreRunStart(
      krnObjIdxByAccount, pos, [&](TStoreNodeCPtr n) { return n->LA == AccNum; }, false);
}

std::int32_t TObjNodeStore::ObjIdx_FindByAccountAndId(std::int32_t AccNum,
                                                      std::int32_t ObjId) const noexcept {
  return StoreBisect(krnObjIdxByAccount, krnObjAccIdxCount, [&](TStoreNodeCPtr n) {
    if (const std::int32_t c = StoreSign(n->LA, AccNum)) return c;
    return StoreSign(n->id, ObjId);
  });
}

PKrnConfigTreeNodeRec2 TObjNodeStore::iGet_ObjectById(std::int32_t ObjId) const noexcept {
  if (ObjId <= 0 && ObjId != -112) return nullptr;
  const std::int32_t pos = ObjIdx_FindById(ObjId);
  return pos < 0 ? nullptr : krnObjIdxById[pos];
}

void TObjNodeStore::iClearAll() noexcept {
  krnObjIdxCount = 0;
  krnObjAccIdxCount = 0;
  std::fill(krnObjFreeNodes.begin(), krnObjFreeNodes.end(), nullptr);
  krnObjFreeTop = 0;
  for (TPage& page : krnObjPages) {
    if (page) std::memset(static_cast<void*>(page.get()), 0, sizeof(TKrnObjNode) * kObjPageSlots);
  }
  for (TIndex& index : fIdx) std::fill(index.begin(), index.end(), nullptr);
  // With page 0 in place the next node takes its first slot; without, the first node
  // allocates it.
  if (krnObjPages[0]) {
    krnObjPageNo = 0;
    krnObjPageUsed = 0;
  } else {
    krnObjPageNo = -1;
    krnObjPageUsed = kObjPageSlots;
  }
}

bool TObjNodeStore::GetFreeKCTNR_Ptr(PKrnConfigTreeNodeRec2& Node) noexcept {
  Node = nullptr;
  try {
    if (krnObjFreeTop > 0) {
      --krnObjFreeTop;
      Node = krnObjFreeNodes[krnObjFreeTop];
      krnObjFreeNodes[krnObjFreeTop] = nullptr;
      std::memset(static_cast<void*>(Node), 0, sizeof(TKrnObjNode));
      return true;
    }
    if (krnObjPageNo < 0 || krnObjPageUsed >= kObjPageSlots) {
      const std::int32_t next = krnObjPageNo < 0 ? 0 : krnObjPageNo + 1;
      if (next >= fMaxPages) {
        KrnLogError("GetFreeKCTNR_Ptr",
                    Format("Ошибка выделения памяти для хранения конфигурации - количество "
                           "записей более %d!!!",
                           kObjMaxNodes));
        return false;
      }
      if (!krnObjPages[next]) krnObjPages[next] = NewPage();
      krnObjPageNo = next;
      krnObjPageUsed = 0;
    }
    Node = &krnObjPages[krnObjPageNo][krnObjPageUsed];
    ++krnObjPageUsed;
    return true;
  } catch (const std::exception& e) {
    KrnLogError("ObjIdx.GetFreeKCTNR_Ptr", e.what());
    Node = nullptr;
    return false;
  }
}

bool TObjNodeStore::AllocObjIndices(std::int32_t NewCapacity) noexcept {
  std::int32_t capacity = NewCapacity;
  if (capacity < 0) {
    capacity = krnObjIdxCapacity == 0 ? kObjIdxFirstCapacity : krnObjIdxCapacity + kObjIdxGrowStep;
  }
  try {
    if (capacity == 0) {
      for (TIndex& index : fIdx) TIndex().swap(index);
    } else {
      // New entries are null; the contents below the old capacity stay.
      for (TIndex& index : fIdx) index.resize(static_cast<std::size_t>(capacity), nullptr);
    }
    krnObjIdxCapacity = capacity;
    return true;
  } catch (const std::exception& e) {
    for (TIndex& index : fIdx) index.resize(static_cast<std::size_t>(krnObjIdxCapacity));
    KrnLogError("AllocObjIndices", e.what());
    return false;
  }
}

bool TObjNodeStore::InsertEntry(TIdx Which, PKrnConfigTreeNodeRec2 Node,
                                std::int32_t& Count) noexcept {
  return SortedArrayInsert(sizeof(PKrnConfigTreeNodeRec2), Count, krnObjIdxCapacity,
                           kStoreCompares[Which], Index(Which).data(), &Node) >= 0;
}

std::int32_t TObjNodeStore::FindEntry(TIdx Which, PKrnConfigTreeNodeRec2 Node,
                                      std::int32_t Count) const noexcept {
  const TIndex& index = fIdx[Which];
  const std::int32_t pos = StoreBisect(index, Count, [&](TStoreNodeCPtr n) {
    return kStoreCompares[Which](&n, &Node);
  });
  if (pos >= 0 && index[pos] == Node) return pos;
  for (std::int32_t i = 0; i < Count; ++i) {
    if (index[i] == Node) return i;
  }
  return -1;
}

void TObjNodeStore::RemoveEntry(TIdx Which, std::int32_t Pos, std::int32_t& Count) noexcept {
  if (ArrayDeleteAt(sizeof(PKrnConfigTreeNodeRec2), Pos, Count, Index(Which).data())) {
    Index(Which)[Count] = nullptr;
  }
}

PKrnConfigTreeNodeRec2 TObjNodeStore::iAddNode(const TKrnConfigTreeNodeRec2& Obj,
                                               bool& LUIDCleared) noexcept {
  LUIDCleared = false;
  const std::int32_t pos = ObjIdx_FindById(Obj.id);
  if (pos >= 0) return ReplaceNode(krnObjIdxById[pos], Obj, LUIDCleared);

  PKrnConfigTreeNodeRec2 node = nullptr;
  if (!GetFreeKCTNR_Ptr(node)) {
    KrnLogError("iAddObject", "Не удалось добавить новую запись!");
    return nullptr;
  }
  if (krnObjIdxCount + 2 >= krnObjIdxCapacity && !AllocObjIndices(-1)) {
    KrnLogError("AddObjIdx",
                Format("Ошибка выделения памяти для индексов таблицы конфигурации!(5x%dx%d)",
                       8, krnObjIdxCapacity + kObjIdxGrowStep));
    // The slot goes back rather than being lost; the free list has room for it, since a
    // slot was just taken from it or from a page.
    if (krnObjFreeTop < static_cast<std::int32_t>(krnObjFreeNodes.size())) {
      krnObjFreeNodes[krnObjFreeTop++] = node;
    }
    return nullptr;
  }
  NodeFromRec(Obj, *node);
  // The five main indices hold the same nodes and share one count, updated at the end.
  for (const TIdx which : {kById, kByParent, kByType, kByCust, kByLUID}) {
    std::int32_t count = krnObjIdxCount;
    InsertEntry(which, node, count);
  }
  if (IsAccountNode(node->objType, node->ObjSubtype)) {
    InsertEntry(kByAccount, node, krnObjAccIdxCount);
  }
  ++krnObjIdxCount;
  return node;
}

PKrnConfigTreeNodeRec2 TObjNodeStore::ReplaceNode(PKrnConfigTreeNodeRec2 Node,
                                                  const TKrnConfigTreeNodeRec2& Obj,
                                                  bool& LUIDCleared) noexcept {
  const bool wasAccount = IsAccountNode(Node->objType, Node->ObjSubtype);
  const bool isAccount = IsAccountNode(Obj.objType, Obj.ObjSubtype);
  const std::array<bool, kIdxCount> keyMoves = {
      false,
      Node->parID != Obj.parID,
      Node->objType != Obj.objType || Node->ObjSubtype != Obj.ObjSubtype,
      Node->cust_id != Obj.cust_id,
      Node->LUID != Obj.LUID,
      wasAccount && (!isAccount || Node->LA != Obj.LA)};

  // Entries whose key changes leave their index while the node still shows the old key,
  // and come back under the new one.
  std::array<bool, kIdxCount> removed{};
  for (const TIdx which : {kByParent, kByType, kByCust, kByLUID, kByAccount}) {
    if (!keyMoves[which]) continue;
    std::int32_t& shared = which == kByAccount ? krnObjAccIdxCount : krnObjIdxCount;
    std::int32_t count = shared;
    const std::int32_t at = FindEntry(which, Node, count);
    if (at < 0) continue;
    RemoveEntry(which, at, count);
    if (which == kByAccount) shared = count;
    removed[which] = true;
  }

  NodeFromRec(Obj, *Node);

  bool ok = true;
  for (const TIdx which : {kByParent, kByType, kByCust, kByLUID}) {
    if (!removed[which]) continue;
    std::int32_t count = krnObjIdxCount - 1;
    ok = InsertEntry(which, Node, count) && ok;
  }
  if (isAccount && (!wasAccount || removed[kByAccount])) {
    InsertEntry(kByAccount, Node, krnObjAccIdxCount);
  }
  LUIDCleared = keyMoves[kByLUID] && Node->LUID <= 0;
  return ok ? Node : nullptr;
}

void TObjNodeStore::PushFree(PKrnConfigTreeNodeRec2 Node) {
  if (krnObjFreeTop + 1 >= static_cast<std::int32_t>(krnObjFreeNodes.size())) {
    krnObjFreeNodes.resize(krnObjFreeNodes.size() + kObjFreeGrowStep, nullptr);
  }
  krnObjFreeNodes[krnObjFreeTop] = Node;
  ++krnObjFreeTop;
}

bool TObjNodeStore::iDelObject(std::int32_t ObjId) noexcept {
  const std::int32_t pos = ObjIdx_FindById(ObjId);
  if (pos < 0) return false;
  const PKrnConfigTreeNodeRec2 node = krnObjIdxById[pos];
  try {
    for (const TIdx which : {kByParent, kByType, kByCust, kByLUID}) {
      std::int32_t count = krnObjIdxCount;
      const std::int32_t at = FindEntry(which, node, count);
      if (at >= 0) RemoveEntry(which, at, count);
    }
    RemoveEntry(kById, pos, krnObjIdxCount);
    if (IsAccountNode(node->objType, node->ObjSubtype)) {
      const std::int32_t at = FindEntry(kByAccount, node, krnObjAccIdxCount);
      if (at >= 0) RemoveEntry(kByAccount, at, krnObjAccIdxCount);
    }
    PushFree(node);
    return true;
  } catch (const std::exception& e) {
    KrnLogError("iDelObject", e.what());
    return false;
  }
}

}  // namespace qardoa::krn
