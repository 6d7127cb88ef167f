// TAsyncMap: TMap with every operation under one named read/write lock, safe for any
// number of threads.
//
// The lock is not re-entrant: a factory, visitor, predicate or handler runs while it is
// held and must not call the same map.
#pragma once

#include "framework/base/map.h"
#include "framework/base/sync.h"

namespace qardoa {

template <class K, class V, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class TAsyncMap : public TMap<K, V, Hash, KeyEqual> {
  using Base = TMap<K, V, Hash, KeyEqual>;

 public:
  using typename Base::TFactory;
  using typename Base::THandler;
  using typename Base::TPair;
  using typename Base::TPredicate;
  using typename Base::TTransform;
  using TKeyFunc = std::function<K()>;
  using TCondition = std::function<bool()>;
  using TAction = std::function<void()>;

  TAsyncMap() : Sync("TAsyncMap") {}

  V Get(const K& Key, const V& Def) override {
    const SyncReadGuard lock(Sync);
    return Base::Get(Key, Def);
  }
  bool GetIn(const K& Key, V& Value) override {
    const SyncReadGuard lock(Sync);
    return Base::GetIn(Key, Value);
  }
  V GetOrSet(const K& Key, const TFactory& New) override {
    const SyncWriteGuard lock(Sync);
    return Base::GetOrSet(Key, New);
  }
  V GetAndSet(const K& Key, const V& Def, const TTransform& New) override {
    const SyncWriteGuard lock(Sync);
    return Base::GetAndSet(Key, Def, New);
  }
  V Put(const K& Key, const V& Value) override {
    const SyncWriteGuard lock(Sync);
    return Base::Put(Key, Value);
  }
  void Put(const K& Key, const V& Value, const THandler& SetHandler) override {
    const SyncWriteGuard lock(Sync);
    Base::Put(Key, Value, SetHandler);
  }
  // When Predicate() holds, stores Value, calls OnAfter (when given) and returns the
  // replaced value; otherwise changes nothing and returns the empty value.
  V Put(const K& Key, const V& Value, const TCondition& Predicate, const TAction& OnAfter) {
    const SyncWriteGuard lock(Sync);
    if (!Predicate()) return V{};
    V old = Base::Put(Key, Value);
    if (OnAfter) OnAfter();
    return old;
  }
  bool PutIfAbsent(const K& Key, const V& Value) override {
    const SyncWriteGuard lock(Sync);
    return Base::PutIfAbsent(Key, Value);
  }
  V PutIfAbsent(const K& Key, const TFactory& New, const V& Def) override {
    const SyncWriteGuard lock(Sync);
    return Base::PutIfAbsent(Key, New, Def);
  }
  bool PutIfExists(const K& Key, const V& Value) override {
    const SyncWriteGuard lock(Sync);
    return Base::PutIfExists(Key, Value);
  }
  bool ContainsKey(const K& Key) override {
    const SyncReadGuard lock(Sync);
    return Base::ContainsKey(Key);
  }
  bool ContainsValue(const V& Value) override {
    const SyncReadGuard lock(Sync);
    return Base::ContainsValue(Value);
  }
  V Remove(const K& Key) override {
    const SyncWriteGuard lock(Sync);
    return Base::Remove(Key);
  }
  V Remove(const K& Key, const V& Def) override {
    const SyncWriteGuard lock(Sync);
    return Base::Remove(Key, Def);
  }
  // Computes the key by KeyFunc under the lock, then removes it (Def when absent).
  V Remove(const TKeyFunc& KeyFunc, const V& Def) {
    const SyncWriteGuard lock(Sync);
    return Base::Remove(KeyFunc(), Def);
  }
  bool RemoveBy(const K& Key, const TPredicate& Predicate) override {
    const SyncWriteGuard lock(Sync);
    return Base::RemoveBy(Key, Predicate);
  }
  bool RemoveIn(const K& Key, V& Value) override {
    const SyncWriteGuard lock(Sync);
    return Base::RemoveIn(Key, Value);
  }
  std::int32_t RemoveIf(const TCollectionConsumer<TPair>& Condition) override {
    const SyncWriteGuard lock(Sync);
    return Base::RemoveIf(Condition);
  }
  std::int32_t RemoveIfKey(const TCollectionConsumer<K>& Condition) override {
    const SyncWriteGuard lock(Sync);
    return Base::RemoveIfKey(Condition);
  }
  std::int32_t RemoveIfValue(const TCollectionConsumer<V>& Condition) override {
    const SyncWriteGuard lock(Sync);
    return Base::RemoveIfValue(Condition);
  }
  // Removes Key, dropping its value.
  void RemoveOnly(const K& Key) {
    const SyncWriteGuard lock(Sync);
    Base::Remove(Key);
  }
  bool IsEmpty() override {
    const SyncReadGuard lock(Sync);
    return Base::IsEmpty();
  }
  void Clear() override {
    const SyncWriteGuard lock(Sync);
    Base::Clear();
  }
  void ForEach(const TCollectionConsumer<TPair>& Consumer) override {
    const SyncReadGuard lock(Sync);
    Base::ForEach(Consumer);
  }
  void ForEachKey(const TCollectionConsumer<K>& Consumer) override {
    const SyncReadGuard lock(Sync);
    Base::ForEachKey(Consumer);
  }
  void ForEachValue(const TCollectionConsumer<V>& Consumer) override {
    const SyncReadGuard lock(Sync);
    Base::ForEachValue(Consumer);
  }
  // Under one write hold: visits the values, then stores Value under Key.
  void ForEachValueAndPut(const TCollectionConsumer<V>& Consumer, const K& Key, const V& Value) {
    const SyncWriteGuard lock(Sync);
    Base::ForEachValue(Consumer);
    Base::Put(Key, Value);
  }
  void Keys(std::vector<K>& Dest) override {
    const SyncReadGuard lock(Sync);
    Base::Keys(Dest);
  }
  void Values(std::vector<V>& Dest) override {
    const SyncReadGuard lock(Sync);
    Base::Values(Dest);
  }
  std::int32_t Count() override {
    const SyncReadGuard lock(Sync);
    return Base::Count();
  }
  V Get(const K& Key) override {
    const SyncReadGuard lock(Sync);
    return Base::Get(Key);
  }
  // When Key is present, calls Consumer with a copy of its value and returns true. What
  // the consumer changes in the copy is not stored.
  bool Use(const K& Key, const TCollectionProcessor<V>& Consumer) {
    const SyncReadGuard lock(Sync);
    V value;
    if (!Base::GetIn(Key, value)) return false;
    Consumer(value);
    return true;
  }

 protected:
  TSyncMREW Sync;
};

}  // namespace qardoa
