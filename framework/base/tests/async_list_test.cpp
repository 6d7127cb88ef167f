#include "framework/base/async_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "framework/base/atomic_value.h"

namespace qardoa {
namespace {

TEST(AsyncList, AddReportsFirstEntry) {
  TAsyncList<int> list;
  bool first = false;
  EXPECT_EQ(list.Add(1, first), 0);
  EXPECT_TRUE(first);
  EXPECT_EQ(list.Add(2, first), 1);
  EXPECT_FALSE(first);
  list.Clear();
  list.Add(3, first);
  EXPECT_TRUE(first);
}

TEST(AsyncList, ReadsAndRemovals) {
  TAsyncList<std::string> list;
  list.AddRange({"a", "b", "a"});
  EXPECT_FALSE(list.AddIfAbsent("b"));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.AddIfAbsent("c"));
  EXPECT_EQ(list.ToArray(), (std::vector<std::string>{"a", "b", "a", "c"}));
  EXPECT_EQ(list.Get(4), "");
  EXPECT_EQ(list.Delete(4), "");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_THROW(list.Get(-1), std::out_of_range);
  EXPECT_THROW(list.Delete(-1), std::out_of_range);
  EXPECT_EQ(list.Remove("a"), 0);
  EXPECT_EQ(list.Remove("zz"), -1);
  EXPECT_EQ(list.Delete(0), "b");
  EXPECT_EQ(list.ToArray(), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(list.Contains("c"));
  EXPECT_FALSE(list.IsEmpty());
}

TEST(AsyncList, ForEachStopsAndMayChangeTheListOnItsThread) {
  TAsyncList<int> list;
  int calls = 0;
  list.ForEach([&](const int&) { return ++calls > 0; });
  EXPECT_EQ(calls, 0);

  list.AddRange({1, 2, 3});
  std::vector<int> seen;
  list.ForEach([&](const int& i) {
    seen.push_back(i);
    // Re-entrant use on the same thread grows the running walk.
    if (i == 1) for (int k = 0; k < 100; ++k) list.Add(100 + k);
    return i != 3;
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.Count(), 103);
}

TEST(AsyncList, UseStoresBackAndSwallowsErrors) {
  TAsyncList<int> list;
  list.AddRange({1, 2});
  list.Use(1, [](int& v) { v = 20; });
  EXPECT_EQ(list.Get(1), 20);
  list.Use(0, [](int& v) {
    v = 99;
    throw std::runtime_error("x");
  });
  EXPECT_EQ(list.Get(0), 1);
  list.Use(-1, [](int& v) { v = 5; });
  list.Use(2, [](int& v) { v = 5; });
  EXPECT_EQ(list.ToArray(), (std::vector<int>{1, 20}));
}

TEST(AsyncList, EnumeratorWalksAndHoldsTheLock) {
  TAsyncList<int> list;
  list.AddRange({1, 2, 3});
  std::future<void> other;
  std::atomic<bool> added{false};
  {
    auto e = list.GetEnumerator();
    std::vector<int> seen;
    while (e->MoveNext()) seen.push_back(e->Current());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(e->MoveNext());
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current(), 1);
    // Same thread: re-entrant.
    EXPECT_EQ(list.Count(), 3);

    other = std::async(std::launch::async, [&] {
      list.Add(4);
      added = true;
    });
    // The other thread stays out while the enumerator lives.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(added);
  }
  other.get();
  EXPECT_EQ(list.Count(), 4);
}

TEST(AsyncList, ConcurrentAdds) {
  TAsyncList<int> list;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&list, t] {
      for (int i = 0; i < 500; ++i) list.Add(t * 1000 + i);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(list.Count(), 2000);
}

TEST(AtomicValue, NotifiesEveryWriteUnderItsLock) {
  std::vector<int> seen;
  TAtomic<int> a(5, [&](const int& v) { seen.push_back(v); });
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(a.Value(), 5);
  a.SetValue(5);
  a.SetValue(6);
  EXPECT_EQ(seen, (std::vector<int>{5, 6}));
}

TEST(AtomicValue, NotificationErrorReachesWriterAndReleasesLock) {
  TAtomic<std::string> a("x", [](const std::string& v) {
    if (v == "bad") throw std::runtime_error("noty");
  });
  EXPECT_THROW(a.SetValue("bad"), std::runtime_error);
  EXPECT_EQ(a.Value(), "bad");
  a.SetValue("ok");
  EXPECT_EQ(a.Value(), "ok");
}

}  // namespace
}  // namespace qardoa
