#include "framework/tasks/collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace qardoa {
namespace {

class TestCollector : public TCollector<std::string, int> {
 public:
  ~TestCollector() override { Clear(); }
  std::vector<int> dropped;

 protected:
  void OnItemDrop(const int& Value) override { dropped.push_back(Value); }
};

TEST(Collector, RePutLeavesExactlyTheGivenGroupsEmpty) {
  TestCollector c;
  c.Put("A", 1);
  c.Put("C", 2);
  c.RePut({"A", "B"});
  EXPECT_EQ(c.Count(), 2);
  EXPECT_TRUE(c.Contains("A"));
  EXPECT_TRUE(c.Contains("B"));
  EXPECT_FALSE(c.Contains("C"));
  int values = 0;
  c.Read([&](const int&) { return ++values > 0; });
  EXPECT_EQ(values, 0);
  EXPECT_EQ(c.dropped.size(), 2u);
}

TEST(Collector, ClearDropsEveryValueRemoveNone) {
  TestCollector c;
  c.Put("A", 1);
  c.Put("A", 2);
  c.Put("B", 3);
  c.Put(std::vector<std::string>{"E"});
  c.Remove("B");
  EXPECT_TRUE(c.dropped.empty());
  c.Clear("A");
  EXPECT_EQ(c.dropped, (std::vector<int>{1, 2}));
  EXPECT_TRUE(c.Contains("A"));
  c.Put("A", 4);
  c.Put("E", 5);
  c.Clear();
  EXPECT_EQ(c.Count(), 0);
  std::sort(c.dropped.begin(), c.dropped.end());
  EXPECT_EQ(c.dropped, (std::vector<int>{1, 2, 4, 5}));
  // Operations on a missing group do nothing.
  c.Clear("none");
  c.Remove("none");
  c.Read("none", [](const int&) -> bool { ADD_FAILURE(); return true; });
}

TEST(Collector, ReadCountsTheGroupsEntered) {
  TCollector<int, int> c;
  c.Put(1, 10);
  c.Put(1, 11);
  c.Put(2, 20);
  c.Put(2, 21);
  c.Put(3, 30);
  // Stop at the first value of the second group visited.
  int seen = 0;
  int firstGroupSize = -1;
  int currentGroup = 0;
  const auto entered = c.Read([&](const int& v) {
    const int group = v / 10;
    if (currentGroup == 0) currentGroup = group;
    if (group != currentGroup) return false;
    ++seen;
    return true;
  });
  EXPECT_EQ(entered, 2);
  firstGroupSize = currentGroup == 3 ? 1 : 2;
  EXPECT_EQ(seen, firstGroupSize);
  EXPECT_EQ(c.Read([](const int&) { return true; }), 3);

  std::vector<int> values;
  c.Read(2, [&](const int& v) {
    values.push_back(v);
    return false;
  });
  EXPECT_EQ(values, (std::vector<int>{20}));

  int groups = 0;
  c.Read([&](const TCollector<int, int>::TGroup& g) {
    ++groups;
    EXPECT_EQ(g.second->size(), g.first == 3 ? 1u : 2u);
    return true;
  });
  EXPECT_EQ(groups, 3);
}

TEST(Collector, ConcurrentPuts) {
  TCollector<int, int> c;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&c, t] {
      for (int i = 0; i < 300; ++i) c.Put(i % 3, t * 1000 + i);
    });
  for (auto& t : threads) t.join();
  int total = 0;
  c.Read([&](const int&) { return ++total > 0; });
  EXPECT_EQ(total, 1200);
  EXPECT_EQ(c.Count(), 3);
}

}  // namespace
}  // namespace qardoa
