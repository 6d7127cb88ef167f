// The common parts of the framework's lists: an enumerator, the read side of a
// list and the indexed visitor.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/base/map.h"

namespace qardoa {

// A visitor of (index, item); false stops the walk.
template <class T>
using TListConsumer = std::function<bool(std::int32_t AIndex, const T& AItem)>;

// Walks a list: MoveNext before the first Current, as the usual enumerators do.
template <class T>
class AListEnumerator {
 public:
  virtual ~AListEnumerator() = default;
  virtual T Current() const = 0;
  virtual bool MoveNext() = 0;
  // Starts again before the first item.
  virtual void Reset() = 0;
};

template <class T>
class IListReader {
 public:
  virtual T Get(std::int32_t AIndex) const = 0;
  virtual bool Contains(const T& Item) const = 0;
  virtual bool IsEmpty() const = 0;
  virtual std::vector<T> ToArray() const = 0;
  virtual void ForEach(const TCollectionConsumer<T>& Consumer) const = 0;

 protected:
  // Handing out the interface never owns the list.
  ~IListReader() = default;
};

}  // namespace qardoa
