// A dynamic array held inside a packed in-memory record: eight bytes in the record (one
// pointer, stored without alignment so the record keeps its offsets), owning its items.
// Copies are deep; an empty array holds nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace qardoa::krn {

template <class T>
class TPackedArray {
 public:
  TPackedArray() noexcept { Store(nullptr); }
  TPackedArray(const TPackedArray& Other) {
    const std::vector<T>* items = Other.Load();
    Store(items != nullptr && !items->empty() ? new std::vector<T>(*items) : nullptr);
  }
  TPackedArray(TPackedArray&& Other) noexcept {
    Store(Other.Load());
    Other.Store(nullptr);
  }
  TPackedArray& operator=(TPackedArray Other) noexcept {
    std::vector<T>* mine = Load();
    Store(Other.Load());
    Other.Store(mine);
    return *this;
  }
  ~TPackedArray() { delete Load(); }

  std::size_t size() const noexcept {
    const std::vector<T>* items = Load();
    return items != nullptr ? items->size() : 0;
  }
  bool empty() const noexcept { return size() == 0; }
  // The items, created on first use.
  std::vector<T>& Items() {
    if (Load() == nullptr) Store(new std::vector<T>());
    return *Load();
  }
  // A copy of the items (none when empty).
  std::vector<T> ToVector() const {
    const std::vector<T>* items = Load();
    return items != nullptr ? *items : std::vector<T>();
  }
  void Clear() noexcept {
    delete Load();
    Store(nullptr);
  }

 private:
  std::vector<T>* Load() const noexcept {
    std::vector<T>* items;
    std::memcpy(&items, fBytes, sizeof items);
    return items;
  }
  void Store(std::vector<T>* Items) noexcept { std::memcpy(fBytes, &Items, sizeof Items); }

  unsigned char fBytes[sizeof(void*)];
};

}  // namespace qardoa::krn
