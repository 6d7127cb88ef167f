// The node store of the object cache: pages of node slots with a last-in first-out free
// list, and six sorted indices of node pointers over it (by id; by parent, type, card and
// LUID, each then by id; receiver accounts by LA then id). Nodes never move, so a node
// pointer stays a valid address until the store is destroyed.
//
// Nothing here locks: the object-index lock that the store carries guards every call,
// read mode for the searches, write mode for iAddNode and iDelObject.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/objcache/object_node.h"
#include "kernel/types/config_tree_node.h"

namespace qardoa::krn {

inline constexpr std::int32_t kObjPageSlots = 16384;
inline constexpr std::int32_t kObjMaxPages = 48;
inline constexpr std::int32_t kObjMaxNodes = kObjPageSlots * kObjMaxPages;
inline constexpr std::int32_t kObjIdxFirstCapacity = 32768;
inline constexpr std::int32_t kObjIdxGrowStep = 16384;
inline constexpr std::int32_t kObjFreeGrowStep = 16384;

// A receiver account: its LA is the account number.
inline constexpr std::int32_t kAccountObjType = 157;
inline constexpr std::int32_t kAccountObjSubtype = 411;

inline bool IsAccountNode(std::int32_t ObjType, std::int32_t ObjSubtype) noexcept {
  return ObjType == kAccountObjType && ObjSubtype == kAccountObjSubtype;
}

static_assert(std::is_aggregate_v<TKrnObjNode> && std::is_trivially_destructible_v<TKrnObjNode>);

class TObjNodeStore {
 public:
  // InitialCapacity sizes the free list. MaxPages is lowered by tests only.
  explicit TObjNodeStore(std::int32_t InitialCapacity, std::int32_t MaxPages = kObjMaxPages);
  ~TObjNodeStore();
  TObjNodeStore(const TObjNodeStore&) = delete;
  TObjNodeStore& operator=(const TObjNodeStore&) = delete;

  // "krnObjIdxAccessSynchronizer".
  TSyncMREW& Lock() noexcept { return fLock; }

  std::int32_t Count() const noexcept { return krnObjIdxCount; }
  std::int32_t AccCount() const noexcept { return krnObjAccIdxCount; }
  std::int32_t IdxCapacity() const noexcept { return krnObjIdxCapacity; }
  std::int32_t PageNo() const noexcept { return krnObjPageNo; }
  std::int32_t PageUsed() const noexcept { return krnObjPageUsed; }
  std::int32_t FreeTop() const noexcept { return krnObjFreeTop; }
  std::int32_t FreeCapacity() const noexcept { return static_cast<std::int32_t>(krnObjFreeNodes.size()); }
  // The page and slot a node lives in; false for an address outside the pages.
  bool SlotOf(const TKrnObjNode* Node, std::int32_t& Page, std::int32_t& Slot) const noexcept;

  // The node at a position of an index (the caller checks the position).
  PKrnConfigTreeNodeRec2 ById(std::int32_t Pos) const noexcept { return krnObjIdxById[Pos]; }
  PKrnConfigTreeNodeRec2 ByParent(std::int32_t Pos) const noexcept { return krnObjIdxByParent[Pos]; }
  PKrnConfigTreeNodeRec2 ByType(std::int32_t Pos) const noexcept { return krnObjIdxByType[Pos]; }
  PKrnConfigTreeNodeRec2 ByCust(std::int32_t Pos) const noexcept { return krnObjIdxByCust[Pos]; }
  PKrnConfigTreeNodeRec2 ByLUID(std::int32_t Pos) const noexcept { return krnObjIdxByLUID[Pos]; }
  PKrnConfigTreeNodeRec2 ByAccount(std::int32_t Pos) const noexcept { return krnObjIdxByAccount[Pos]; }

  // Searches: a position in an index, or -1.
  std::int32_t ObjIdx_FindById(std::int32_t ObjId) const noexcept;
  std::int32_t ObjIdx_FindFirstByParId(std::int32_t ParId) const noexcept;
  std::int32_t ObjIdx_FindByParIdAndId(std::int32_t ParId, std::int32_t ObjId) const noexcept;
  // Not a position: the lowest LA in the parent's run from Pos (-1 in a type argument: any).
  std::int32_t ObjIdx_GetMinChildLA(std::int32_t Pos, std::int32_t ObjType,
                                    std::int32_t ObjSubtype) const noexcept;
  // A negative ObjSubtype matches any subtype.
  std::int32_t ObjIdx_FindFirstByType(std::int32_t ObjType, std::int32_t ObjSubtype) const noexcept;
  std::int32_t ObjIdx_FindByTypeAndId(std::int32_t ObjType, std::int32_t ObjSubtype,
                                      std::int32_t ObjId) const noexcept;
  std::int32_t ObjIdx_FindFirstByCustId(std::int32_t CustId) const noexcept;
  std::int32_t ObjIdx_FindByCustIdAndId(std::int32_t CustId, std::int32_t ObjId) const noexcept;
  // Some entry of the LUID: the first the halving meets.
  std::int32_t ObjIdx_FindByLUID(std::int32_t LUID) const noexcept;
  std::int32_t ObjIdx_FindByLUIDAndId(std::int32_t LUID, std::int32_t ObjId) const noexcept;
  std::int32_t ObjIdx_FindFirstWithLUID() const noexcept;
  std::int32_t ObjIdx_FindFirstByAccount(std::int32_t AccNum) const noexcept;
  std::int32_t ObjIdx_FindByAccountAndId(std::int32_t AccNum, std::int32_t ObjId) const noexcept;

  // Ids neither above 0 nor -112 give null without a search.
  PKrnConfigTreeNodeRec2 iGet_ObjectById(std::int32_t ObjId) const noexcept;

  // Stores a copy of Obj, replacing the node of its id in place; null on failure.
  // LUIDCleared tells that a replaced node's LUID changed to 0 or less.
  PKrnConfigTreeNodeRec2 iAddNode(const TKrnConfigTreeNodeRec2& Obj, bool& LUIDCleared) noexcept;
  // Removes the node from every index and puts its slot on the free list; its bytes stay
  // readable until the slot is handed out again.
  bool iDelObject(std::int32_t ObjId) noexcept;

  // Empties the store but keeps its memory: counts 0, free list emptied, every page and
  // index zero-filled, the next slot the first of page 0.
  void iClearAll() noexcept;

  // A zeroed node slot; false when the store is full.
  bool GetFreeKCTNR_Ptr(PKrnConfigTreeNodeRec2& Node) noexcept;
  // The capacity of the six indices: a negative argument grows by one step, 0 releases.
  bool AllocObjIndices(std::int32_t NewCapacity) noexcept;

 private:
  enum TIdx : std::size_t { kById, kByParent, kByType, kByCust, kByLUID, kByAccount, kIdxCount };
  using TIndex = std::vector<PKrnConfigTreeNodeRec2>;

  TIndex& Index(TIdx Which) noexcept { return fIdx[Which]; }
  bool InsertEntry(TIdx Which, PKrnConfigTreeNodeRec2 Node, std::int32_t& Count) noexcept;
  // The entry of Node in an index: by its current key, else by a scan for the pointer.
  std::int32_t FindEntry(TIdx Which, PKrnConfigTreeNodeRec2 Node, std::int32_t Count) const noexcept;
  void RemoveEntry(TIdx Which, std::int32_t Pos, std::int32_t& Count) noexcept;
  PKrnConfigTreeNodeRec2 ReplaceNode(PKrnConfigTreeNodeRec2 Node, const TKrnConfigTreeNodeRec2& Obj,
                                     bool& LUIDCleared) noexcept;
  void PushFree(PKrnConfigTreeNodeRec2 Node);

  TSyncMREW fLock{"krnObjIdxAccessSynchronizer"};

  const std::int32_t fMaxPages;
  // A page is taken whole from zeroed memory; nodes are aggregates, so the zero bytes are
  // zero nodes.
  struct TPageFree {
    void operator()(TKrnObjNode* Page) const noexcept;
  };
  using TPage = std::unique_ptr<TKrnObjNode[], TPageFree>;
  static TPage NewPage();

  std::array<TPage, kObjMaxPages> krnObjPages;
  std::int32_t krnObjPageNo = -1;
  std::int32_t krnObjPageUsed = kObjPageSlots;

  std::vector<PKrnConfigTreeNodeRec2> krnObjFreeNodes;
  std::int32_t krnObjFreeTop = 0;

  std::array<TIndex, kIdxCount> fIdx;
  TIndex& krnObjIdxById = fIdx[kById];
  TIndex& krnObjIdxByParent = fIdx[kByParent];
  TIndex& krnObjIdxByType = fIdx[kByType];
  TIndex& krnObjIdxByCust = fIdx[kByCust];
  TIndex& krnObjIdxByLUID = fIdx[kByLUID];
  TIndex& krnObjIdxByAccount = fIdx[kByAccount];
  std::int32_t krnObjIdxCapacity = 0;
  std::int32_t krnObjIdxCount = 0;
  std::int32_t krnObjAccIdxCount = 0;
};

// Holds the object-index lock for reading and counts the holds of the calling thread, so
// that a routine called under it (a lookup's callback) cannot take the lock for writing
// and hang its own thread.
class TObjReadGuard {
 public:
  explicit TObjReadGuard(TObjNodeStore& Store);
  ~TObjReadGuard();
  TObjReadGuard(const TObjReadGuard&) = delete;
  TObjReadGuard& operator=(const TObjReadGuard&) = delete;

  // Whether the calling thread holds an object-index lock for reading.
  static bool ThreadReads() noexcept;

 private:
  TObjNodeStore& fStore;
};

}  // namespace qardoa::krn
