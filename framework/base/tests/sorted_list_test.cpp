#include "framework/base/sorted_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qardoa {
namespace {

TSortedIntegerList ListOf(std::initializer_list<int> Items, bool Duplicates) {
  TSortedIntegerList list(Duplicates);
  for (const int item : Items) list.Add(item);
  return list;
}

TEST(ASortedList, AddingAPresentValueWithAndWithoutDuplicates) {
  auto unique = ListOf({1, 5, 9}, false);
  EXPECT_EQ(unique.Add(5), -1);
  EXPECT_EQ(unique.ToArray(), (std::vector<std::int32_t>{1, 5, 9}));
  auto duplicates = ListOf({1, 5, 9}, true);
  EXPECT_EQ(duplicates.Add(5), 1);
  EXPECT_EQ(duplicates.ToArray(), (std::vector<std::int32_t>{1, 5, 5, 9}));
}

TEST(ASortedList, AddReturnsTheIndexItTook) {
  TSortedIntegerList list(false);
  EXPECT_EQ(list.Add(7), 0);
  EXPECT_EQ(list.Add(9), 1);
  EXPECT_EQ(list.Add(1), 0);
  EXPECT_EQ(list.Add(8), 2);
  EXPECT_EQ(list.Add(100), 4);
  EXPECT_EQ(list.ToArray(), (std::vector<std::int32_t>{1, 7, 8, 9, 100}));
}

// Items that compare by Key only, so equal items can be told apart.
class PairList : public ASortedList<std::pair<int, char>> {
 public:
  PairList() : ASortedList(true) {}
  int Compare(const std::pair<int, char>& A, const std::pair<int, char>& B) const override {
    return A.first < B.first ? -1 : (A.first > B.first ? 1 : 0);
  }
};

TEST(ASortedList, EqualItemGoesInFrontOfTheEqualOnes) {
  PairList list;
  list.Add({5, 'a'});
  list.Add({1, 'x'});
  EXPECT_EQ(list.Add({5, 'b'}), 1);
  EXPECT_EQ(list.GetItem(1).second, 'b');
  EXPECT_EQ(list.GetItem(2).second, 'a');
  const int found = list.Find({5, '?'});
  EXPECT_TRUE(found == 1 || found == 2);
}

TEST(ASortedList, FindContainsRemove) {
  auto list = ListOf({2, 4, 6, 8, 10, 12}, false);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.Find(2 * (i + 1)), i);
  EXPECT_EQ(list.Find(1), -1);
  EXPECT_EQ(list.Find(7), -1);
  EXPECT_EQ(list.Find(13), -1);
  EXPECT_TRUE(list.Contains(8));
  EXPECT_TRUE(list.Remove(8));
  EXPECT_FALSE(list.Remove(8));
  EXPECT_FALSE(list.Contains(8));
  EXPECT_EQ(TSortedIntegerList(false).Find(1), -1);
}

TEST(ASortedList, IndexAccessAndItsErrors) {
  auto list = ListOf({3, 1, 2}, false);
  std::int32_t value = -1;
  EXPECT_TRUE(list.Get(2, value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(list.Get(3, value));
  EXPECT_FALSE(list.Get(-1, value));
  EXPECT_EQ(list.GetItem(0), 1);
  EXPECT_THROW(list.GetItem(3), std::out_of_range);
  EXPECT_THROW(list.GetItem(-1), std::out_of_range);
  EXPECT_EQ(list.First(), 1);
  EXPECT_THROW(TSortedIntegerList(false).First(), std::out_of_range);
}

TEST(ASortedList, DeleteAndCapacity) {
  auto list = ListOf({1, 2, 3, 4, 5}, false);
  list.Delete(1, 2);
  EXPECT_EQ(list.ToArray(), (std::vector<std::int32_t>{1, 4, 5}));
  list.Delete(0);
  EXPECT_EQ(list.ToArray(), (std::vector<std::int32_t>{4, 5}));
  EXPECT_THROW(list.Delete(1, 2), std::out_of_range);
  EXPECT_THROW(list.Delete(-1, 1), std::out_of_range);
  EXPECT_EQ(list.Count(), 2);

  auto five = ListOf({1, 2, 3, 4, 5}, false);
  five.SetCapacity(2);
  EXPECT_EQ(five.ToArray(), (std::vector<std::int32_t>{1, 2}));
  five.SetCapacity(10);
  EXPECT_EQ(five.Count(), 2);
  five.Clear();
  EXPECT_TRUE(five.IsEmpty());
}

TEST(ASortedList, ProcessWorksOnACopy) {
  auto list = ListOf({1, 2}, false);
  int seen = 0;
  list.Process(1, [&](std::int32_t& V) {
    seen = V;
    V = 100;
  });
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(list.ToArray(), (std::vector<std::int32_t>{1, 2}));
  list.Process(5, [](std::int32_t&) { FAIL(); });
}

TEST(ASortedList, VisitsInOrderUntilStopped) {
  auto list = ListOf({3, 1, 2}, false);
  std::vector<int> seen;
  list.ForEach([&](const std::int32_t& V) { return seen.push_back(V), V < 2; });
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));

  std::vector<std::pair<int, int>> walked;
  list.ForEachItem([&](std::int32_t I, const std::int32_t& V) { return walked.emplace_back(I, V), true; },
                   true);
  EXPECT_EQ(walked, (std::vector<std::pair<int, int>>{{2, 3}, {1, 2}, {0, 1}}));

  walked.clear();
  list.ForEachItem(
      [&](std::int32_t I, const std::int32_t& V) {
        walked.emplace_back(I, V);
        if (I == 1) throw std::runtime_error("stop");
        return true;
      },
      false);
  EXPECT_EQ(walked, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
}

}  // namespace
}  // namespace qardoa
