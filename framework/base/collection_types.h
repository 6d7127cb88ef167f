// The callable and notification types the framework's containers share.
#pragma once

#include <cstdint>
#include <functional>

namespace qardoa {

// A visitor of one item: in the ForEach family true goes on and false stops; in the
// RemoveIf family true marks the item for removal.
template <class T>
using TCollectionConsumer = std::function<bool(const T&)>;

// A procedure that receives an item as a changeable argument.
template <class T>
using TCollectionProcessor = std::function<void(T&)>;

enum class TCollectionNotification : std::uint8_t {
  cnAdding,
  cnAdded,
  cnExtracting,
  cnExtracted,
  cnDeleting,
  cnRemoved,
};

}  // namespace qardoa
