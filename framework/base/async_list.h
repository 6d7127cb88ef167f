// A list shared between threads behind one re-entrant lock. Every operation holds
// the lock for its whole run; an enumerator holds it while it exists, so free it
// promptly. Because the lock is re-entrant, a consumer, a processor or the body of
// an enumeration may use the same list on the same thread; items added or removed
// that way change the running walk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/base/list.h"

namespace qardoa {

template <class T>
class TAsyncList : public IListReader<T> {
 public:
  TAsyncList() = default;
  TAsyncList(const TAsyncList&) = delete;
  TAsyncList& operator=(const TAsyncList&) = delete;
  virtual ~TAsyncList() = default;

  std::int32_t Add(const T& Item) {
    std::lock_guard lock(Sync);
    Storage.push_back(Item);
    return static_cast<std::int32_t>(Storage.size() - 1);
  }

  // IsFirstEntry: the list was empty before.
  std::int32_t Add(const T& Item, bool& IsFirstEntry) {
    std::lock_guard lock(Sync);
    IsFirstEntry = Storage.empty();
    Storage.push_back(Item);
    return static_cast<std::int32_t>(Storage.size() - 1);
  }

  bool AddIfAbsent(const T& Item) {
    std::lock_guard lock(Sync);
    if (std::find(Storage.begin(), Storage.end(), Item) != Storage.end()) return false;
    Storage.push_back(Item);
    return true;
  }

  void AddRange(const std::vector<T>& Items) {
    std::lock_guard lock(Sync);
    Storage.insert(Storage.end(), Items.begin(), Items.end());
  }

  // An index at or past the end gives T{}; a negative one raises std::out_of_range.
  T Get(std::int32_t AIndex) const override {
    std::lock_guard lock(Sync);
    CheckIndex(AIndex);
    if (static_cast<size_t>(AIndex) >= Storage.size()) return T{};
    return Storage[static_cast<size_t>(AIndex)];
  }

  // Removes and returns the item; past the end gives T{} and removes nothing.
  T Delete(std::int32_t AIndex) {
    std::lock_guard lock(Sync);
    CheckIndex(AIndex);
    if (static_cast<size_t>(AIndex) >= Storage.size()) return T{};
    T item = std::move(Storage[static_cast<size_t>(AIndex)]);
    Storage.erase(Storage.begin() + AIndex);
    return item;
  }

  // The former index of the first equal item, or -1.
  std::int32_t Remove(const T& Item) {
    std::lock_guard lock(Sync);
    const auto it = std::find(Storage.begin(), Storage.end(), Item);
    if (it == Storage.end()) return -1;
    const auto index = static_cast<std::int32_t>(it - Storage.begin());
    Storage.erase(it);
    return index;
  }

  bool Contains(const T& Item) const override {
    std::lock_guard lock(Sync);
    return std::find(Storage.begin(), Storage.end(), Item) != Storage.end();
  }

  bool IsEmpty() const override {
    std::lock_guard lock(Sync);
    return Storage.empty();
  }

  std::int32_t Count() const {
    std::lock_guard lock(Sync);
    return static_cast<std::int32_t>(Storage.size());
  }

  std::vector<T> ToArray() const override {
    std::lock_guard lock(Sync);
    return Storage;
  }

  void Clear() {
    std::lock_guard lock(Sync);
    Storage.clear();
  }

  // Walks by index with a copy of each item, so a consumer that changes the list
  // on this thread cannot invalidate the walk.
  void ForEach(const TCollectionConsumer<T>& Consumer) const override {
    std::lock_guard lock(Sync);
    for (size_t i = 0; i < Storage.size(); ++i) {
      const T item = Storage[i];
      if (!Consumer(item)) break;
    }
  }

  // Hands the item at AIndex to Processor and stores it back; any exception,
  // a negative index included, is swallowed and leaves the item as it was.
  void Use(std::int32_t AIndex, const TCollectionProcessor<T>& Processor) {
    std::lock_guard lock(Sync);
    try {
      CheckIndex(AIndex);
      if (static_cast<size_t>(AIndex) >= Storage.size()) return;
      T item = Storage[static_cast<size_t>(AIndex)];
      Processor(item);
      if (static_cast<size_t>(AIndex) < Storage.size())
        Storage[static_cast<size_t>(AIndex)] = std::move(item);
    } catch (...) {
    }
  }

  class TAsyncListEnumerator : public AListEnumerator<T> {
   public:
    explicit TAsyncListEnumerator(const TAsyncList& Source) : fSource(Source), fLock(Source.Sync) {}
    T Current() const override {
      if (fPosition < 0 || static_cast<size_t>(fPosition) >= fSource.Storage.size()) return T{};
      return fSource.Storage[static_cast<size_t>(fPosition)];
    }
    bool MoveNext() override {
      const auto count = static_cast<std::int64_t>(fSource.Storage.size());
      if (fPosition + 1 >= count) {
        fPosition = count;
        return false;
      }
      ++fPosition;
      return true;
    }
    void Reset() override { fPosition = -1; }

   private:
    const TAsyncList& fSource;
    std::unique_lock<std::recursive_mutex> fLock;
    std::int64_t fPosition = -1;
  };

  // A new enumerator that holds the list's lock until it is freed.
  std::unique_ptr<AListEnumerator<T>> GetEnumerator() const {
    return std::make_unique<TAsyncListEnumerator>(*this);
  }

 private:
  static void CheckIndex(std::int32_t AIndex) {
    if (AIndex < 0) throw std::out_of_range("List index out of bounds (" + std::to_string(AIndex) + ")");
  }

  std::vector<T> Storage;
  mutable std::recursive_mutex Sync;
};

}  // namespace qardoa
