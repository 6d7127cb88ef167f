// A growable array of fixed-size records kept sorted by a comparison the owner passes in;
// the owner guards it. The side tables of the card cache, the bindings, the schedules and
// the phone index all grow and search this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/globals/sorted_arrays.h"

namespace qardoa::krn {

template <class T>
struct TKrnSortedTable {
  std::vector<T> Items;
  std::int32_t Count = 0;

  std::int32_t Capacity() const noexcept { return static_cast<std::int32_t>(Items.size()); }
  T* Data() noexcept { return Items.data(); }
  const T* Data() const noexcept { return Items.data(); }
  T& At(std::int32_t Idx) { return Items[static_cast<std::size_t>(Idx)]; }
  const T& At(std::int32_t Idx) const { return Items[static_cast<std::size_t>(Idx)]; }

  void Reserve(std::int32_t Capacity) {
    Items.resize(static_cast<std::size_t>(Capacity > 0 ? Capacity : 0), T{});
  }
  // Makes room when one more record would reach the capacity: an empty table takes
  // First records (Step when First is 0), a used one grows by Step.
  void GrowFor(std::int32_t Step, std::int32_t First = 0) {
    if (Count + 1 < Capacity()) return;
    const std::int32_t grown = Items.empty() && First > 0 ? First : Capacity() + Step;
    Items.resize(static_cast<std::size_t>(grown), T{});
  }
  // An equal record is overwritten; -1 when the table is full.
  std::int32_t Insert(const T& Rec, TSortedArrayCompare Cmp) {
    return SortedArrayInsert(sizeof(T), Count, Capacity(), Cmp, Data(), &Rec);
  }
  std::int32_t Find(const T& Key, TSortedArrayCompare Cmp) const {
    return SortedArrayFind(sizeof(T), Count, Cmp, Data(), &Key);
  }
  bool DeleteAt(std::int32_t Idx) { return ArrayDeleteAt(sizeof(T), Idx, Count, Data()); }
};

}  // namespace qardoa::krn
