// Routines a caller hands to the object cache's lookups. Those called while the
// object-index lock is held may read the cache but never change it.
#pragma once

#include <cstdint>
#include <functional>

namespace qardoa::krn {

// Called with a node's objType and ObjSubtype; true accepts the node.
using TGetChildsFunc = std::function<bool(std::int32_t ObjType, std::int32_t ObjSubtype)>;

}  // namespace qardoa::krn
