#include "framework/base/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/async_map.h"
#include "framework/base/tests/thread_state.h"

namespace qardoa {
namespace {

using IntMap = TMap<std::string, int>;

// The operation set is the same for both maps; each case runs on both.
template <class M>
class MapOperations : public ::testing::Test {
 protected:
  M map;
};
using MapTypes = ::testing::Types<TMap<std::string, int>, TAsyncMap<std::string, int>>;
TYPED_TEST_SUITE(MapOperations, MapTypes);

TYPED_TEST(MapOperations, GetOrSetCallsTheFactoryOnlyForAnAbsentKey) {
  int calls = 0;
  const auto factory = [&] {
    ++calls;
    return 42;
  };
  EXPECT_EQ(this->map.GetOrSet("a", factory), 42);
  EXPECT_EQ(this->map.GetOrSet("a", factory), 42);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(this->map.Get("a"), 42);
}

TYPED_TEST(MapOperations, FactoryThatRaisesStoresNothing) {
  EXPECT_THROW(this->map.GetOrSet("a", []() -> int { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_FALSE(this->map.ContainsKey("a"));
  // The lock (of the locking map) was released on the way out.
  this->map.Put("a", 1);
  EXPECT_EQ(this->map.Count(), 1);
}

TYPED_TEST(MapOperations, PutIfAbsentOnAPresentKeyReturnsTheDefault) {
  this->map.Put("k", 5);
  int calls = 0;
  EXPECT_EQ(this->map.PutIfAbsent("k", [&] { return ++calls; }, -1), -1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(this->map.Get("k"), 5);
  EXPECT_EQ(this->map.PutIfAbsent("n", [] { return 9; }, -1), 9);
  EXPECT_EQ(this->map.Get("n"), 9);
  EXPECT_FALSE(this->map.PutIfAbsent("k", 6));
  EXPECT_TRUE(this->map.PutIfAbsent("m", 6));
  EXPECT_FALSE(this->map.PutIfExists("x", 1));
  EXPECT_FALSE(this->map.ContainsKey("x"));
  EXPECT_TRUE(this->map.PutIfExists("m", 7));
  EXPECT_EQ(this->map.Get("m"), 7);
}

TYPED_TEST(MapOperations, PutReturnsTheReplacedValue) {
  EXPECT_EQ(this->map.Put("a", 1), 0);
  EXPECT_EQ(this->map.Put("a", 2), 1);
  std::vector<int> replaced;
  this->map.Put("a", 3, [&](const int& Old) { replaced.push_back(Old); });
  this->map.Put("b", 4, [&](const int& Old) { replaced.push_back(Old); });
  EXPECT_EQ(replaced, std::vector<int>{2});
  EXPECT_EQ(this->map.Get("a"), 3);
}

TYPED_TEST(MapOperations, GetForms) {
  this->map.Put("a", 1);
  EXPECT_EQ(this->map.Get("a", 9), 1);
  EXPECT_EQ(this->map.Get("A", 9), 9);  // keys compare with letter case
  EXPECT_EQ(this->map.Get("z"), 0);
  int value = -1;
  EXPECT_FALSE(this->map.GetIn("z", value));
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(this->map.GetIn("a", value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(this->map.ContainsValue(1));
  EXPECT_FALSE(this->map.ContainsValue(2));
  EXPECT_EQ(this->map.GetAndSet("a", 10, [](const int& V) { return V + 1; }), 2);
  EXPECT_EQ(this->map.GetAndSet("b", 10, [](const int& V) { return V + 1; }), 11);
  EXPECT_EQ(this->map.Get("b"), 11);
}

TYPED_TEST(MapOperations, RemoveForms) {
  this->map.Put("a", 1);
  this->map.Put("b", 2);
  this->map.Put("c", 3);
  EXPECT_EQ(this->map.Remove("a"), 1);
  EXPECT_EQ(this->map.Remove("a"), 0);
  EXPECT_EQ(this->map.Remove("a", -1), -1);
  int value = 0;
  EXPECT_TRUE(this->map.RemoveIn("b", value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(this->map.RemoveIn("b", value));
  EXPECT_FALSE(this->map.RemoveBy("c", [](const int& V) { return V > 3; }));
  EXPECT_FALSE(this->map.RemoveBy("c", [](const int&) -> bool { throw std::runtime_error("x"); }));
  EXPECT_TRUE(this->map.ContainsKey("c"));
  EXPECT_TRUE(this->map.RemoveBy("c", [](const int& V) { return V == 3; }));
  EXPECT_TRUE(this->map.IsEmpty());
}

TYPED_TEST(MapOperations, RemoveIfThatRaisesAfterTwoRemovalsReturnsTwo) {
  for (int i = 0; i < 5; ++i) this->map.Put("k" + std::to_string(i), i);
  int calls = 0;
  const auto condition = [&](const typename TypeParam::TPair&) {
    if (++calls == 3) throw std::runtime_error("condition failed");
    return true;
  };
  EXPECT_EQ(this->map.RemoveIf(condition), 2);
  EXPECT_EQ(this->map.Count(), 3);
}

TYPED_TEST(MapOperations, RemoveIfKeyAndValue) {
  for (int i = 0; i < 6; ++i) this->map.Put("k" + std::to_string(i), i);
  EXPECT_EQ(this->map.RemoveIfValue([](const int& V) { return V % 2 == 0; }), 3);
  EXPECT_EQ(this->map.RemoveIfKey([](const std::string& K) { return K == "k1"; }), 1);
  std::vector<std::string> keys;
  this->map.Keys(keys);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"k3", "k5"}));
  std::vector<int> values;
  this->map.Values(values);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int>{3, 5}));
}

TYPED_TEST(MapOperations, VisitsStopWhenTheConsumerSaysSo) {
  int visits = 0;
  this->map.ForEach([&](const typename TypeParam::TPair&) { return ++visits, true; });
  EXPECT_EQ(visits, 0);
  for (int i = 0; i < 4; ++i) this->map.Put("k" + std::to_string(i), i);
  this->map.ForEach([&](const typename TypeParam::TPair&) { return ++visits, false; });
  EXPECT_EQ(visits, 1);
  visits = 0;
  this->map.ForEachKey([&](const std::string&) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);
  visits = 0;
  this->map.ForEachValue([&](const int&) { return ++visits, true; });
  EXPECT_EQ(visits, 4);
  this->map.Clear();
  EXPECT_TRUE(this->map.IsEmpty());
  EXPECT_EQ(this->map.Count(), 0);
}

// Records the notifications a map sends.
class NotifyingMap : public TMap<int, std::string> {
 public:
  std::vector<std::string> events;

  void OnKeyNotify(const void*, const int& Key, TCollectionNotification Action) override {
    events.push_back("key " + std::to_string(Key) + " " + Name(Action));
  }
  void OnValueNotify(const void*, const std::string& Value, TCollectionNotification Action) override {
    events.push_back("value " + Value + " " + Name(Action));
  }

 private:
  static std::string Name(TCollectionNotification Action) {
    switch (Action) {
      case TCollectionNotification::cnAdded: return "added";
      case TCollectionNotification::cnExtracted: return "extracted";
      case TCollectionNotification::cnRemoved: return "removed";
      default: return "other";
    }
  }
};

TEST(TMap, NotifiesEveryKeyAndValueAddedOrTaken) {
  NotifyingMap map;
  map.Put(1, "a");
  map.Put(1, "b");
  map.Remove(1);
  map.Put(2, "c");
  map.Clear();
  EXPECT_EQ(map.events, (std::vector<std::string>{
                            "key 1 added", "value a added",                   // new key
                            "value a removed", "value b added",               // replaced value
                            "key 1 extracted", "value b extracted",           // taken
                            "key 2 added", "value c added",                   //
                            "key 2 removed", "value c removed"}));            // cleared
}

TEST(TAsyncMap, OwnOperations) {
  TAsyncMap<int, int> map;
  bool after = false;
  EXPECT_EQ(map.Put(1, 10, [] { return false; }, [&] { after = true; }), 0);
  EXPECT_FALSE(map.ContainsKey(1));
  EXPECT_FALSE(after);
  EXPECT_EQ(map.Put(1, 10, [] { return true; }, [&] { after = true; }), 0);
  EXPECT_TRUE(after);
  EXPECT_EQ(map.Put(1, 11, [] { return true; }, nullptr), 10);

  EXPECT_TRUE(map.Use(1, [](int& V) { V = 99; }));
  EXPECT_EQ(map.Get(1), 11);  // the consumer changed a copy
  EXPECT_FALSE(map.Use(2, [](int&) { FAIL(); }));

  EXPECT_EQ(map.Remove([] { return 1; }, -1), 11);
  EXPECT_EQ(map.Remove([] { return 1; }, -1), -1);

  map.Put(3, 30);
  map.RemoveOnly(3);
  EXPECT_TRUE(map.IsEmpty());

  map.Put(4, 40);
  int visited = 0;
  map.ForEachValueAndPut([&](const int& V) { return visited += V, true; }, 5, 50);
  EXPECT_EQ(visited, 40);
  EXPECT_EQ(map.Get(5), 50);
}

TEST(TAsyncMap, ConcurrentGetOrSetCreatesEachValueOnce) {
  TAsyncMap<int, int> map;
  std::atomic<int> created{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int key = 0; key < 500; ++key) {
        map.GetOrSet(key, [&] {
          ++created;
          return key;
        });
        map.Get(key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(created.load(), 500);
  EXPECT_EQ(map.Count(), 500);
}

TEST(TAsyncMap, OperationsThroughTheMapInterfaceAreLockedToo) {
  TAsyncMap<int, int> async;
  TMap<int, int>& map = async;
  map.Put(1, 1);
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  std::atomic<int> order{0};
  int releasedAt = 0;
  int putAt = 0;
  std::thread visitor([&] {
    map.ForEachValue([&](const int&) {
      inside = true;
      while (!release.load()) std::this_thread::yield();
      releasedAt = ++order;
      return true;
    });
  });
  ASSERT_TRUE(testing::WaitUntilSet(inside));
  std::atomic<pid_t> writerTid{0};
  std::thread writer([&] {
    writerTid = testing::ThisThreadTid();
    map.Put(2, 2);
    putAt = ++order;
  });
  while (writerTid.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(testing::WaitUntilSleeping(writerTid.load()));
  release = true;
  visitor.join();
  writer.join();
  EXPECT_LT(releasedAt, putAt);
  EXPECT_EQ(async.Count(), 2);
}

}  // namespace
}  // namespace qardoa
