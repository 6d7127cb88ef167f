// A thread-safe map from group keys to lists of values. Every operation holds the
// collector's lock for its whole run, consumer and OnItemDrop calls included, so
// those must not wait for another thread that uses the same collector (the lock is
// re-entrant: the same thread may call back).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/base/map.h"

namespace qardoa {

template <class K, class V>
class TCollector {
 public:
  using TList = std::vector<V>;
  using TGroup = std::pair<K, const TList*>;

  TCollector() = default;
  virtual ~TCollector() {
    // OnItemDrop of a descendant is gone by now; descendants that need it call
    // Clear in their own destructor.
    std::lock_guard lock(fSync);
    fStorage.Clear();
  }
  TCollector(const TCollector&) = delete;
  TCollector& operator=(const TCollector&) = delete;

  // Makes sure the group exists.
  void Put(const K& Group) {
    std::lock_guard lock(fSync);
    Ensure(Group);
  }
  void Put(const K& Group, const V& Value) {
    std::lock_guard lock(fSync);
    Ensure(Group)->push_back(Value);
  }
  void Put(const std::vector<K>& Groups) {
    std::lock_guard lock(fSync);
    for (const auto& g : Groups) Ensure(g);
  }

  // Clears everything, then exactly these groups exist, empty.
  void RePut(const std::vector<K>& Groups) {
    std::lock_guard lock(fSync);
    Clear();
    for (const auto& g : Groups) Ensure(g);
  }

  // OnItemDrop for every value, group by group in list order; then no group exists.
  void Clear() {
    std::lock_guard lock(fSync);
    for (const auto& [key, list] : Snapshot()) {
      for (const auto& v : *list) OnItemDrop(v);
      list->clear();
    }
    fStorage.Clear();
  }

  // OnItemDrop for each value of the group, then its list is emptied; the group stays.
  void Clear(const K& Group) {
    std::lock_guard lock(fSync);
    std::shared_ptr<TList> list;
    if (!fStorage.GetIn(Group, list)) return;
    for (const auto& v : *list) OnItemDrop(v);
    list->clear();
  }

  // Removes the group without OnItemDrop.
  void Remove(const K& Group) {
    std::lock_guard lock(fSync);
    fStorage.Remove(Group);
  }

  bool Contains(const K& Group) {
    std::lock_guard lock(fSync);
    return fStorage.ContainsKey(Group);
  }

  std::int32_t Count() {
    std::lock_guard lock(fSync);
    return static_cast<std::int32_t>(fStorage.Count());
  }

  // The group's values in list order until Consumer answers false.
  void Read(const K& Group, const TCollectionConsumer<V>& Consumer) {
    std::lock_guard lock(fSync);
    std::shared_ptr<TList> list;
    if (!fStorage.GetIn(Group, list)) return;
    for (size_t i = 0; i < list->size(); ++i) {
      const V v = (*list)[i];
      if (!Consumer(v)) return;
    }
  }

  // Every group with its list (valid only during the call), until false.
  void Read(const TCollectionConsumer<TGroup>& Consumer) {
    std::lock_guard lock(fSync);
    for (const auto& [key, list] : Snapshot()) {
      if (!Consumer(TGroup(key, list.get()))) return;
    }
  }

  // Every value of every group until Consumer answers false; the number of groups
  // entered, the one where it stopped included.
  std::int32_t Read(const TCollectionConsumer<V>& Consumer) {
    std::lock_guard lock(fSync);
    std::int32_t entered = 0;
    for (const auto& [key, list] : Snapshot()) {
      ++entered;
      for (size_t i = 0; i < list->size(); ++i) {
        const V v = (*list)[i];
        if (!Consumer(v)) return entered;
      }
    }
    return entered;
  }

 protected:
  virtual void OnItemDrop(const V& /*Value*/) {}

 private:
  std::shared_ptr<TList> Ensure(const K& Group) {
    std::shared_ptr<TList> list;
    if (fStorage.GetIn(Group, list)) return list;
    list = std::make_shared<TList>();
    fStorage.Put(Group, list);
    return list;
  }

  // The groups in map order; the walk stays valid when a consumer changes the map.
  std::vector<std::pair<K, std::shared_ptr<TList>>> Snapshot() {
    std::vector<std::pair<K, std::shared_ptr<TList>>> groups;
    fStorage.ForEach([&groups](const auto& entry) {
      groups.emplace_back(entry.first, entry.second);
      return true;
    });
    return groups;
  }

  std::recursive_mutex fSync;
  TMap<K, std::shared_ptr<TList>> fStorage;
};

}  // namespace qardoa
