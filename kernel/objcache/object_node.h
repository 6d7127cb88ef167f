// A node of the object cache as it lives in memory. The packed record of the
// configuration tree (2,446 bytes) is what crosses the process's edge; in the store each
// node keeps the same fields naturally aligned, so that the scalar fields other threads
// update in place while they only read the store are written and read whole
// (NodeLoad / NodeStore). The device settings stay the packed record.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/base/date_time.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

// The network link of a node, aligned.
struct TKrnNodeSocket {
  std::int32_t port = 0;  // port of the link
  TDateTime dt = 0;  // time stamp of the link; 0 when no connection
  TDateTime Send = 0;  // time of the last send
  std::int64_t addr64 = 0;  // link handle; its low 32 bits are the connection index
};

struct TKrnObjNode {
  std::int32_t id = 0;
  std::int32_t parID = 0;
  std::int32_t objType = 0;
  std::int16_t ObjSubtype = 0;
  std::int32_t LA = 0;
  std::int16_t isActive = 0;
  TShortStr<70> fLABEL_{};
  std::int32_t State = 0;
  std::int32_t state_ex = 0;
  TDateTime statechanged = 0;
  std::int16_t state_hw = 0;
  std::int16_t DevChnInfo = 0;
  std::int32_t DevChnPriority = 0;
  TDateTime state_hwchanged = 0;
  std::int32_t LastPmCode = 0;
  std::int32_t LastPMCodeCount = 0;
  std::int32_t cust_id = 0;
  std::int32_t ZONE_ID = 0;
  std::int32_t LUID = 0;
  std::int32_t scriptID = 0;
  alignas(8) TKrnObjInfo2 ObjInfo{};
  TKrnNodeSocket Socket{};
  std::int16_t APB = 0;
  bool IsDeleted = false;
  void* XmlInfo = nullptr;

  std::string GetLABEL_() const { return fLABEL_.Get(); }
  void SetLABEL_(std::string_view Value) { fLABEL_.Set(Value); }
};

static_assert(std::is_trivially_copyable_v<TKrnObjNode>);
static_assert(offsetof(TKrnObjNode, ObjInfo) % 8 == 0);

// A borrowed pointer into the store: valid until the cache is destroyed, its content may
// change once the lookup's lock is released.
using PKrnConfigTreeNodeRec2 = TKrnObjNode*;

// Whole reads and writes of a scalar field that other threads may update in place.
template <class T>
T NodeLoad(const T& Field) noexcept {
  return std::atomic_ref<T>(const_cast<T&>(Field)).load(std::memory_order_relaxed);
}

template <class T>
void NodeStore(T& Field, T Value) noexcept {
  std::atomic_ref<T>(Field).store(Value, std::memory_order_relaxed);
}

// The ObjInfo.Tag of a node, which modules fill with their first loop's LA while other
// threads read the store: read and written whole.
inline std::int32_t& NodeInfoTagField(TKrnObjNode& Node) noexcept {
  constexpr std::size_t offset = offsetof(TKrnObjInfo2, Tag);
  static_assert((offsetof(TKrnObjNode, ObjInfo) + offset) % alignof(std::int32_t) == 0);
  return *reinterpret_cast<std::int32_t*>(reinterpret_cast<unsigned char*>(&Node.ObjInfo) + offset);
}

inline std::int32_t NodeInfoTag(const TKrnObjNode& Node) noexcept {
  return NodeLoad(NodeInfoTagField(const_cast<TKrnObjNode&>(Node)));
}

inline void SetNodeInfoTag(TKrnObjNode& Node, std::int32_t Value) noexcept {
  NodeStore(NodeInfoTagField(Node), Value);
}

// The node from its packed record, every field replaced.
void NodeFromRec(const TKrnConfigTreeNodeRec2& Rec, TKrnObjNode& Node) noexcept;
// The packed record of the node.
void NodeToRec(const TKrnObjNode& Node, TKrnConfigTreeNodeRec2& Rec) noexcept;

}  // namespace qardoa::krn
