// TMap: the framework's hash map with its own operation set (get with default,
// get-or-create, conditional puts, conditional and bulk removals, visits the visitor can
// stop, notification hooks).
//
// The map does not own its values: whoever puts an object in frees it. It has no lock of
// its own; TAsyncMap (async_map.h) is the locked form. Text keys compare exactly (letter
// case included) unless other Hash/KeyEqual types are given.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/base/collection_types.h"

namespace qardoa {

template <class K, class V, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class TMap {
 public:
  using TPair = std::pair<const K, V>;
  using TFactory = std::function<V()>;
  using TTransform = std::function<V(const V&)>;
  using THandler = std::function<void(const V&)>;
  using TPredicate = std::function<bool(const V&)>;

  TMap() = default;
  virtual ~TMap() = default;
  TMap(const TMap&) = delete;
  TMap& operator=(const TMap&) = delete;

  // The value, or Def when Key is absent.
  virtual V Get(const K& Key, const V& Def) { return LookUp(Key, Def); }
  // True and the value when Key is present.
  virtual bool GetIn(const K& Key, V& Value) { return LookUpIn(Key, Value); }
  // The present value; when absent, calls New once, stores its result and returns it.
  virtual V GetOrSet(const K& Key, const TFactory& New) {
    if (const auto it = storage.find(Key); it != storage.end()) return it->second;
    V value = New();
    Store(Key, value, nullptr);
    return value;
  }
  // Stores New(present value), or New(Def) when Key is absent, and returns it.
  virtual V GetAndSet(const K& Key, const V& Def, const TTransform& New) {
    V value = New(LookUp(Key, Def));
    Store(Key, value, nullptr);
    return value;
  }
  // Stores; returns the replaced value or the empty value.
  virtual V Put(const K& Key, const V& Value) { return Store(Key, Value, nullptr); }
  // Stores, calling SetHandler with the old value first when there was one.
  virtual void Put(const K& Key, const V& Value, const THandler& SetHandler) {
    Store(Key, Value, SetHandler ? &SetHandler : nullptr);
  }
  // Stores only when Key is absent; true when stored.
  virtual bool PutIfAbsent(const K& Key, const V& Value) {
    if (storage.contains(Key)) return false;
    Store(Key, Value, nullptr);
    return true;
  }
  // When Key is present returns Def and changes nothing; else stores New() and returns it.
  virtual V PutIfAbsent(const K& Key, const TFactory& New, const V& Def) {
    if (storage.contains(Key)) return Def;
    V value = New();
    Store(Key, value, nullptr);
    return value;
  }
  // Stores only when Key is present; true when stored.
  virtual bool PutIfExists(const K& Key, const V& Value) {
    if (!storage.contains(Key)) return false;
    Store(Key, Value, nullptr);
    return true;
  }
  virtual bool ContainsKey(const K& Key) { return storage.contains(Key); }
  virtual bool ContainsValue(const V& Value) {
    for (const auto& entry : storage) {
      if (entry.second == Value) return true;
    }
    return false;
  }
  // Removes Key; its value, or the empty value when absent.
  virtual V Remove(const K& Key) { return Take(Key, V{}); }
  // Removes Key; its value, or Def when absent.
  virtual V Remove(const K& Key, const V& Def) { return Take(Key, Def); }
  // Removes Key when present and Predicate(value) holds. An exception on the way is
  // swallowed; the answer is then false unless the removal was done.
  virtual bool RemoveBy(const K& Key, const TPredicate& Predicate) {
    bool removed = false;
    try {
      const auto it = storage.find(Key);
      if (it == storage.end() || !Predicate(it->second)) return false;
      removed = true;
      Take(Key, V{});
    } catch (...) {
    }
    return removed;
  }
  // Removes Key into Value when present. An exception on the way is swallowed.
  virtual bool RemoveIn(const K& Key, V& Value) {
    bool removed = false;
    try {
      const auto it = storage.find(Key);
      if (it == storage.end()) return false;
      Value = it->second;
      removed = true;
      Take(Key, V{});
    } catch (...) {
    }
    return removed;
  }
  // Remove every entry whose pair, key or value satisfies Condition; the count removed.
  // The walk goes over a snapshot, last entry first; an exception of the condition or of
  // a notification hook ends it and the count so far is returned.
  virtual std::int32_t RemoveIf(const TCollectionConsumer<TPair>& Condition) {
    return RemoveMatching([&](const TPair& Entry) { return Condition(Entry); });
  }
  virtual std::int32_t RemoveIfKey(const TCollectionConsumer<K>& Condition) {
    return RemoveMatching([&](const TPair& Entry) { return Condition(Entry.first); });
  }
  virtual std::int32_t RemoveIfValue(const TCollectionConsumer<V>& Condition) {
    return RemoveMatching([&](const TPair& Entry) { return Condition(Entry.second); });
  }
  virtual bool IsEmpty() { return storage.empty(); }
  virtual void Clear() {
    std::vector<TPair> removed(storage.begin(), storage.end());
    storage.clear();
    for (const TPair& entry : removed) {
      OnKeyNotify(this, entry.first, TCollectionNotification::cnRemoved);
      OnValueNotify(this, entry.second, TCollectionNotification::cnRemoved);
    }
  }
  // Visit entries in the map's order until the consumer returns false.
  virtual void ForEach(const TCollectionConsumer<TPair>& Consumer) {
    for (const auto& entry : storage) {
      if (!Consumer(entry)) return;
    }
  }
  virtual void ForEachKey(const TCollectionConsumer<K>& Consumer) {
    for (const auto& entry : storage) {
      if (!Consumer(entry.first)) return;
    }
  }
  virtual void ForEachValue(const TCollectionConsumer<V>& Consumer) {
    for (const auto& entry : storage) {
      if (!Consumer(entry.second)) return;
    }
  }
  virtual void Keys(std::vector<K>& Dest) {
    Dest.clear();
    Dest.reserve(storage.size());
    for (const auto& entry : storage) Dest.push_back(entry.first);
  }
  virtual void Values(std::vector<V>& Dest) {
    Dest.clear();
    Dest.reserve(storage.size());
    for (const auto& entry : storage) Dest.push_back(entry.second);
  }
  // Hooks called for every key and value added, removed or extracted (the old value of a
  // replacing put included). Empty here.
  virtual void OnKeyNotify(const void* /*Sender*/, const K& /*Key*/,
                           TCollectionNotification /*Action*/) {}
  virtual void OnValueNotify(const void* /*Sender*/, const V& /*Value*/,
                             TCollectionNotification /*Action*/) {}
  virtual std::int32_t Count() { return static_cast<std::int32_t>(storage.size()); }
  // The value, or the empty value when Key is absent.
  virtual V Get(const K& Key) { return LookUp(Key, V{}); }

 protected:
  // The unlocked steps every operation is made of; a derived class that locks calls these
  // (or the base operations) while holding its lock, never its own public ones.
  V LookUp(const K& Key, const V& Def) const {
    const auto it = storage.find(Key);
    return it != storage.end() ? it->second : Def;
  }

  bool LookUpIn(const K& Key, V& Value) const {
    const auto it = storage.find(Key);
    if (it == storage.end()) return false;
    Value = it->second;
    return true;
  }

  V Store(const K& Key, const V& Value, const THandler* SetHandler) {
    const auto it = storage.find(Key);
    if (it == storage.end()) {
      storage.emplace(Key, Value);
      OnKeyNotify(this, Key, TCollectionNotification::cnAdded);
      OnValueNotify(this, Value, TCollectionNotification::cnAdded);
      return V{};
    }
    if (SetHandler != nullptr) (*SetHandler)(it->second);
    V old = std::exchange(it->second, Value);
    OnValueNotify(this, old, TCollectionNotification::cnRemoved);
    OnValueNotify(this, Value, TCollectionNotification::cnAdded);
    return old;
  }

  V Take(const K& Key, const V& Def) {
    const auto it = storage.find(Key);
    if (it == storage.end()) return Def;
    const K key = it->first;
    V value = std::move(it->second);
    storage.erase(it);
    OnKeyNotify(this, key, TCollectionNotification::cnExtracted);
    OnValueNotify(this, value, TCollectionNotification::cnExtracted);
    return value;
  }

  template <class Matches>
  std::int32_t RemoveMatching(const Matches& Match) {
    const std::vector<TPair> snapshot(storage.begin(), storage.end());
    std::int32_t removed = 0;
    try {
      for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (!Match(*it)) continue;
        ++removed;  // Take erases before its hooks run, so a raising hook still counts
        Take(it->first, V{});
      }
    } catch (...) {
    }
    return removed;
  }

  std::unordered_map<K, V, Hash, KeyEqual> storage;
};

}  // namespace qardoa
