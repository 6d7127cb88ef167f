// ASortedList: a list kept in ascending order of a comparison the concrete class
// supplies, with or without duplicates. Add finds its place by a walk from the front;
// Find, Contains and Remove search binarily. No lock of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/base/collection_types.h"

namespace qardoa {

template <class T>
class ASortedList {
 public:
  // Consumer of (index, item) for ForEachItem: true goes on, false stops.
  using TIndexedConsumer = std::function<bool(std::int32_t, const T&)>;

  explicit ASortedList(bool Duplicates) : fDuplicates(Duplicates) {}
  virtual ~ASortedList() = default;

  // -1 when A sorts before B, 1 when after, 0 when equal.
  virtual int Compare(const T& A, const T& B) const = 0;

  // Inserts before the first item not smaller than AValue (so in front of equal ones) and
  // returns its index; -1 without change when duplicates are not allowed and that item
  // equals AValue.
  std::int32_t Add(const T& AValue) {
    for (std::size_t i = 0; i < fStorage.size(); ++i) {
      const int order = Compare(fStorage[i], AValue);
      if (order == -1) continue;
      if (!fDuplicates && order == 0) return -1;
      fStorage.insert(fStorage.begin() + static_cast<std::ptrdiff_t>(i), AValue);
      return static_cast<std::int32_t>(i);
    }
    fStorage.push_back(AValue);
    return static_cast<std::int32_t>(fStorage.size() - 1);
  }

  // Index of an item equal to AValue (any one of several equal items), or -1.
  std::int32_t Find(const T& AValue) const {
    std::int32_t low = 0;
    std::int32_t high = Count() - 1;
    while (low <= high) {
      const std::int32_t middle = low + (high - low) / 2;
      const int order = Compare(AValue, fStorage[static_cast<std::size_t>(middle)]);
      if (order == -1) {
        high = middle - 1;
      } else if (order == 1) {
        low = middle + 1;
      } else {
        return middle;
      }
    }
    return -1;
  }

  bool Contains(const T& AValue) const { return Find(AValue) >= 0; }

  // Deletes one item equal to AValue; false when there is none.
  bool Remove(const T& AValue) {
    const std::int32_t index = Find(AValue);
    if (index < 0) return false;
    fStorage.erase(fStorage.begin() + index);
    return true;
  }

  // Removes ACount items from AIndex; a range outside the list raises std::out_of_range.
  void Delete(std::int32_t AIndex, std::int32_t ACount = 1) {
    if (AIndex < 0 || ACount < 0 || AIndex > Count() || ACount > Count() - AIndex) {
      throw std::out_of_range("ASortedList.Delete: range " + std::to_string(AIndex) + "+" +
                              std::to_string(ACount) + " outside " + std::to_string(Count()));
    }
    fStorage.erase(fStorage.begin() + AIndex, fStorage.begin() + AIndex + ACount);
  }

  // The item at AIndex into AValue; false for an index outside the list.
  bool Get(std::int32_t AIndex, T& AValue) const {
    if (AIndex < 0 || AIndex >= Count()) return false;
    AValue = fStorage[static_cast<std::size_t>(AIndex)];
    return true;
  }

  // The item at AIndex; an index outside the list raises std::out_of_range.
  const T& GetItem(std::int32_t AIndex) const {
    CheckIndex(AIndex, "GetItem");
    return fStorage[static_cast<std::size_t>(AIndex)];
  }

  // Item 0; an empty list raises std::out_of_range.
  const T& First() const {
    CheckIndex(0, "First");
    return fStorage.front();
  }

  bool IsEmpty() const { return fStorage.empty(); }
  void Clear() { fStorage.clear(); }
  std::int32_t Count() const { return static_cast<std::int32_t>(fStorage.size()); }
  std::vector<T> ToArray() const { return fStorage; }

  // Cuts the list to AValue items when it holds more, then reserves room for AValue.
  void SetCapacity(std::int32_t AValue) {
    if (AValue < 0) throw std::out_of_range("ASortedList.SetCapacity: negative capacity");
    const auto capacity = static_cast<std::size_t>(AValue);
    if (capacity < fStorage.size()) fStorage.resize(capacity);
    fStorage.reserve(capacity);
  }

  // Calls Processor with a copy of the item at AIndex; the list keeps its own item.
  void Process(std::int32_t AIndex, const TCollectionProcessor<T>& Processor) const {
    if (AIndex < 0 || AIndex >= Count()) return;
    T copy = fStorage[static_cast<std::size_t>(AIndex)];
    Processor(copy);
  }

  // Visits the items in ascending order until the consumer returns false.
  void ForEach(const TCollectionConsumer<T>& Consumer) const {
    for (const T& item : fStorage) {
      if (!Consumer(item)) return;
    }
  }

  // Visits from the first (or, with Reverse, the last) item until the consumer returns
  // false. An exception of the consumer ends the walk and is swallowed.
  void ForEachItem(const TIndexedConsumer& Consumer, bool Reverse) const {
    try {
      if (Reverse) {
        for (std::int32_t i = Count() - 1; i >= 0; --i) {
          if (!Consumer(i, fStorage[static_cast<std::size_t>(i)])) return;
        }
      } else {
        for (std::int32_t i = 0; i < Count(); ++i) {
          if (!Consumer(i, fStorage[static_cast<std::size_t>(i)])) return;
        }
      }
    } catch (...) {
    }
  }

 protected:
  void CheckIndex(std::int32_t AIndex, const char* Routine) const {
    if (AIndex < 0 || AIndex >= Count()) {
      throw std::out_of_range(std::string("ASortedList.") + Routine + ": index " +
                              std::to_string(AIndex) + " outside " + std::to_string(Count()));
    }
  }

  std::vector<T> fStorage;
  bool fDuplicates;
};

class TSortedIntegerList : public ASortedList<std::int32_t> {
 public:
  explicit TSortedIntegerList(bool Duplicates) : ASortedList(Duplicates) {}
  int Compare(const std::int32_t& A, const std::int32_t& B) const override {
    return A < B ? -1 : (A > B ? 1 : 0);
  }
};

}  // namespace qardoa
